/*
 * Lets the user enter a duration as minutes and seconds and hands it back through a coroutine.
 * Every edit stores the field's number, or none, in m_minutes or m_seconds and then calls
 * refresh(), which derives the OK button and the error line from that pair. The dialog's height is
 * fitted once at the start and again whenever the error line comes or goes.
 * pickCountdownDuration() wraps the dialog for callers and reads total() for the answer.
 */
#include "features/toolbox/presentation/tools/countdown_duration_picker.h"

#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/app_heading.h"
#include "core/widgets/await_dialog.h"
#include "core/widgets/dialog_scrim.h"
#include "core/widgets/tool_feedback.h"
#include "features/toolbox/presentation/shared/tool_view_parts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velk {

namespace countdown_duration_picker_style {
constexpr int padding = 24;
constexpr int gap = 8;
constexpr int sectionGap = 16;
constexpr int captionGap = 4;
constexpr int width = 320;
constexpr int windowMargin = 16;
constexpr int maxDigits = 4;
// A full day in minutes; entryValid() limits the total as well, so that no seconds can be added to
// it.
constexpr int maxMinutes = 1440;
constexpr int maxSeconds = 59;
// The most of the screen's height the fields take before they scroll.
constexpr double screenShare = 0.6;
} // namespace countdown_duration_picker_style

namespace {

// The toolkit's OK label; the catalog has no key for it yet.

std::optional<int> fieldNumber(const QString& text)
{
    // An empty field counts as zero, so "5" minutes with the seconds left blank is a complete
    // entry. Text that toInt() can't read gives none instead, which entryValid() rejects.
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// Zero is shown as an empty field, which fieldNumber() reads back as 0, so the round trip keeps
// the value.
QLineEdit* digitField(QWidget* parent, const QString& objectName, int value)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    // Digits only, at most four: ASCII, so no locale's digits slip through as a number.
    field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), field));
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    field->setText(value == 0 ? QString() : QString::number(value));
    return field;
}

} // namespace

// Fills the numbers from initial before the fields exist and connects the fields only after they
// have their text, so the starting values don't pass through the change handlers. The closing
// refresh() then sets the button, the error line and the first height.
CountdownDurationPicker::CountdownDurationPicker(Duration initial, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("countdown.durationPicker"));
    // The cast drops fractions of a second: 90.5 seconds become 90, shown as 1 minute and 30
    // seconds.
    const qint64 wholeSeconds = std::chrono::duration_cast<std::chrono::seconds>(initial).count();
    // The cap keeps the number within the field's four digits. It doesn't make the entry valid: 25
    // hours give 1500 minutes, which entryValid() turns down until the user changes them.
    m_minutes = int(qMin<qint64>(wholeSeconds / 60, 9999));
    m_seconds = int(wholeSeconds % 60);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(
        countdown_duration_picker_style::padding, countdown_duration_picker_style::padding,
        countdown_duration_picker_style::padding, countdown_duration_picker_style::padding);
    column->setSpacing(countdown_duration_picker_style::sectionGap);
    auto* title = new AppHeading(l10n().toolCustomDuration(), 2, 0, this);
    column->addWidget(title);

    auto* scroll = new QScrollArea(this);
    m_scroll = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* body = new QWidget(scroll);
    m_body = body;
    auto* fields = new QVBoxLayout(body);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(countdown_duration_picker_style::gap);
    m_minutesField = digitField(body, QStringLiteral("countdown.durationPicker.minutes"), *m_minutes);
    m_secondsField = digitField(body, QStringLiteral("countdown.durationPicker.seconds"), *m_seconds);
    const AppTheme& theme = ThemeContext::of(parent ? parent : this);
    // The caption serves as the visible label and as the accessible name, and the buddy link lets
    // the label's shortcut reach the field.
    auto captioned = [&](QLineEdit* field, const QString& caption) {
        auto* label = toolparts::label(body);
        label->setText(caption);
        label->setBuddy(field);
        toolparts::setLabelStyle(label, theme.text.bodySmall, theme.scheme.onSurfaceVariant);
        field->setAccessibleName(caption);
        auto* box = new QVBoxLayout;
        box->setSpacing(countdown_duration_picker_style::captionGap);
        box->addWidget(label);
        box->addWidget(field);
        fields->addLayout(box);
    };
    captioned(m_minutesField, l10n().toolTimerMinutes());
    captioned(m_secondsField, l10n().toolTimerSeconds());
    m_invalid = toolparts::errorLine(body, QStringLiteral("countdown.durationPicker.invalid"));
    fields->addWidget(m_invalid);
    // Takes up spare height, so the fields stay together at the top of the scroll area.
    fields->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    const auto buttons = toolparts::addDialogButtons(this, column, countdown_duration_picker_style::gap,
                                                     QStringLiteral("countdown.durationPicker"), true);
    m_cancel = buttons.cancel;
    m_ok = buttons.ok;

    // The entry is checked at the click as well, so accepting doesn't depend on the button's
    // enabled state alone.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        if (entryValid())
            accept();
    });
    connect(m_minutesField, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_minutes = fieldNumber(text);
        refresh();
    });
    connect(m_secondsField, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_seconds = fieldNumber(text);
        refresh();
    });
    refresh();
}

// Limits each field and also the sum, because the field limits alone would let 1440 minutes and 59
// seconds through. 1440:00 is 86400 seconds and passes, 1440:01 is 86401 and fails, 1439:59
// passes, and 0:00 fails for being zero.
bool CountdownDurationPicker::entryValid() const
{
    if (!m_minutes || !m_seconds)
        return false;
    const qint64 total = qint64(*m_minutes) * 60 + *m_seconds;
    return *m_minutes <= countdown_duration_picker_style::maxMinutes &&
           *m_seconds <= countdown_duration_picker_style::maxSeconds && total > 0 && total <= 24 * 3600;
}

// A missing number counts as zero here, so the value is meaningful as an answer only while
// entryValid() holds.
CountdownDurationPicker::Duration CountdownDurationPicker::total() const
{
    return std::chrono::seconds(qint64(m_minutes.value_or(0)) * 60 + m_seconds.value_or(0));
}

// Separates three cases: 2:30 enables OK, 2:75 disables it and shows the error, and 0:00 disables
// it silently, since an untouched dialog is not a mistake.
void CountdownDurationPicker::refresh()
{
    const bool valid = entryValid();
    m_ok->setEnabled(valid);
    const bool zero = total() == Duration::zero();
    // Must be read before showError() changes the line; the comparison below needs the earlier
    // state.
    const bool errorWasShown = !m_invalid->isHidden();
    toolparts::showError(m_invalid, !valid && !zero ? l10n().toolInvalidInput() : QString());
    // Fits only at the first call and when the line appears or disappears, so ordinary typing
    // doesn't resize the dialog.
    if (errorWasShown != !m_invalid->isHidden() || !m_fitted)
        fitToContent();
}

void CountdownDurationPicker::fitToContent()
{
    // The fields scroll only when the screen is too short for them: the dialog grows (and
    // shrinks back) with the error line instead of hiding it below the visible area.
    m_fitted = true;
    m_body->adjustSize();
    const int wanted = m_body->sizeHint().height();
    // Inside the window it is the window's height that runs short, not the screen's.
    const QScreen* screen = this->screen();
    const int room = parentWidget() ? window()->height() : screen ? screen->availableGeometry().height() : 0;
    // With 800 available the limit is 480: fields wanting 200 get 200, fields wanting 600 get 480
    // and scroll. If no height is known, the wanted height applies unlimited.
    const int limit = room > 0 ? int(room * countdown_duration_picker_style::screenShare) : wanted;
    m_scroll->setMinimumHeight(qMin(wanted, limit));
    // Makes the layout take in the new minimum height now; otherwise the size hint read next could
    // still be the old one.
    if (layout())
        layout()->activate();
    resize(width(), sizeHint().height());
}

QCoro::Task<std::optional<std::chrono::microseconds>> pickCountdownDuration(QWidget* context,
                                                                            std::chrono::microseconds initial)
{
    // Without a context there is no window to open over, and the caller gets the same none as for
    // a cancelled dialog.
    if (!context || !context->window())
        co_return std::nullopt;
    auto* dialog = new CountdownDurationPicker(initial, context->window());
    // The callback reads the dialog's entry when it is called, so it sees what the user typed and
    // not the initial value.
    auto choosing = chooseOnScrim<std::chrono::microseconds>(
        context, dialog,
        {countdown_duration_picker_style::width, countdown_duration_picker_style::windowMargin,
         /*pressBesideRejects=*/true},
        dialog->minutesField(), [dialog] { return dialog->total(); });
    co_return co_await choosing;
}

} // namespace velk
