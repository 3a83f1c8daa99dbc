/*
 * Turns a local clock time and a UTC offset, typed by the user for a known date, into one instant.
 * Two free functions do the conversion: one parses the clock text, the other combines date, time
 * and offset. The dialog puts two fields, each with an error line, into a scrolling body above
 * fixed buttons, and both OK and Return in the offset field lead to submit. That parses both
 * fields, shows an error for each that is wrong, and stores the instant before accepting, so a
 * caller reads it after acceptance.
 */
#include "features/wisdom/presentation/zodiac_birth_time_dialog.h"

#include "core/design/app_typography.h"
#include "core/design/theme_context.h"
#include "core/widgets/dialog_parts.h"
#include "features/toolbox/presentation/shared/tool_view_parts.h"
#include "features/wisdom/domain/solar_zodiac.h"
#include "features/wisdom/presentation/wisdom_card.h"
#include "features/wisdom/presentation/zodiac_content_parts.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velk {

namespace zodiac_birth_time_dialog_style {
constexpr int rowGap = 8;
constexpr int dialogGap = 16;
// The most the fields take before they scroll.
constexpr int bodyMaxHeight = 360;
} // namespace zodiac_birth_time_dialog_style

std::optional<QTime> parseBirthClock(QStringView text)
{
    // Compiled once, as it is static. The anchors make the whole text count: "7:05" passes, while
    // "7:5" fails because minutes need two digits, and "14:30:00" fails on its tail.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("([01]?[0-9]|2[0-3]):([0-5][0-9])")));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    // The pattern has already limited both numbers to valid ranges, so the time built here is
    // valid.
    return QTime(match.captured(1).toInt(), match.captured(2).toInt());
}

// Reads the clock as if it were UTC and then takes the offset off. At +08:00, which is 480
// minutes, 14:30 becomes 06:30 on the same day, and 07:05 becomes 23:05 on the day before. A
// negative offset moves the instant later.
Instant zodiacBirthInstant(QDate date, QTime clock, std::chrono::minutes offset)
{
    const std::optional<Instant> reading = Instant::fromCivil(
        date.year(), date.month(), date.day(), clock.hour(), clock.minute(), 0, 0, Instant::Utc);
    // A date that cannot be converted falls back to a default Instant, so callers should pass a
    // valid date.
    const Instant base = reading.value_or(Instant());
    // Widened to 64 bits before multiplying: 480 minutes are already 28,800,000,000 microseconds,
    // more than 32 bits hold.
    return base.addMicroseconds(-qint64(offset.count()) * 60 * 1000 * 1000);
}

namespace {

// Return in the time field moves on to the offset, as a form's "next" action does.
class ZodiacNextField : public QObject {
public:
    // Parented to the field it watches and deleted with it; the target is held weakly because it
    // may go first.
    ZodiacNextField(QLineEdit* from, QWidget* to) : QObject(from), m_to(to)
    {
        from->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                if (m_to)
                    m_to->setFocus(Qt::TabFocusReason);
                // Consumed, so the key does not travel on to the dialog, where it would press the
                // default button while the offset is still blank.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> m_to;
};

} // namespace

ZodiacBirthTimeDialog::ZodiacBirthTimeDialog(QDate birthDate, QWidget* parent)
    : QDialog(parent), m_date(birthDate)
{
    using namespace zodiac_birth_time_dialog_style;
    setObjectName(QStringLiteral("wisdom.zodiac.birthTime"));
    setWindowTitle(zodiacUi("Check birth time", "核对出生时刻"));
    setModal(true);
    const AppTheme& theme = ThemeContext::of(parent ? parent : this);
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(dialogGap);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The body follows the viewport's width, which the wrapping texts need since sideways
    // scrolling is off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(rowGap);
    auto* title = wisdomLabel(body, QStringLiteral("wisdom.zodiac.birthTime.title"));
    title->setText(windowTitle());
    wisdomStyleLabel(title, theme.text.headlineSmall);
    column->addWidget(title);
    auto* intro = wisdomLabel(body, QStringLiteral("wisdom.zodiac.birthTime.intro"));
    intro->setText(zodiacUi(
        "Use the clock time and UTC offset at birth, including daylight saving if it applied. These "
        "inputs are used for this check on your device.",
        "填写出生地当时的钟表时间与实际 UTC 偏移，如适用请计入夏令时。这两项仅在本机用于本次核对。"));
    wisdomStyleLabel(intro, AppTypography::supportingText(theme));
    column->addWidget(intro);

    // Adds a caption, an input and an error line to the column, in that order. The input is
    // returned and the error line comes back through the pointer; both names derive from the one
    // given.
    const auto field = [&](const QString& label, const QString& hint, const QString& name, QLabel** error) {
        auto* caption = wisdomLabel(body, name + QStringLiteral(".label"));
        caption->setText(label);
        wisdomStyleLabel(caption, theme.text.labelLarge);
        column->addWidget(caption);
        auto* edit = new QLineEdit(body);
        edit->setObjectName(name);
        edit->setPlaceholderText(hint);
        // Times and offsets read left to right in every language.
        edit->setLayoutDirection(Qt::LeftToRight);
        edit->setAccessibleName(label);
        column->addWidget(edit);
        *error = toolparts::errorLine(body, name + QStringLiteral(".error"));
        column->addWidget(*error);
        return edit;
    };
    m_time = field(zodiacUi("Local time", "出生地当地时刻"), QStringLiteral("14:30"),
                   QStringLiteral("wisdom.zodiac.birthTime.time"), &m_timeError);
    m_offset = field(zodiacUi("UTC offset at birth", "出生时 UTC 偏移"), QStringLiteral("+08:00"),
                     QStringLiteral("wisdom.zodiac.birthTime.offset"), &m_offsetError);
    // Needs no variable, as the time field owns it.
    new ZodiacNextField(m_time, m_offset);
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    // The intro wraps at the dialog's width, and each field's error takes a line of its own.
    keepScrollBodyFitted(scroll, bodyMaxHeight);

    // Added to the outer layout and not to the body, so the buttons stay in view while the fields
    // scroll.
    const toolparts::DialogButtons buttons =
        toolparts::addDialogButtons(this, outer, rowGap, QStringLiteral("wisdom.zodiac.birthTime"), true);
    m_ok = buttons.ok;
    m_cancel = buttons.cancel;
    m_ok->setDefault(true);
    connect(m_ok, &QAbstractButton::clicked, this, [this] { submit(); });
    connect(m_offset, &QLineEdit::returnPressed, this, [this] { submit(); });
    m_time->setFocus();
}

// Both fields are parsed before either result is used, so two mistakes are reported in one go. A
// correct field is passed an empty text, which replaces the message of an earlier attempt.
void ZodiacBirthTimeDialog::submit()
{
    const std::optional<QTime> clock = parseBirthClock(m_time->text());
    const std::optional<std::chrono::minutes> offset = SolarZodiac::parseOffset(m_offset->text());
    toolparts::showError(m_timeError,
                         clock ? QString()
                               : zodiacUi("Enter a time in 24-hour format.", "请输入 24 小时制时间。"));
    toolparts::showError(m_offsetError,
                         offset ? QString()
                                : zodiacUi("Use an offset such as +08:00.", "请输入类似 +08:00 的偏移。"));
    if (!clock || !offset)
        return;
    // Stored before accept, since code that runs on acceptance reads it.
    m_instant = zodiacBirthInstant(m_date, *clock, *offset);
    accept();
}

} // namespace velk
