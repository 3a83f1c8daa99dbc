/*
 * Shows a working day at a glance: local time and office status, the next open task with reminder
 * and countdown, and for a valid place its coordinates and forecast. The panel is not updated
 * piece by piece. A new clock reading, a controller change, a new language or a new theme leads to
 * rebuild(), which discards the content widget and builds another from the controller's record and
 * the clock's current reading. The clock, the settings button and the outer container outlive
 * these rebuilds. In the wide form the clock and task box share a row, which is stacked when it
 * gets too narrow.
 */
#include "features/toolbox/presentation/modes/mode_business_overview.h"

#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/date_patterns.h"
#include "core/localization/localization.h"
#include "core/number/number_text.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/safe_text.h"
#include "features/toolbox/application/countdown_state.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/dashboard_location_tracker.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/domain/checklist/checklist_reminder.h"
#include "features/toolbox/presentation/clock/local_clock.h"
#include "features/toolbox/presentation/environment/location_page.h"
#include "features/toolbox/presentation/modes/business_forecast.h"
#include "features/toolbox/presentation/modes/mode_parts.h"
#include "features/toolbox/presentation/shared/tool_readout.h"
#include "features/toolbox/presentation/shared/tool_view_parts.h"
#include "features/toolbox/presentation/world_clock/world_clock_labels.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace velk {

namespace mode_business_overview_style {
constexpr int gap = 16;
constexpr int smallGap = 4;
constexpr int boxPadding = 12;
constexpr int boxGap = 8;
constexpr qreal boxRadius = 12;
constexpr int clockShare = 3;
constexpr int taskShare = 2;
constexpr int pairGap = 24;
constexpr int minTap = 48;
// The narrowest the task box may be beside the clock: its lines still hold several words.
constexpr double taskMinimum = 180;
} // namespace mode_business_overview_style

namespace {

// The tinted rounded box of the next task.
class BusinessTaskBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor tint = ThemeContext::of(this).scheme.primary;
        tint.setAlphaF(0.08);
        painter.setBrush(tint);
        painter.drawRoundedRect(QRectF(rect()), mode_business_overview_style::boxRadius,
                                mode_business_overview_style::boxRadius);
    }
};

// Created without a parent because it is an argument of the base constructor, before the panel
// exists. The panel's constructor finds it again by this object name, so both places must use the
// same one.
QWidget* businessTrailing()
{
    return modeparts::iconButton(nullptr, QStringLiteral("business.settings"), AppIcon::editLocation);
}

// A plain frame line is drawn in the WindowText colour, hence the palette change. The colour is
// taken once, which is enough because a theme change rebuilds the content.
QFrame* businessDivider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, ThemeContext::of(parent).scheme.outlineVariant);
    line->setPalette(palette);
    return line;
}

QLabel* businessLabel(QWidget* parent, const QString& name, const QString& text, const TextStyle& style,
                      const QColor& color, bool wrap = true)
{
    QLabel* label = toolparts::label(parent, name);
    label->setText(text);
    label->setWordWrap(wrap);
    toolparts::setLabelStyle(label, style, color);
    return label;
}

// Gives nothing when there is no controller or no environment yet. A returned location may still
// be invalid, so callers that need coordinates must check valid() themselves. A returned location
// also proves that controller and environment exist, which rebuild() relies on.
std::optional<DashboardLocation> businessLocation(const DashboardController* controller)
{
    if (!controller || !controller->location().environment())
        return std::nullopt;
    return controller->location().environment()->location;
}

} // namespace

// Names the place from the most specific text at hand: name, else region, then the country. A
// chosen place named "Lyon" in "France" gives "Lyon · France". The time zone stands in only when
// none of these is present, and the unset text when that is missing too.
QString ModeBusinessOverview::placeSummary(const AppLocalizations& texts,
                                           const std::optional<DashboardLocation>& location)
{
    if (!location)
        return texts.environmentLocationUnset();
    // A text of blanks counts as missing, so it cannot win over a usable fallback.
    auto present = [](const std::optional<QString>& value) { return value && !value->trimmed().isEmpty(); };
    QString label;
    if (present(location->name))
        label = *location->name;
    else if (present(location->region))
        label = *location->region;
    // A place found by the device is worded as near the city rather than in it. This needs a
    // label; without one the country or time zone is shown unchanged.
    if (!label.isEmpty() && location->source == DashboardLocationSource::device)
        label = texts.environmentNearbyCity(label);
    QStringList parts;
    // Skips a part that is already listed, so a chosen place whose name and country are both
    // "Singapore" shows the word once.
    auto add = [&parts](const QString& part) {
        if (!part.isEmpty() && !parts.contains(part))
            parts.append(part);
    };
    add(label);
    if (present(location->country))
        add(*location->country);
    if (parts.isEmpty() && present(location->timezone))
        add(*location->timezone);
    return parts.isEmpty() ? texts.environmentLocationUnset() : parts.join(QStringLiteral(" · "));
}

ModeBusinessOverview::ModeBusinessOverview(DashboardController* controller, bool wide,
                                           std::function<void()> addTask, QWidget* parent)
    : ModePanel(AppIcon::modeBusiness, QString(), new QWidget, {businessTrailing()}, parent),
      m_controller(controller), m_wide(wide), m_addTask(std::move(addTask))
{
    setObjectName(QStringLiteral("toolbox.panel.businessOverview"));
    // Found by name because the button was handed straight to the base class. The lines below use
    // it without a null check, so it must already be in the panel's widget tree.
    m_settings = findChild<QToolButton*>(QStringLiteral("business.settings"));
    connect(m_settings, &QToolButton::clicked, this, [this] {
        if (m_controller)
            openDashboardLocationSettings(this, m_controller);
    });
    auto* bodyLayout = new QVBoxLayout(body());
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    // A lasting container around the replaceable content. rebuild() casts its layout to
    // QVBoxLayout, so the layout type set here must stay the same.
    m_sections = new QWidget;
    auto* sectionsLayout = new QVBoxLayout(m_sections);
    sectionsLayout->setContentsMargins(0, 0, 0, 0);
    // The clock must exist before the first rebuild, which reads its reading for the time, the
    // date and the countdown.
    m_clock = new LocalClock(businessLocation(controller), tick, m_sections, body());
    bodyLayout->addWidget(m_clock);
    connect(m_clock, &LocalClock::readingChanged, this, &ModeBusinessOverview::rebuild);
    if (m_controller)
        connect(m_controller, &DashboardController::changed, this,
                &ModeBusinessOverview::onControllerChanged);
    bindRetranslate(this, [this] {
        m_settings->setToolTip(plainToolTip(l10n().environmentLocation()));
        m_settings->setAccessibleName(l10n().environmentLocation());
        rebuild();
    });
    // Labels and dividers receive their colours and fonts when they are built, so a new theme
    // means building them again.
    onThemeChanged(this, [this] { rebuild(); });
}

void ModeBusinessOverview::onControllerChanged()
{
    // A new place rebuilds through the clock's reading; anything else rebuilds here.
    const std::optional<DashboardLocation> location = businessLocation(m_controller);
    if (location != m_clock->location())
        m_clock->setLocation(location);
    else
        rebuild();
}

void ModeBusinessOverview::setOpenWebsite(WeatherSourceLinks::OpenWebsite openWebsite)
{
    // The forecast gets its copy of this function when it is constructed. Without the rebuild, the
    // forecast on screen would keep the previous one.
    m_openWebsite = std::move(openWebsite);
    rebuild();
}

// Replaces the whole content. The order matters: the old widget is retired and the member pointers
// are cleared before the builders run, since these fill in just the pointers whose parts they
// create.
void ModeBusinessOverview::rebuild()
{
    using namespace mode_business_overview_style;
    setTitle(placeSummary(l10n(), businessLocation(m_controller)));
    // Location settings stay disabled until the stored record has been loaded.
    m_settings->setEnabled(m_controller && m_controller->record().loaded());
    // The old content is hidden at once, so it takes no room beside the new one, but deleted
    // later. A rebuild can start from a click inside it, and deleting it directly would destroy
    // the sender while its signal is still being handled.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    // Some parts are optional, such as status, reminder and countdown. Without this reset, their
    // pointers would go on naming widgets that are about to be deleted.
    m_clockLabel = m_date = m_status = m_hours = m_task = m_reminder = m_countdownLabel = m_countdown =
        nullptr;
    m_time = nullptr;
    m_taskBox = m_coordinates = nullptr;
    m_add = nullptr;
    m_forecast = nullptr;
    m_pair = nullptr;

    m_content = new QWidget(m_sections);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(gap);

    QWidget* clock = buildClock(m_content);
    QWidget* box = buildTaskBox(m_content);
    if (m_wide) {
        // The width goes by the shares alone, whatever the texts ask for.
        for (QWidget* part : {clock, box})
            part->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_pair = new QBoxLayout(QBoxLayout::LeftToRight);
        m_pair->setSpacing(gap);
        m_pair->addWidget(clock, clockShare);
        m_pair->addWidget(box, taskShare);
        column->addLayout(m_pair);
        // The content has not been laid out yet, so the direction chosen by the next call is
        // provisional. The filter repeats the choice whenever the content is resized.
        m_content->installEventFilter(this);
        placePair();
    } else {
        column->addWidget(clock);
        column->addWidget(box);
    }

    const std::optional<DashboardLocation> location = businessLocation(m_controller);
    // A location is present only if controller and environment are, so both are dereferenced below
    // without another check.
    if (location && location->valid()) {
        column->addWidget(businessDivider(m_content));
        m_coordinates = buildCoordinates(m_content, *location);
        column->addWidget(m_coordinates);
        const LocalClock::Reading& reading = m_clock->reading();
        const bool busy =
            m_controller->location().environmentLoading() || m_controller->location().locating();
        // Stays empty while the record is not loaded or while a load or a position search is
        // running, so the forecast then gets no refresh action.
        std::function<void()> update;
        if (m_controller->record().loaded() && !busy) {
            // The forecast may hold this callback longer than the controller lives. The guarded
            // pointer turns null in that case and the call does nothing.
            QPointer<DashboardController> controller = m_controller;
            update = [controller] {
                if (controller)
                    controller->location().refreshEnvironment();
            };
        }
        m_forecast = new BusinessForecast(*m_controller->location().environment(), reading.region,
                                          reading.time, busy, std::move(update), m_openWebsite, m_content);
        column->addWidget(m_forecast);
    }
    static_cast<QVBoxLayout*>(m_sections->layout())->addWidget(m_content);
    m_content->show();
}

// Picks row or stack for the wide form; in the narrow form there is no pair and nothing happens.
void ModeBusinessOverview::placePair()
{
    using namespace mode_business_overview_style;
    if (!m_pair || !m_content)
        return;
    // The dashboard asks for the pair by its own width; beside the other panels the overview can be
    // much narrower, and the task box would then break its text into a column of single words.
    // The choice rests on the content's width alone, which stacking does not change.
    const double task = taskMinimum * PlatformAppearance::instance().textScale();
    // Works back from the task box's share to the full width. At text scale 1 this is 180 * 5 / 2
    // + 16 = 466: without the gap 450 remain, and two fifths of that are the wanted 180. At scale
    // 1.5 the limit is 270 * 5 / 2 + 16 = 691.
    const int needed = qRound(task * (clockShare + taskShare) / taskShare) + gap;
    m_pair->setDirection(m_content->width() >= needed ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

// Compares with the current content, so a late resize of one already replaced is ignored. The
// event is not consumed but passed on to the base class.
bool ModeBusinessOverview::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_content && event->type() == QEvent::Resize)
        placePair();
    return ModePanel::eventFilter(watched, event);
}

// Builds the time column from the clock's latest reading. Without a time zone for the region it is
// labelled as device time, and the status and office hours are left out.
QWidget* ModeBusinessOverview::buildClock(QWidget* parent)
{
    using namespace mode_business_overview_style;
    const AppLocalizations& texts = l10n();
    const AppTheme& theme = ThemeContext::of(this);
    const ClockTextContext context = ClockTextContext::current();
    const LocalClock::Reading& reading = m_clock->reading();
    const bool zoned = reading.region.zone().has_value();

    auto* clock = new QWidget(parent);
    clock->setObjectName(QStringLiteral("agenda.clock"));
    auto* column = new QVBoxLayout(clock);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(smallGap);
    m_clockLabel = businessLabel(clock, QStringLiteral("agenda.clockLabel"),
                                 zoned ? texts.localTime() : texts.modeDeviceTime(), theme.text.bodySmall,
                                 theme.scheme.onSurfaceVariant);
    column->addWidget(m_clockLabel);
    m_time = new ToolReadout(formatClockTime(reading.time, context.use24Hour, context.locale), true,
                             std::nullopt, std::nullopt, clock);
    m_time->setObjectName(QStringLiteral("agenda.localTime"));
    column->addWidget(m_time);
    // The pattern is chosen by the date locale but written out in the text locale, and the two may
    // differ. The empty time is a filler, as the pattern holds only year, month and day.
    const QString date = formatDatePattern(datePatternsFor(context.dateLocale).yearMonthDay,
                                           reading.time.date, QTime(), context.locale);
    m_date = businessLabel(clock, QStringLiteral("agenda.date"),
                           date + QStringLiteral(" · ") + clockOffset(reading.time), theme.text.bodyMedium,
                           theme.scheme.onSurfaceVariant);
    column->addWidget(m_date);
    if (zoned) {
        column->addSpacing(smallGap);
        const WorkStatus status = reading.region.statusAt(reading.time);
        const bool calendar = reading.region.hasHolidayData(reading.time);
        QString line;
        // A holiday's name wins over the general work status. If the day has no name and the
        // region has no holiday data for it, the line says the calendar is unknown rather than
        // claim a working day.
        if (const std::optional<ClockHoliday> holiday = reading.region.holidayOn(reading.time))
            line = holiday->nameFor(context.languageCode);
        else if (calendar)
            line = clockWorkStatusLabel(texts, status);
        else
            line = texts.clockCalendarUnknown();
        // The colour follows the status and not the text: a named day whose status is working
        // still gets the accent. Without holiday data the accent is withheld, because the status
        // is then not backed by a calendar.
        const QColor color =
            calendar && status == WorkStatus::working ? theme.scheme.secondary : theme.scheme.onSurface;
        m_status = businessLabel(clock, QStringLiteral("agenda.status"), line, theme.text.titleSmall, color);
        column->addWidget(m_status);
        m_hours = businessLabel(clock, QStringLiteral("agenda.hours"),
                                texts.modeReferenceWorkHours() + u' ' +
                                    formatClockOfficeHours(reading.region, context.use24Hour, context.locale),
                                theme.text.bodySmall, theme.scheme.onSurfaceVariant);
        column->addWidget(m_hours);
    }
    // Keeps the lines at the top when the task box beside them is taller.
    column->addStretch(1);
    return clock;
}

// Stacks up to three blocks: the next task, the next reminder and a running countdown. Without a
// controller the first says that nothing is pending and the other two are left out.
QWidget* ModeBusinessOverview::buildTaskBox(QWidget* parent)
{
    using namespace mode_business_overview_style;
    const AppLocalizations& texts = l10n();
    const AppTheme& theme = ThemeContext::of(this);
    const ClockTextContext context = ClockTextContext::current();
    auto* box = new BusinessTaskBox(parent);
    box->setObjectName(QStringLiteral("agenda.nextItem"));
    m_taskBox = box;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(boxPadding, boxPadding, boxPadding, boxPadding);
    column->setSpacing(boxGap);
    column->addWidget(businessLabel(box, QStringLiteral("agenda.nextLabel"), texts.modeNextItem(),
                                    theme.text.bodySmall, theme.scheme.onSurfaceVariant));
    // Takes the first unfinished item in list order, not the one due soonest. The reminder below
    // is looked up separately and may therefore name a different item.
    std::optional<ChecklistItem> open;
    if (m_controller) {
        for (const ChecklistItem& item : m_controller->record().library().checklist) {
            if (!item.done) {
                open = item;
                break;
            }
        }
    }
    if (open) {
        m_task = businessLabel(box, QStringLiteral("agenda.task"), open->text, theme.text.titleSmall,
                               theme.scheme.onSurface);
        column->addWidget(m_task);
    } else {
        m_task = businessLabel(box, QStringLiteral("agenda.task"), texts.modeNoPending(),
                               theme.text.bodyMedium, theme.scheme.onSurfaceVariant);
        column->addWidget(m_task);
        // The button appears only when the owner supplied an action, since calling an empty
        // function would throw.
        if (m_addTask) {
            // A plain ampersand in a translated text would otherwise be taken by Qt as a shortcut
            // marker and vanish from the label.
            m_add = new QPushButton(escapeMnemonic(texts.modeAddTask()), box);
            m_add->setObjectName(QStringLiteral("agenda.addTask"));
            // Inside a dialog, Qt would otherwise let this button react to the Enter key.
            m_add->setAutoDefault(false);
            m_add->setMinimumSize(minTap, minTap);
            AppButtonStyles::setKind(m_add, ButtonKind::text);
            const std::function<void()> addTask = m_addTask;
            connect(m_add, &QPushButton::clicked, this, [addTask] { addTask(); });
            column->addWidget(m_add, 0, Qt::AlignLeading);
        }
    }
    if (m_controller) {
        // The reminder is an optional of its own and is dereferenced below, so it is tested along
        // with the item.
        if (const std::optional<ChecklistItem> next = m_controller->record().nextChecklistReminder();
            next && next->reminder) {
            column->addWidget(businessDivider(box));
            column->addWidget(businessLabel(box, QStringLiteral("agenda.reminderLabel"),
                                            texts.checklistReminder(), theme.text.bodySmall,
                                            theme.scheme.onSurfaceVariant));
            m_reminder =
                businessLabel(box, QStringLiteral("agenda.reminder"),
                              checklistReminderTime(Localization::instance().locale().toUnderscoreName(),
                                                    context.use24Hour, next->reminder->dueAt) +
                                  QStringLiteral(" · ") + next->text,
                              theme.text.bodyMedium, theme.scheme.onSurface);
            column->addWidget(m_reminder);
        }
        const LocalClock::Reading& reading = m_clock->reading();
        if (const std::optional<CountdownLine> line =
                countdownLine(texts, m_controller->countdown().timerEndsAt(),
                              m_controller->countdown().countdownTarget().has_value(),
                              m_controller->countdown().timerDescription(), reading)) {
            column->addWidget(businessDivider(box));
            m_countdownLabel = businessLabel(box, QStringLiteral("agenda.countdownLabel"), line->label,
                                             theme.text.bodySmall, theme.scheme.onSurfaceVariant);
            column->addWidget(m_countdownLabel);
            m_countdown = businessLabel(box, QStringLiteral("agenda.countdown"), line->text,
                                        theme.text.bodyMedium, theme.scheme.onSurface);
            column->addWidget(m_countdown);
        }
    }
    column->addStretch(1);
    return box;
}

// Returns the line for a countdown that is still running and has a description, otherwise nothing.
// The comparison is strict, so the line is gone at the very instant of the end. A timer shows just
// its description, while a target also shows its end: "09:30 · Call" when that is today.
std::optional<ModeBusinessOverview::CountdownLine>
ModeBusinessOverview::countdownLine(const AppLocalizations& texts, const std::optional<Instant>& endsAt,
                                    bool target, const std::optional<QString>& description,
                                    const LocalClock::Reading& reading)
{
    if (!endsAt || !(reading.now < *endsAt) || !description || description->isEmpty())
        return std::nullopt;
    const ClockTextContext context = ClockTextContext::current();
    QStringList parts;
    if (target) {
        // The end is converted in the same region as the reading, so the two dates can be
        // compared. A device date could differ near midnight and add or drop the date wrongly.
        const WallTime end = reading.region.timeAt(*endsAt);
        QString when = formatClockTime(end, context.use24Hour, context.locale);
        // The date is put in front only when the end falls on another day than the one shown on
        // the clock.
        if (end.date != reading.time.date)
            when = toolparts::compactDate(end.date) + u' ' + when;
        parts.append(when);
    }
    parts.append(*description);
    return CountdownLine{target ? texts.modeNoteToReminder() : texts.countdownTool(),
                         parts.join(QStringLiteral(" · "))};
}

// Lays out one cell for each figure in a flow, so the cells move to another row when the width
// runs short. Their labels do not wrap, which keeps a number and its unit on one line.
QWidget* ModeBusinessOverview::buildCoordinates(QWidget* parent, const DashboardLocation& location)
{
    using namespace mode_business_overview_style;
    const AppLocalizations& texts = l10n();
    const AppTheme& theme = ThemeContext::of(this);
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("agenda.coordinates"));
    auto* flow = new FlowLayout(row, pairGap, boxGap);
    flow->setContentsMargins(0, 0, 0, 0);
    auto pair = [&](const QString& name, const QString& label, const QString& value) {
        auto* cell = new QWidget(row);
        cell->setObjectName(name);
        auto* lines = new QVBoxLayout(cell);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(2);
        lines->addWidget(businessLabel(cell, QStringLiteral("pair.label"), label, theme.text.bodySmall,
                                       theme.scheme.onSurfaceVariant, false));
        QLabel* shown = businessLabel(cell, QStringLiteral("pair.value"), value, theme.text.titleSmall,
                                      theme.scheme.onSurface, false);
        // Keeps the minus sign and the unit in their places in right-to-left languages too.
        shown->setLayoutDirection(Qt::LeftToRight);
        lines->addWidget(shown);
        flow->addWidget(cell);
    };
    pair(QStringLiteral("agenda.latitude"), texts.modeLatitude(),
         fractionPatternText(location.latitude, 4) + QStringLiteral("°"));
    pair(QStringLiteral("agenda.longitude"), texts.modeLongitude(),
         fractionPatternText(location.longitude, 4) + QStringLiteral("°"));
    // Converting NaN or infinity to an integer is undefined in C++, so such an elevation is left
    // out. Others are rounded to whole metres: 34.5 gives "35 m", and -0.4 gives "0 m" because the
    // integer drops the sign.
    if (location.elevation && std::isfinite(*location.elevation))
        pair(QStringLiteral("agenda.elevation"), texts.environmentElevation(),
             QString::number(qint64(std::round(*location.elevation))) + QStringLiteral(" m"));
    return row;
}

} // namespace velk
