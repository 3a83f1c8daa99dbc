/*
 * Turns a typed horizontal distance and one or two typed rises into slope angles, shows them as
 * text and on a dial, and in the expanded form lets the user save them as labelled records. Edits
 * in the text models and the chosen view lead to refresh(), which works everything shown out again
 * from the fields, m_data and a few flags. Records come in through load() or onStoreChange(),
 * while saving, labelling and deleting go out through write(), which lets one operation run at a
 * time. start() must have made the store before any of that can succeed; it runs from the
 * constructor when preferences are given, otherwise on the first show.
 */
#include "features/toolbox/presentation/level/level_content.h"

#include "core/app_services/app_preferences.h"
#include "core/app_services/transient_message_bar.h"
#include "core/design/app_button_styles.h"
#include "core/design/app_icons.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/display_numbers.h"
#include "core/localization/localization.h"
#include "core/number/fixed_decimal_text.h"
#include "core/number/number_text.h"
#include "core/text/text_measures.h"
#include "core/widgets/accessibility_roles.h"
#include "core/widgets/app_heading.h"
#include "core/widgets/await_dialog.h"
#include "core/widgets/dialog_scrim.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/limited_line_edit.h"
#include "core/widgets/safe_text.h"
#include "core/widgets/tool_feedback.h"
#include "features/toolbox/presentation/level/level_dial.h"
#include "features/toolbox/presentation/shared/text_model_binding.h"
#include "features/toolbox/presentation/shared/tool_view_parts.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace velk {

namespace level_content_style {
constexpr int gap = 12;
constexpr int tightGap = 4;
constexpr int cardPadding = 16;
constexpr int readoutGap = 16;
constexpr int iconButton = 40;
constexpr int icon = 20;
constexpr int segmentWidth = 64;
constexpr int segmentGap = 8;
// Compared with the combined tilt of both axes, not with each axis alone; see aligned().
constexpr double alignedDegrees = 0.5;
// Half of the last digit shown: with one decimal, any magnitude under 0.05 would round to zero
// anyway.
constexpr double zeroBelow = 0.05;
constexpr int dialogPadding = 24;
constexpr int dialogGap = 16;
constexpr int dialogWidth = 360;
constexpr int dialogMargin = 16;
// restyle() caps each error label at the height of this many text lines, so a long message cannot
// push the form far down.
constexpr int errorLines = 4;
} // namespace level_content_style

// Without an angle a dash stands in for the number, and the degree sign still follows it. Both
// 0.04 and -0.04 are written as 0.0, while 0.05 is no longer below the limit and goes through the
// ordinary formatting.
QString axisReadout(const QString& letter, const QString& label, std::optional<double> angle)
{
    QString value = QStringLiteral("—");
    if (angle) {
        // A tiny negative angle never shows a sign before 0.0.
        value = std::abs(*angle) < level_content_style::zeroBelow ? QStringLiteral("0.0")
                                                                  : fixedDecimalText(*angle, 1);
    }
    return letter + QLatin1Char(' ') + label + QStringLiteral("  ") + value + QStringLiteral("°");
}

// Reads a number as typed by hand and gives nothing when it cannot be used, so callers need only
// one check. The angles and the error lines both go through here, which keeps them agreed on what
// counts as a number.
std::optional<double> levelManualNumber(const QString& text)
{
    QString value = trimWhiteSpace(text).toString();
    // A comma is taken as a decimal separator, never as a thousands mark: "1,5" is read as 1.5 and
    // "1,234" as 1.234, not as one thousand two hundred and thirty-four.
    value.replace(QLatin1Char(','), QLatin1Char('.'));
    const std::optional<double> number = parseDecimal(value);
    // Infinity and NaN are refused here so that they cannot reach the slope calculation or the
    // dial.
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    return number;
}

// ---------------------------------------------------------------- label dialog

LevelLabelDialog::LevelLabelDialog(const QString& label, QWidget* parent) : QDialog(parent)
{
    namespace level_content_style = level_content_style;
    setObjectName(QStringLiteral("level.labelDialog"));
    setWindowTitle(l10n().toolLevelEditLabel());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(level_content_style::dialogPadding, level_content_style::dialogPadding,
                               level_content_style::dialogPadding, level_content_style::dialogPadding);
    column->setSpacing(level_content_style::dialogGap);
    column->addWidget(new AppHeading(l10n().toolLevelEditLabel(), 2, 0, this));

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* body = new QWidget(scroll);
    auto* fields = new QVBoxLayout(body);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(level_content_style::tightGap);
    const AppTheme& theme = ThemeContext::of(parent ? parent : this);
    auto* caption = toolparts::label(body);
    caption->setText(l10n().toolLevelLabel());
    toolparts::setLabelStyle(caption, theme.text.bodySmall, theme.scheme.onSurfaceVariant);
    // The limit counts graphemes, so an emoji or a letter with combining marks uses up one place,
    // however many code units it takes.
    m_field = new LimitedLineEdit(kLabelLimit, TextLimitUnit::graphemes, body);
    m_field->setObjectName(QStringLiteral("level.labelDialog.field"));
    m_field->setAccessibleName(l10n().toolLevelLabel());
    m_field->setText(label);
    caption->setBuddy(m_field);
    fields->addWidget(caption);
    fields->addWidget(m_field);
    m_counter = TextCounter::attach(m_field);
    fields->addStretch(1);
    // The scroll area gets the body only once its layout is in place; with a layout added later,
    // the body would not show.
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    const auto buttons = toolparts::addDialogButtons(this, column, level_content_style::tightGap * 2,
                                                     QStringLiteral("level.labelDialog"), false);
    m_cancel = buttons.cancel;
    m_save = buttons.ok;
    // Qt reads an ampersand in button text as a shortcut marker, so translated text is escaped
    // first.
    m_save->setText(escapeMnemonic(l10n().toolSave()));
    connect(m_save, &QPushButton::clicked, this, &QDialog::accept);
    m_field->setFocus();
}

// ---------------------------------------------------------------- record card

LevelRecordCard::LevelRecordCard(QWidget* parent) : QFrame(parent)
{
    namespace level_content_style = level_content_style;
    setObjectName(QStringLiteral("level.record"));
    setProperty("appCard", "outlined");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(level_content_style::cardPadding, level_content_style::gap,
                            level_content_style::gap, level_content_style::gap);
    row->setSpacing(level_content_style::gap);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(level_content_style::tightGap);
    m_time = toolparts::label(this, QStringLiteral("level.record.time"));
    m_readouts = toolparts::label(this, QStringLiteral("level.record.angles"));
    m_readouts->setWordWrap(true);
    // The label is the user's text: plain, whatever it holds.
    m_label = toolparts::label(this, QStringLiteral("level.record.label"));
    m_label->setWordWrap(true);
    texts->addWidget(m_time);
    texts->addWidget(m_readouts);
    texts->addWidget(m_label);
    row->addLayout(texts, 1);
    m_edit = new QToolButton(this);
    m_edit->setObjectName(QStringLiteral("level.record.edit"));
    m_delete = new QToolButton(this);
    m_delete->setObjectName(QStringLiteral("level.record.delete"));
    for (QToolButton* button : {m_edit, m_delete}) {
        button->setAutoRaise(true);
        button->setFixedSize(level_content_style::iconButton, level_content_style::iconButton);
        button->setIconSize(QSize(level_content_style::icon, level_content_style::icon));
        row->addWidget(button, 0, Qt::AlignTop);
    }
    // The signals carry no record. The listener asks the card for record() when the click arrives,
    // and so gets whatever setRecord() stored last.
    connect(m_edit, &QToolButton::clicked, this, &LevelRecordCard::editRequested);
    connect(m_delete, &QToolButton::clicked, this, &LevelRecordCard::deleteRequested);
    onThemeChanged(this, [this] { restyle(); });
}

// Runs again on every refresh for a card that is already on screen, so it has to set each part in
// full and not just what a new card needs. The tooltips and accessible names are set here too,
// which is how a change of language reaches existing cards.
void LevelRecordCard::setRecord(const LevelRecord& record, bool busy)
{
    m_record = record;
    // The record holds an instant; it becomes a date and time in the system's current zone only
    // for display, so the same record can read differently after the zone changes.
    const QDateTime local =
        QDateTime::fromMSecsSinceEpoch(record.at.millisecondsSinceEpoch(), QTimeZone::systemTimeZone());
    const QString time = PlatformAppearance::instance().use24HourFormat() ? local.time().toString(u"HH:mm")
                                                                          : displayTime(local.time());
    m_time->setText(toolparts::compactDate(local.date()) + QStringLiteral(" · ") + time);
    // An axis that was not measured is left out altogether. A record with only X therefore shows
    // one line, not a second one with a dash.
    QStringList lines;
    if (record.angles.x)
        lines.append(axisReadout(QStringLiteral("X"), l10n().toolAxisRoll(), record.angles.x));
    if (record.angles.y)
        lines.append(axisReadout(QStringLiteral("Y"), l10n().toolAxisPitch(), record.angles.y));
    m_readouts->setText(lines.join(QLatin1Char('\n')));
    m_label->setText(record.label);
    // An empty label is hidden so that it takes no row and no spacing in the card. The visibility
    // is set both ways because a label can be added or cleared later.
    m_label->setVisible(!record.label.isEmpty());
    m_edit->setToolTip(plainToolTip(l10n().toolLevelEditLabel()));
    m_edit->setAccessibleName(l10n().toolLevelEditLabel());
    m_delete->setToolTip(plainToolTip(l10n().personalDelete()));
    m_delete->setAccessibleName(l10n().personalDelete());
    // Blocked while a write is running: write() drops a second request, so a click now would have
    // no effect.
    m_edit->setEnabled(!busy);
    m_delete->setEnabled(!busy);
}

void LevelRecordCard::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    toolparts::setLabelStyle(m_time, theme.text.bodySmall, theme.scheme.onSurfaceVariant);
    toolparts::setLabelStyle(m_readouts, theme.text.bodyLarge, theme.scheme.onSurface);
    toolparts::setLabelStyle(m_label, theme.text.bodyMedium, theme.scheme.onSurface);
    const QColor disabled = theme.scheme.onSurface.lighter();
    m_edit->setIcon(
        AppIcons::icon(AppIcon::label, theme.scheme.onSurfaceVariant, disabled, level_content_style::icon));
    m_delete->setIcon(AppIcons::icon(AppIcon::deleteItem, theme.scheme.onSurfaceVariant, disabled,
                                     level_content_style::icon));
}

// ---------------------------------------------------------------- content

LevelContent::LevelContent(bool expanded, ToolInputs::Level level,
                           std::shared_ptr<PreferencesStore> preferences, QWidget* parent)
    : QWidget(parent), m_expanded(expanded), m_level(level), m_preferences(std::move(preferences))
{
    namespace level_content_style = level_content_style;
    setObjectName(QStringLiteral("level"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(level_content_style::gap);

    m_help = toolparts::label(this, QStringLiteral("level.help"));
    m_help->setWordWrap(true);
    column->addWidget(m_help);

    // The axis selector: exactly one segment chosen, shown by its fill rather than a check mark.
    // Each segment is a rounded button of its own: a small gap keeps their outlines apart.
    auto* segments = new QHBoxLayout;
    segments->setSpacing(level_content_style::segmentGap);
    segments->addStretch(1);
    // The button ids are the numeric values of LevelView. The click handler, viewButton() and
    // refresh() all convert between the two directly, so a segment must be added with its own
    // view's value.
    m_viewGroup = new QButtonGroup(this);
    m_viewGroup->setExclusive(true);
    const std::pair<LevelView, const char*> views[] = {
        {LevelView::x, "X"}, {LevelView::y, "Y"}, {LevelView::xy, "X+Y"}};
    for (const auto& [view, text] : views) {
        auto* segment = new QPushButton(QString::fromLatin1(text), this);
        segment->setObjectName(QStringLiteral("level.view.") + QString::fromLatin1(text));
        segment->setCheckable(true);
        segment->setAutoDefault(false);
        segment->setMinimumWidth(level_content_style::segmentWidth);
        m_viewGroup->addButton(segment, int(view));
        segments->addWidget(segment);
    }
    segments->addStretch(1);
    column->addLayout(segments);
    // idClicked comes from clicks only, not from setChecked(), so when refresh() checks the
    // segment that matches the model it does not write back to the model.
    connect(m_viewGroup, &QButtonGroup::idClicked, this, [this](int id) {
        if (m_level.view && m_level.view->value() != LevelView(id))
            m_level.view->setValue(LevelView(id));
    });

    // Each call fills in the field, caption and error pointers through their addresses. Only the
    // boxes of the two rises are kept, because refresh() hides one of them by view, while the
    // distance is needed in every view.
    column->addWidget(numberField(&m_distance, &m_distanceCaption, &m_distanceError, level.distance,
                                  QStringLiteral("level.distance")));
    m_riseXBox =
        numberField(&m_riseX, &m_riseXCaption, &m_riseXError, level.riseX, QStringLiteral("level.riseX"));
    m_riseYBox =
        numberField(&m_riseY, &m_riseYCaption, &m_riseYError, level.riseY, QStringLiteral("level.riseY"));
    column->addWidget(m_riseXBox);
    column->addWidget(m_riseYBox);
    // These hints only steer on-screen keyboards. Other text can still be typed or pasted, so
    // refresh() checks the content itself.
    m_distance->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_riseX->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_riseY->setInputMethodHints(Qt::ImhFormattedNumbersOnly);

    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("level.measurement"));
    card->setProperty("appCard", "outlined");
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(level_content_style::cardPadding, level_content_style::cardPadding,
                                   level_content_style::cardPadding, level_content_style::cardPadding);
    cardColumn->setSpacing(level_content_style::gap);
    m_dial = new LevelDial(card);
    // A picture of the numbers below; assistive technology reads those instead.
    m_dial->setAccessibleName(QString());
    m_dial->setFocusPolicy(Qt::NoFocus);
    cardColumn->addWidget(m_dial, 0, Qt::AlignHCenter);
    m_status = toolparts::label(card, QStringLiteral("level.status"));
    m_status->setAlignment(Qt::AlignCenter);
    cardColumn->addWidget(m_status);
    auto* readouts = new QWidget(card);
    auto* flow = new FlowLayout(readouts, level_content_style::readoutGap, level_content_style::tightGap);
    flow->setContentsMargins(0, 0, 0, 0);
    m_readoutY = toolparts::label(readouts, QStringLiteral("level.readout.y"));
    m_readoutX = toolparts::label(readouts, QStringLiteral("level.readout.x"));
    flow->addWidget(m_readoutY);
    flow->addWidget(m_readoutX);
    cardColumn->addWidget(readouts, 0, Qt::AlignHCenter);
    column->addWidget(card);

    // m_save, and further down m_records with its contents, exist only in the expanded form. They
    // stay null in the compact one, and the methods that use them test for that.
    if (expanded) {
        m_save = new QPushButton(this);
        m_save->setObjectName(QStringLiteral("level.save"));
        AppButtonStyles::setKind(m_save, ButtonKind::tonal);
        m_save->setAutoDefault(false);
        column->addWidget(m_save, 0, Qt::AlignHCenter);
        connect(m_save, &QPushButton::clicked, this, &LevelContent::saveAngle);
    }

    m_failed = toolparts::label(this, QStringLiteral("level.loadFailed"));
    m_failed->setWordWrap(true);
    m_failed->setAlignment(Qt::AlignCenter);
    column->addWidget(m_failed);
    m_retry = new QPushButton(this);
    m_retry->setObjectName(QStringLiteral("level.retry"));
    AppButtonStyles::setKind(m_retry, ButtonKind::text);
    m_retry->setAutoDefault(false);
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
    connect(m_retry, &QPushButton::clicked, this, &LevelContent::reload);

    if (expanded) {
        m_records = new QWidget(this);
        m_records->setObjectName(QStringLiteral("level.records"));
        auto* records = new QVBoxLayout(m_records);
        records->setContentsMargins(0, 0, 0, 0);
        records->setSpacing(level_content_style::gap);
        m_recordsHeading = new AppHeading(QString(), 2, 0, m_records);
        records->addWidget(m_recordsHeading);
        m_savedLine = toolparts::label(m_records, QStringLiteral("level.saved"));
        setAccessibleRole(m_savedLine, QAccessible::StaticText);
        records->addWidget(m_savedLine);
        m_empty = toolparts::label(m_records, QStringLiteral("level.records.empty"));
        records->addWidget(m_empty);
        m_cardLayout = new QVBoxLayout;
        m_cardLayout->setSpacing(level_content_style::gap);
        m_cards = std::make_unique<KeyedWidgets<QString, LevelRecordCard>>(m_cardLayout);
        records->addLayout(m_cardLayout);
        column->addWidget(m_records);
    }

    // The models can be absent, so each is tested before connecting. A text change from another
    // editor of the same model arrives here just like typing in this field.
    for (TextModel* model : {level.distance, level.riseX, level.riseY})
        if (model)
            connect(model, &TextModel::textChanged, this, &LevelContent::refresh);
    if (level.view)
        connect(level.view, &ObservableNotifier::changed, this, &LevelContent::refresh);
    // The notifier is shared and not tied to this object's store, so a change announced on behalf
    // of another view updates this one as well.
    connect(&LevelStore::changes(), &LevelStoreChanges::changed, this, &LevelContent::onStoreChange);
    connect(&PlatformAppearance::instance(), &PlatformAppearance::changed, this,
            &LevelContent::refreshRecords);
    // Styled before anything is shown or polished: the style sheet keeps what it finds at polish.
    onThemeChanged(this, [this] { restyle(); });
    // The theme and language callbacks both end in refresh(), which uses the segments, fields,
    // dial and labels without null checks. They must be registered after all of those have been
    // created.
    bindRetranslate(this, [this] { retranslate(); });
    // Without preferences the load waits for showEvent(), where they are looked up from this
    // widget.
    if (m_preferences)
        start();
    refresh();
}

// Builds a caption, a field and an error line in one box, and returns the box so that hiding it
// takes all three away together. The parts are handed back through the first three arguments,
// which must not be null.
QWidget* LevelContent::numberField(QLineEdit** field, QLabel** caption, QLabel** error, TextModel* model,
                                   const QString& name)
{
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(level_content_style::tightGap);
    *caption = toolparts::label(box);
    *field = new QLineEdit(box);
    (*field)->setObjectName(name);
    (*caption)->setBuddy(*field);
    *error = toolparts::errorLine(box, name + QStringLiteral(".error"));
    column->addWidget(*caption);
    column->addWidget(*field);
    column->addWidget(*error);
    bindTextModel(model, *field);
    return box;
}

// Only the first show does any work here. If the constructor already started the load, m_started
// is set and later shows pass straight through.
void LevelContent::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_started) {
        if (!m_preferences)
            m_preferences = AppPreferences::of(this);
        start();
    }
}

void LevelContent::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A move to another parent or a new style sheet above hands fonts and palettes down again,
    // over the ones set here; set them once more.
    const QEvent::Type type = event->type();
    // restyle() can itself set off another style change. The flag lets such an event pass without
    // a second restyle, which could otherwise go on calling itself.
    if ((type == QEvent::ParentChange || type == QEvent::StyleChange) && !m_restyling) {
        m_restyling = true;
        restyle();
        m_restyling = false;
    }
}

void LevelContent::start()
{
    if (m_started)
        return;
    // Set before load() is called, so the constructor and showEvent() together can start only one
    // load.
    m_started = true;
    if (m_preferences)
        m_store.emplace(m_preferences);
    load();
}

// Used by the retry button. It cannot go through start(), which returns at once after the first
// call, so it makes a missing store itself and then loads again.
void LevelContent::reload()
{
    if (!m_store && m_preferences)
        m_store.emplace(m_preferences);
    load();
}

// Reads the records without blocking the window. The callers do not wait for the task, so the
// outcome is reported through m_data and m_loadFailed and by a refresh() at the end. A failed read
// counts as a failure only while there is no data to show.
QCoro::Task<> LevelContent::load()
{
    // The widget can be destroyed while the read is pending. After the await, members are reached
    // only through this pointer, and only once it has been tested.
    QPointer<LevelContent> self(this);
    if (!m_store) {
        // No store to read from: nothing can be shown or saved.
        m_loadFailed = !m_data;
        refresh();
        co_return;
    }
    // A copy kept in the coroutine, because m_store goes away with the widget while the read may
    // still be using its store.
    const LevelStore store = *m_store;
    std::optional<LevelData> loaded;
    try {
        auto loadTask = store.load();
        loaded = co_await loadTask;
    } catch (const std::exception&) {
        loaded.reset();
    }
    if (!self)
        co_return;
    // Suppose another view saves a record while this read is pending: onStoreChange() has then
    // already set m_data and refreshed, and the older result read here must not replace it. For
    // the same reason a read that fails after such an announcement does not raise the failure
    // message.
    if (loaded) {
        if (self->m_data)
            co_return; // an announcement was newer
        self->m_data = std::move(loaded);
        self->m_loadFailed = false;
    } else if (!self->m_data) {
        self->m_loadFailed = true;
    }
    self->refresh();
}

// Replaces the whole snapshot and does not merge. write() never touches m_data, so this is how the
// list comes to show a saved, relabelled or deleted record. Data arriving here also clears an
// earlier load failure.
void LevelContent::onStoreChange(const LevelData& data)
{
    m_data = data;
    m_loadFailed = false;
    refresh();
}

// Runs one change against the store and handles the busy state, the saved line and the failure
// message around it. The operation is taken by value, so what it captured lives in the coroutine
// until the awaited task is done. savingAngle is true only for a new measurement; label edits and
// deletions do not show the saved line.
QCoro::Task<> LevelContent::write(std::function<QCoro::Task<>(const LevelStore&)> operation, bool savingAngle)
{
    // A request that comes while another is running is dropped, not queued.
    if (m_busy || !m_store)
        co_return;
    QPointer<LevelContent> self(this);
    m_busy = true;
    // Cleared at the start of every write, so a message from an earlier save does not stay up
    // during a later edit, deletion or failed save.
    m_saved = false;
    refresh();
    const LevelStore store = *m_store;
    bool ok = true;
    try {
        auto operationTask = operation(store);
        co_await operationTask;
    } catch (const std::exception&) {
        ok = false;
    }
    if (!self)
        co_return;
    if (ok && savingAngle)
        self->m_saved = true;
    if (!ok)
        TransientMessageBar::show(self, l10n().personalSaveFailed());
    self->m_busy = false;
    self->refresh();
    // Announced only after refresh() has made the line visible. The compact form has no such line
    // and announces nothing.
    if (ok && savingAngle && self->m_savedLine)
        announce(self->m_savedLine);
}

// Refuses to save before the records have been loaded, and when the measurement for the chosen
// view is incomplete. These conditions match those refresh() uses for the button, but are tested
// again because the fields can change independently of it.
void LevelContent::saveAngle()
{
    const std::optional<LevelAngles> angles = measurement();
    if (!angles || !m_data)
        return;
    const LevelAngles value = *angles;
    write([value](const LevelStore& store) { return store.save(value); }, true);
}

// The record is taken by value, since the card it came from may be updated or removed while the
// dialog is open.
QCoro::Task<> LevelContent::editLabel(LevelRecord record)
{
    QPointer<LevelContent> self(this);
    auto* dialog = new LevelLabelDialog(record.label, window());
    auto choosing = chooseOnScrim<QString>(
        this, dialog,
        {level_content_style::dialogWidth, level_content_style::dialogMargin, /*pressBesideRejects=*/true},
        dialog->field(), [dialog] { return dialog->field()->text(); });
    // Nothing comes back when the dialog is dismissed. An emptied field is different: it is still
    // a choice and is written as an empty label, which the card then hides.
    const std::optional<QString> chosen = co_await choosing;
    if (!chosen || !self)
        co_return;
    // Only the id and the new text are passed on, so the angles and time of the copy taken before
    // the dialog opened are not written back.
    const QString id = record.id;
    const QString text = *chosen;
    self->write([id, text](const LevelStore& store) { return store.label(id, text); }, false);
}

// Asks first and then deletes by id. As in editLabel(), the widget may be gone by the time the
// user answers, so it is tested before write() is called.
QCoro::Task<> LevelContent::deleteRecord(LevelRecord record)
{
    QPointer<LevelContent> self(this);
    auto confirmToolChangeTask =
        confirmToolChange(this, l10n().personalConfirmDelete(), l10n().personalDelete());
    const bool confirmed = co_await confirmToolChangeTask;
    if (!confirmed || !self)
        co_return;
    const QString id = record.id;
    self->write([id](const LevelStore& store) { return store.deleteRecord(id); }, false);
}

// Gives nothing in the Y view even if the X field still holds text from before, so a hidden field
// cannot affect the result. Without a view model both axes count as chosen.
std::optional<double> LevelContent::xAngle() const
{
    const LevelView view = m_level.view ? m_level.view->value() : LevelView::xy;
    if (view == LevelView::y)
        return std::nullopt;
    return levelSlope(levelManualNumber(m_distance->text()), levelManualNumber(m_riseX->text()));
}

std::optional<double> LevelContent::yAngle() const
{
    const LevelView view = m_level.view ? m_level.view->value() : LevelView::xy;
    if (view == LevelView::x)
        return std::nullopt;
    return levelSlope(levelManualNumber(m_distance->text()), levelManualNumber(m_riseY->text()));
}

// All or nothing for the chosen axes. In the X+Y view, a valid X with an empty Y gives no
// measurement, though the X readout still shows its angle. In the X view the missing Y is
// expected, and the result holds X alone.
std::optional<LevelAngles> LevelContent::measurement() const
{
    const LevelView view = m_level.view ? m_level.view->value() : LevelView::xy;
    const LevelAngles angles{xAngle(), yAngle()};
    if ((view != LevelView::y && !angles.x) || (view != LevelView::x && !angles.y))
        return std::nullopt;
    return angles;
}

// An axis outside the chosen view counts as 0, so in the X view an angle of 0.4 gives the point
// (0.4, 0) and alignment is judged on X alone.
std::optional<QPointF> LevelContent::dialOffset() const
{
    const std::optional<LevelAngles> angles = measurement();
    if (!angles)
        return std::nullopt;
    return QPointF(angles->x.value_or(0), angles->y.value_or(0));
}

// Takes the length of the combined tilt, so two small angles can add up: 0.3 and 0.3 give about
// 0.42 and count as aligned, while 0.4 and 0.4 give about 0.57 and do not, although each is below
// 0.5. An incomplete measurement is never aligned.
bool LevelContent::aligned() const
{
    const std::optional<QPointF> offset = dialOffset();
    return offset && std::hypot(offset->x(), offset->y()) <= level_content_style::alignedDegrees;
}

QPushButton* LevelContent::viewButton(LevelView view) const
{
    return qobject_cast<QPushButton*>(m_viewGroup->button(int(view)));
}

QStringList LevelContent::readoutLines() const
{
    QStringList lines;
    // isHidden() reports only what refresh() set on the label itself. isVisible() would also be
    // false whenever the page around it is not on screen.
    for (QLabel* line : {m_readoutY, m_readoutX})
        if (!line->isHidden())
            lines.append(line->text());
    return lines;
}

QList<LevelRecordCard*> LevelContent::recordCards() const
{
    return m_cards ? m_cards->widgets() : QList<LevelRecordCard*>();
}

// Works out the whole view again from the current state and keeps no results of its own, so it can
// be called at any time and any number of times once the widgets exist. It runs on every
// keystroke.
void LevelContent::refresh()
{
    const LevelView view = m_level.view ? m_level.view->value() : LevelView::xy;
    if (QAbstractButton* chosen = m_viewGroup->button(int(view)); chosen && !chosen->isChecked())
        chosen->setChecked(true);
    // The chosen segment is filled, the others outlined; no check mark.
    for (QAbstractButton* segment : m_viewGroup->buttons()) {
        // The kind is set again only when it differs, which spares the buttons a restyle on every
        // keystroke.
        const QString kind =
            AppButtonStyles::kindName(segment->isChecked() ? ButtonKind::tonal : ButtonKind::outlined);
        if (segment->property("appButton").toString() != kind)
            AppButtonStyles::setKind(segment,
                                     segment->isChecked() ? ButtonKind::tonal : ButtonKind::outlined);
    }
    // Hiding a box leaves its text alone, so the value is there again when the user switches back.
    m_riseXBox->setVisible(view != LevelView::y);
    m_riseYBox->setVisible(view != LevelView::x);

    // An empty field shows no error; a typed one that cannot be used does.
    const auto typed = [](const QLineEdit* field) { return !trimWhiteSpace(field->text()).isEmpty(); };
    // The distance must be above zero, so 0 and -5 show the error just as letters do. A rise may
    // be zero or negative and only has to be a number.
    const std::optional<double> distance = levelManualNumber(m_distance->text());
    toolparts::showError(m_distanceError, typed(m_distance) && !(distance && *distance > 0)
                                              ? l10n().toolLevelDistanceError()
                                              : QString());
    toolparts::showError(m_riseXError, typed(m_riseX) && !levelManualNumber(m_riseX->text())
                                           ? l10n().toolInvalidInput()
                                           : QString());
    toolparts::showError(m_riseYError, typed(m_riseY) && !levelManualNumber(m_riseY->text())
                                           ? l10n().toolInvalidInput()
                                           : QString());

    const std::optional<QPointF> offset = dialOffset();
    const bool isAligned = aligned();
    // The colour scheme is passed along with the values, which is why restyle() has to end in
    // refresh() for the dial to follow a new theme.
    m_dial->setDescription({offset, view, isAligned, ThemeContext::of(this).scheme});
    m_status->setVisible(offset.has_value());
    m_status->setText(isAligned ? l10n().toolLevelAligned() : l10n().toolLevelTilted());
    m_readoutY->setVisible(view != LevelView::x);
    m_readoutY->setText(axisReadout(QStringLiteral("Y"), l10n().toolAxisPitch(), yAngle()));
    m_readoutX->setVisible(view != LevelView::y);
    m_readoutX->setText(axisReadout(QStringLiteral("X"), l10n().toolAxisRoll(), xAngle()));

    if (m_save) {
        // Hidden without a complete measurement, but only disabled during a write or before the
        // records are loaded, so the button does not vanish under the pointer while saving.
        m_save->setVisible(measurement().has_value());
        m_save->setEnabled(!m_busy && m_data.has_value());
    }
    m_failed->setVisible(m_loadFailed);
    m_retry->setVisible(m_loadFailed);
    refreshRecords();
}

// Also called on its own when the platform appearance changes, since the 24-hour setting affects
// only the times on the cards.
void LevelContent::refreshRecords()
{
    if (!m_records)
        return;
    m_records->setVisible(m_data.has_value());
    if (!m_data)
        return;
    m_savedLine->setVisible(m_saved);
    m_empty->setVisible(m_data->records.isEmpty());

    // Keeps the first record for each id and skips repeats: ids a, b, a give the list a, b. The
    // cards are keyed by id, and the loop at the end needs exactly one card for each entry.
    QList<QString> ids;
    QHash<QString, LevelRecord> byId;
    for (const LevelRecord& record : m_data->records) {
        if (byId.contains(record.id))
            continue;
        ids.append(record.id);
        byId.insert(record.id, record);
    }
    // The click handlers hold the card and not a record, because a card that stays for the same id
    // is given newer data through setRecord().
    m_cards->sync(ids, [this](const QString&) {
        auto* card = new LevelRecordCard(m_records);
        connect(card, &LevelRecordCard::editRequested, this, [this, card] { editLabel(card->record()); });
        connect(card, &LevelRecordCard::deleteRequested, this,
                [this, card] { deleteRecord(card->record()); });
        return card;
    });
    // Pairs cards and ids by position, so it relies on widgets() having the order of the ids just
    // passed to sync().
    const QList<LevelRecordCard*> cards = m_cards->widgets();
    for (qsizetype i = 0; i < cards.size(); ++i)
        cards.at(i)->setRecord(byId.value(ids.at(i)), m_busy);
}

// Sets the texts that do not depend on the input. The closing refresh() redoes the rest in the new
// language: errors, status, readouts and cards.
void LevelContent::retranslate()
{
    m_help->setText(l10n().toolLevelManualHelp());
    m_distanceCaption->setText(l10n().toolLevelHorizontalDistance());
    m_distance->setAccessibleName(l10n().toolLevelHorizontalDistance());
    m_riseXCaption->setText(l10n().toolLevelRiseX());
    m_riseX->setAccessibleName(l10n().toolLevelRiseX());
    m_riseYCaption->setText(l10n().toolLevelRiseY());
    m_riseY->setAccessibleName(l10n().toolLevelRiseY());
    if (m_save)
        m_save->setText(escapeMnemonic(l10n().toolLevelSaveAngle()));
    m_failed->setText(l10n().toolLevelLoadFailed());
    m_retry->setText(escapeMnemonic(l10n().toolRetry()));
    if (m_records) {
        m_recordsHeading->setText(l10n().toolLevelRecords());
        m_savedLine->setText(l10n().toolSavedResult());
        m_empty->setText(l10n().personalEmpty());
    }
    refresh();
}

void LevelContent::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    toolparts::setLabelStyle(m_help, theme.text.bodyMedium, theme.scheme.onSurfaceVariant);
    for (QLabel* caption : {m_distanceCaption, m_riseXCaption, m_riseYCaption})
        toolparts::setLabelStyle(caption, theme.text.bodySmall, theme.scheme.onSurfaceVariant);
    toolparts::setLabelStyle(m_status, theme.text.titleLarge, theme.scheme.onSurface);
    for (QLabel* readout : {m_readoutY, m_readoutX})
        toolparts::setLabelStyle(readout, theme.text.bodyLarge.withWeight(500), theme.scheme.onSurface);
    toolparts::setLabelStyle(m_failed, theme.text.bodyMedium, theme.scheme.error);
    // Measured from each label's current font, so the cap has to be worked out again with every
    // restyle. With a line spacing of 18, four lines allow a height of 72.
    for (QLabel* line : {m_distanceError, m_riseXError, m_riseYError})
        line->setMaximumHeight(QFontMetrics(line->font()).lineSpacing() * level_content_style::errorLines);
    if (m_records) {
        toolparts::setLabelStyle(m_savedLine, theme.text.bodyMedium, theme.scheme.primary);
        toolparts::setLabelStyle(m_empty, theme.text.bodyMedium, theme.scheme.onSurfaceVariant);
    }
    refresh();
}

} // namespace velk
