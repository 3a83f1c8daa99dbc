/*
 * Shows a start date and an end date as two buttons and, when expanded, the day count between them
 * with a button that hands the end date to the countdown. The dates live in the controller:
 * choose() runs the picker and writes the result there, and the controller's change signal brings
 * refresh() to redraw the labels from it. Each refresh with a controller also sets a timer for the
 * coming local midnight, which calls refresh again. The count, its result bar and the countdown
 * button stay null on a card, so code that touches them checks first.
 */
#include "features/toolbox/presentation/tools/date_difference_tool.h"

#include "core/design/app_button_styles.h"
#include "core/design/app_icons.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/safe_text.h"
#include "features/toolbox/application/clock/clock_services.h"
#include "features/toolbox/application/countdown_state.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/date_range_state.h"
#include "features/toolbox/application/tool_inputs.h"
#include "features/toolbox/domain/calendar_days.h"
#include "features/toolbox/presentation/shared/tool_result.h"
#include "features/toolbox/presentation/shared/tool_view_parts.h"
#include "features/toolbox/presentation/tools/date_picker_dialog.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>

namespace velk {

namespace date_difference_tool_style {
constexpr int gap = 8;
constexpr int countGap = 16;
// Not a fixed width for a button: placeButtons() scales it and compares it with the width of the
// whole view.
constexpr int buttonWidth = 224;
constexpr int countWeight = 600;
constexpr int glyph = 18;
// Limits the start picker only; the end picker begins at the chosen start date instead.
const QDate firstDay(1900, 1, 1);
const QDate lastDay(2200, 12, 31);
} // namespace date_difference_tool_style

namespace {

// The calendar day an instant reads as (its UTC or local wall date, as the day count reads it).
QDate dayOf(const Instant& instant)
{
    return instant.toDateTime().date();
}

// Empty when no instant can be made for that day. Callers then change nothing, or, in refresh(),
// hide the countdown button.
std::optional<Instant> localMidnight(const QDate& day)
{
    return Instant::fromCivil(day.year(), day.month(), day.day(), 0, 0, 0, 0, Instant::Local);
}

QPushButton* dateButton(QWidget* parent, const QString& objectName)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(objectName);
    AppButtonStyles::setKind(button, ButtonKind::outlined);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setMinimumHeight(56);
    return button;
}

} // namespace

DateDifferenceTool::DateDifferenceTool(DashboardController* controller, ToolInputs* inputs, bool expanded,
                                       QWidget* parent)
    : QWidget(parent), m_controller(controller), m_inputs(inputs), m_expanded(expanded)
{
    setObjectName(QStringLiteral("dates"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_buttonRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_buttonRow->setSpacing(date_difference_tool_style::gap);
    m_startButton = dateButton(this, QStringLiteral("dates.start"));
    m_endButton = dateButton(this, QStringLiteral("dates.end"));
    m_buttonRow->addWidget(m_startButton, 1);
    m_buttonRow->addWidget(m_endButton, 1);
    column->addLayout(m_buttonRow);

    if (expanded) {
        column->addSpacing(date_difference_tool_style::countGap);
        m_count = new toolparts::FitLine(
            [](const AppTheme& theme) {
                return theme.text.displaySmall.withWeight(date_difference_tool_style::countWeight)
                    .withColor(theme.scheme.primary);
            },
            this);
        m_count->setObjectName(QStringLiteral("dates.count"));
        column->addWidget(m_count);
        column->addSpacing(date_difference_tool_style::gap);
        m_result = new ToolResult(QString(), DashboardTool::dateDifference, controller,
                                  inputs ? inputs->useInAssistant : ToolResult::UseInAssistant(), false,
                                  nullptr, this);
        column->addWidget(m_result);
        m_countdown = new QPushButton(this);
        m_countdown->setObjectName(QStringLiteral("dates.useInCountdown"));
        AppButtonStyles::setKind(m_countdown, ButtonKind::text);
        column->addSpacing(date_difference_tool_style::gap);
        column->addWidget(m_countdown, 0, Qt::AlignLeading);
        connect(m_countdown, &QPushButton::clicked, this, &DateDifferenceTool::useInCountdown);
    }

    // A QCoro task starts at once and keeps running after the returned object is dropped, so the
    // click handler need not hold it.
    connect(m_startButton, &QPushButton::clicked, this, [this] { choose(true); });
    connect(m_endButton, &QPushButton::clicked, this, [this] { choose(false); });
    if (controller)
        connect(controller, &DashboardController::changed, this, &DateDifferenceTool::refresh);
    // A new text scale moves the threshold in placeButtons() without resizing the view, so
    // resizeEvent alone would miss it.
    connect(&PlatformAppearance::instance(), &PlatformAppearance::changed, this,
            &DateDifferenceTool::placeButtons);
    bindRetranslate(this, [this] {
        if (m_countdown)
            m_countdown->setText(escapeMnemonic(l10n().toolNextCountdown()));
        refresh();
    });
    onThemeChanged(this, [this] { restyle(); });
}

// Defined here because the header only forward-declares TimerHandle, and destroying the unique_ptr
// needs the complete type.
DateDifferenceTool::~DateDifferenceTool() = default;

void DateDifferenceTool::restyle()
{
    if (m_countdown) {
        const AppTheme& theme = ThemeContext::of(this);
        // The colour is drawn into the icon, so a theme change needs a new one.
        m_countdown->setIcon(AppIcons::icon(AppIcon::toolCountdown, theme.scheme.primary, QColor(),
                                            date_difference_tool_style::glyph));
        m_countdown->setIconSize(QSize(date_difference_tool_style::glyph, date_difference_tool_style::glyph));
    }
}

bool DateDifferenceTool::sideBySide() const
{
    // LeftToRight here means "in one row"; Qt mirrors it by itself in right-to-left layouts.
    return m_buttonRow->direction() == QBoxLayout::LeftToRight;
}

void DateDifferenceTool::placeButtons()
{
    const qreal scale = PlatformAppearance::instance().textScale();
    // At scale 1 the row needs 224 + 8 = 232 pixels; at scale 1.5 it needs 336 + 8 = 344. Anything
    // narrower stacks the buttons.
    const bool wide =
        width() >= date_difference_tool_style::buttonWidth * scale + date_difference_tool_style::gap;
    const auto direction = wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_buttonRow->direction() != direction)
        m_buttonRow->setDirection(direction);
}

void DateDifferenceTool::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeButtons();
}

QString DateDifferenceTool::countText() const
{
    return m_count ? m_count->text() : QString();
}

void DateDifferenceTool::refresh()
{
    if (!m_controller)
        return;
    // Comes before the early return for cards, so they wait for midnight as well.
    watchForTheNextDay();
    const Instant start = m_controller->dates().startDate();
    const Instant end = m_controller->dates().endDate();
    // Escaped because a button would read an ampersand in its text as a shortcut marker.
    m_startButton->setText(
        escapeMnemonic(l10n().toolStartDate() + QLatin1Char('\n') + toolparts::compactDate(dayOf(start))));
    m_endButton->setText(
        escapeMnemonic(l10n().toolEndDate() + QLatin1Char('\n') + toolparts::compactDate(dayOf(end))));
    if (!m_expanded)
        return;
    const QString count =
        toolparts::groupedInteger(calendarDaysBetween(start, end)) + QLatin1Char(' ') + l10n().toolDays();
    m_count->setText(count);
    m_result->setText(count);
    const std::optional<Instant> midnight = localMidnight(dayOf(end));
    // Strictly before: an end date of 10 May offers the countdown until 9 May ends, and from 00:00
    // on the 10th the button is hidden.
    const bool future = midnight && ClockServices::current().clock->now() < *midnight;
    m_countdown->setVisible(m_inputs && m_inputs->openTool && future);
}

void DateDifferenceTool::watchForTheNextDay()
{
    const ClockServices& services = ClockServices::current();
    const Instant now = services.clock->now();
    const std::optional<Instant> next = localMidnight(now.toLocal().toDateTime().date().addDays(1));
    if (!next)
        return;
    // For example, 1500 microseconds become 2 ms, while exactly 1000 stay 1 ms.
    const qint64 micros = next->microsecondsSince(now);
    // Rounded up, so the refresh never runs before the day has turned.
    const std::chrono::milliseconds delay((micros + 999) / 1000);
    // The handle is kept in a member, so each refresh replaces the previous one. The guarded
    // pointer covers a callback that arrives after the view is gone.
    m_nextDay = services.timers->startSingleShot(delay, [self = QPointer<DateDifferenceTool>(this)] {
        if (self)
            self->refresh();
    });
}

QCoro::Task<> DateDifferenceTool::choose(bool start)
{
    if (!m_controller)
        co_return;
    // The view may be destroyed while the picker is open, so after the co_await members are
    // reached only through this pointer, once it has been checked.
    QPointer<DateDifferenceTool> self(this);
    const QDate initial = dayOf(start ? m_controller->dates().startDate() : m_controller->dates().endDate());
    // Starting the end picker at the start date keeps the range from running backwards.
    const QDate first =
        start ? date_difference_tool_style::firstDay : dayOf(m_controller->dates().startDate());
    auto pickDateTask = pickDate(this, initial, first, date_difference_tool_style::lastDay);
    const std::optional<QDate> picked = co_await pickDateTask;
    // Empty when the picker closed without a date; the stored dates then stay as they were.
    if (!picked || !self || !self->m_controller)
        co_return;
    const std::optional<Instant> day = localMidnight(*picked);
    if (!day)
        co_return;
    DashboardController& c = *self->m_controller;
    // With an end of 15 May, picking 20 May as start moves the end to 20 May; an end of 25 May is
    // kept as stored. Days are compared, not instants, so the time of day has no say.
    if (start) {
        // The end moves along only when it would otherwise lie before the new start.
        const Instant end = dayOf(c.dates().endDate()) < *picked ? *day : c.dates().endDate();
        c.dates().setDates(*day, end);
    } else {
        c.dates().setDates(c.dates().startDate(), *day);
    }
}

void DateDifferenceTool::useInCountdown()
{
    if (!m_controller || !m_inputs || !m_inputs->openTool)
        return;
    // The same instant refresh() tests, so the countdown runs to the start of the end date, not to
    // its close.
    const std::optional<Instant> midnight = localMidnight(dayOf(m_controller->dates().endDate()));
    if (!midnight)
        return;
    // Set before the tool opens, so the target is already in place when the countdown appears.
    m_controller->countdown().prepareCountdownTo(*midnight);
    m_inputs->openTool(this, DashboardTool::countdown);
}

} // namespace velk
