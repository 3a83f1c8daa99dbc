/*
 * Shows a countdown with its chooser, start or pause button and reset button, as a card or as a
 * full page. The timer's state lives in the controller's countdown: the handlers only change it
 * there, and refresh() copies it back into the widgets on every clock tick, controller change,
 * language or theme change and change of platform appearance. The chooser's entries run parallel
 * to m_values, which gives each position its meaning: a preset in minutes, the target date or a
 * custom duration. Picking the custom entry starts a coroutine that waits for the duration dialog.
 */
#include "features/toolbox/presentation/tools/countdown_tool.h"

#include "core/design/app_button_styles.h"
#include "core/design/app_icons.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/eliding_combo_box.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/safe_text.h"
#include "features/toolbox/application/clock/clock_services.h"
#include "features/toolbox/application/countdown_state.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/presentation/clock/visible_clock.h"
#include "features/toolbox/presentation/shared/tool_readout.h"
#include "features/toolbox/presentation/shared/tool_view_parts.h"
#include "features/toolbox/presentation/tools/countdown_duration_picker.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace velk {

namespace countdown_tool_style {
constexpr int gap = 8;
constexpr int cardDescriptionLines = 6;
constexpr int choiceWidth = 168;
constexpr int officeChoiceWidth = 144;
constexpr int touchSize = 48;
constexpr int resetIcon = 24;
constexpr int officeResetIcon = 18;
constexpr int startIcon = 18;
// The readout and the actions share a side-by-side row at a stretch of 3 to 2.
constexpr int displayShare = 3;
constexpr int actionsShare = 2;
constexpr auto tick = std::chrono::seconds(1);
constexpr int choiceMinimumCharacters = 6;
} // namespace countdown_tool_style

namespace {

// These numbers stand in the same list as targetEntry and customEntry, so a preset must never
// equal either of them.
constexpr std::array<int, 5> presetMinutes{1, 3, 5, 10, 25};

// Looks up the current clock at each call instead of keeping one.
Instant currentTime()
{
    return ClockServices::current().clock->nowLocal();
}

} // namespace

// Shows hours only when there are any: 65 seconds give "01:05" and 3600 give "1:00:00". Negative
// time, after the end has passed, is shown as zero.
QString countdownText(std::chrono::microseconds left)
{
    if (left < std::chrono::microseconds::zero())
        left = std::chrono::microseconds::zero();
    const qint64 ms = left.count() / 1000;
    // Rounds up to whole seconds, so zero appears at the end and not a second early: 1500 ms show
    // as 2 seconds and 1 ms as 1. Hours come from the rounded value too, so 3599001 ms already
    // read "1:00:00". Less than a whole millisecond has been cut to zero above.
    const qint64 s = (ms + 999) / 1000;
    const qint64 h = s / 3600;
    const qint64 m = (s / 60) % 60;
    const qint64 sec = s % 60;
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (h > 0)
        return QString::number(h) + QLatin1Char(':') + two(m) + QLatin1Char(':') + two(sec);
    return two(m) + QLatin1Char(':') + two(sec);
}

QString countdownPresetLabel(int minutes, const QString& word, Qt::LayoutDirection window)
{
    return numberBeforeWord(QString::number(minutes), word, window);
}

// Hands the building of the content to VisibleClock as a function that sets the widget members.
// The connections after it use m_choices, m_start and m_reset, so that function must have run by
// the time the VisibleClock constructor returns. The office style applies only to that profile's
// card, not to its full page.
CountdownTool::CountdownTool(DashboardController* controller, DashboardProfile profile, bool expanded,
                             bool sideBySide, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_expanded(expanded), m_sideBySide(sideBySide),
      m_officeStyle(profile == DashboardProfile::officeAdministration && !expanded)
{
    setObjectName(QStringLiteral("countdown"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);

    m_clock = new VisibleClock(
        [this](QWidget* parent, VisibleClockTicker* ticker) {
            auto* content = new QWidget(parent);
            auto* column = new QVBoxLayout(content);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(countdown_tool_style::gap);

            m_description = new ElidedLabel(content);
            m_description->setObjectName(QStringLiteral("countdown.description"));
            m_description->setMaxLines(m_expanded ? 0 : countdown_tool_style::cardDescriptionLines);
            column->addWidget(m_description);

            auto* display = new QWidget(content);
            display->setObjectName(QStringLiteral("countdown.display"));
            auto* displayColumn = new QVBoxLayout(display);
            displayColumn->setContentsMargins(0, 0, 0, 0);
            displayColumn->setSpacing(0);
            std::optional<TextStyle> readoutStyle;
            if (m_officeStyle) {
                // Between the medium and large display sizes on the office mode's lead card.
                const AppTheme& theme = ThemeContext::of(parent);
                TextStyle between = theme.text.displayMedium;
                // The midpoint of the two sizes: 45 and 57 would give 51.
                between.size = (theme.text.displayMedium.size + theme.text.displayLarge.size) / 2;
                readoutStyle = between;
            }
            // Left to right in every language, so the hours, minutes and seconds keep their order.
            m_remaining = new ToolReadout(QString(), true, readoutStyle, Qt::LeftToRight, display);
            m_remaining->setObjectName(QStringLiteral("countdown.remaining"));
            m_finished = toolparts::label(display, QStringLiteral("countdown.finished"));
            m_finished->hide();
            displayColumn->addWidget(m_remaining);
            displayColumn->addWidget(m_finished);

            m_choices = new ElidingComboBox(content);
            m_choices->setObjectName(QStringLiteral("countdown.choices"));
            // The longest entry must not set the least width: beside the readout on a narrow
            // card the chooser would run past the card's edge.
            m_choices->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            m_choices->setMinimumContentsLength(countdown_tool_style::choiceMinimumCharacters);
            m_start = new QPushButton(content);
            m_start->setObjectName(QStringLiteral("countdown.start"));
            AppButtonStyles::setKind(m_start, ButtonKind::tonal);
            m_reset = new QToolButton(content);
            m_reset->setObjectName(QStringLiteral("countdown.reset"));
            m_reset->setFixedSize(countdown_tool_style::touchSize, countdown_tool_style::touchSize);

            // Only the stacked arrangement sets m_actions, the row whose width refresh() uses and
            // whose resizes eventFilter() watches. Side by side, the chooser's width is left to
            // the layout.
            if (m_sideBySide) {
                auto* row = new QHBoxLayout;
                row->setSpacing(countdown_tool_style::gap);
                row->addWidget(display, countdown_tool_style::displayShare);
                auto* actions = new QWidget(content);
                actions->setObjectName(QStringLiteral("countdown.actions"));
                auto* actionColumn = new QVBoxLayout(actions);
                actionColumn->setContentsMargins(0, 0, 0, 0);
                actionColumn->setSpacing(countdown_tool_style::gap);
                actionColumn->addWidget(m_choices);
                auto* buttons = new QHBoxLayout;
                buttons->setSpacing(countdown_tool_style::gap);
                buttons->addWidget(m_start);
                buttons->addWidget(m_reset);
                buttons->addStretch(1);
                actionColumn->addLayout(buttons);
                row->addWidget(actions, countdown_tool_style::actionsShare);
                column->addLayout(row);
                // A fixed square has no room for a word, so refresh() gives this form an icon only
                // and moves the label into the tooltip.
                m_start->setFixedSize(countdown_tool_style::touchSize, countdown_tool_style::touchSize);
            } else {
                column->addWidget(display);
                // The list takes the row's width when it shows a target date, so it stands on a
                // line of its own; otherwise it flows with the buttons.
                auto* actions = new QWidget(content);
                m_actions = actions;
                actions->installEventFilter(this);
                auto* flow = new FlowLayout(actions, countdown_tool_style::gap, countdown_tool_style::gap);
                flow->addWidget(m_choices);
                flow->addWidget(m_start);
                flow->addWidget(m_reset);
                column->addWidget(actions);
            }
            connect(ticker, &VisibleClockTicker::nowChanged, this, &CountdownTool::refresh);
            return content;
        },
        countdown_tool_style::tick, false, std::nullopt, this);
    root->addWidget(m_clock);

    // activated fires only for a choice by the user. refresh() sets the index from code, and with
    // currentIndexChanged that would come back into choose() and set the timer again.
    connect(m_choices, &QComboBox::activated, this, &CountdownTool::choose);
    connect(m_start, &QPushButton::clicked, this, [this] {
        if (m_controller)
            m_controller->countdown().toggleTimer();
    });
    connect(m_reset, &QToolButton::clicked, this, [this] {
        if (m_controller)
            m_controller->countdown().resetTimer();
    });
    if (controller)
        connect(controller, &DashboardController::changed, this, &CountdownTool::refresh);
    // The platform's text scale goes into the chooser's width, so a change there needs a refresh
    // as well.
    connect(&PlatformAppearance::instance(), &PlatformAppearance::changed, this, &CountdownTool::refresh);
    bindRetranslate(this, [this] {
        m_finished->setText(l10n().toolCountdownFinished());
        m_reset->setToolTip(plainToolTip(l10n().toolReset()));
        m_reset->setAccessibleName(l10n().toolReset());
        m_values.clear(); // the entries' labels are made again
        refresh();
    });
    onThemeChanged(this, [this] { restyle(); });
}

// Ends in refresh() because the start button's icon is drawn there, in the theme's colours.
void CountdownTool::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    m_description->setTextStyle(theme.text.titleSmall);
    toolparts::setLabelStyle(m_finished, theme.text.titleMedium, theme.scheme.onSurface);
    const int resetSize =
        m_officeStyle ? countdown_tool_style::officeResetIcon : countdown_tool_style::resetIcon;
    m_reset->setIconSize(QSize(resetSize, resetSize));
    m_reset->setIcon(AppIcons::icon(AppIcon::refresh, theme.scheme.onSurfaceVariant, QColor(), resetSize));
    m_running = !m_running; // forces the start button's icon to be drawn again
    refresh();
}

// With a target date the chooser is as wide as its row, so its width has to be worked out again
// when the row changes size. The event is only observed and goes on to the base class.
bool CountdownTool::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_actions && event->type() == QEvent::Resize && m_controller &&
        m_controller->countdown().countdownTarget())
        refresh();
    return QWidget::eventFilter(watched, event);
}

QList<int> CountdownTool::choiceValues() const
{
    return m_values;
}

// An index of -1, or one beyond m_values, is reported as the custom entry.
int CountdownTool::selectedChoice() const
{
    const int index = m_choices->currentIndex();
    return index >= 0 && index < m_values.size() ? m_values.at(index) : customEntry;
}

QString CountdownTool::remainingText() const
{
    return m_remaining->text();
}

bool CountdownTool::showsFinished() const
{
    return !m_finished->isHidden();
}

// Takes one reading of the clock and derives the rest from it, so readout, buttons and finished
// line agree with each other. It runs every second while the clock ticks, so the costly parts, the
// entry list and the start icon, are rebuilt only when something in them differs.
void CountdownTool::refresh()
{
    if (!m_controller)
        return;
    const DashboardController& c = *m_controller;
    const Instant now = currentTime();
    const auto left = c.countdown().timeRemaining(now);
    // An end time alone is not enough: once it is reached nothing is left, the timer no longer
    // counts as running and the finished line shows instead. The two conditions can't both hold.
    const bool running = c.countdown().timerEndsAt() && left >= std::chrono::microseconds(1);

    // Passed on at each refresh, because an end time may have been set, moved or removed since the
    // last one.
    m_clock->configure(countdown_tool_style::tick, c.countdown().timerEndsAt().has_value(),
                       c.countdown().timerEndsAt());

    const QString description = c.countdown().timerDescription().value_or(QString());
    m_description->setText(description);
    m_description->setVisible(!description.isEmpty());
    m_remaining->setText(countdownText(left));
    m_finished->setVisible(c.countdown().timerEndsAt() && left <= std::chrono::microseconds::zero());

    // The choice list: the target date first when there is one, the presets, then custom.
    QList<int> values;
    QStringList labels;
    if (c.countdown().countdownTarget()) {
        values.append(targetEntry);
        labels.append(toolparts::compactDate(c.countdown().countdownTarget()->toLocal().toDateTime().date()));
    }
    for (int minutes : presetMinutes) {
        values.append(minutes);
        labels.append(countdownPresetLabel(minutes, l10n().toolTimerMinutes(), layoutDirection()));
    }
    values.append(customEntry);
    labels.append(l10n().toolCustomDuration());
    QStringList shown;
    for (int i = 0; i < m_choices->count(); ++i)
        shown.append(m_choices->itemText(i));
    // Rebuilding on every tick would throw the entries away, even while the user has the list
    // open. m_values must change together with the entries, since choose() and selectedChoice()
    // look up the chooser's index in it.
    if (values != m_values || labels != shown) {
        m_values = values;
        m_choices->clear();
        m_choices->addItems(labels);
    }
    // A target date wins over any preset. Otherwise the duration must match a preset exactly: 5
    // minutes selects that preset at index 2, while 7 minutes stays with the custom entry.
    int selected = customEntry;
    if (c.countdown().countdownTarget()) {
        selected = targetEntry;
    } else {
        for (int minutes : presetMinutes)
            if (c.countdown().timerDuration() == std::chrono::minutes(minutes))
                selected = minutes;
    }
    m_choices->setCurrentIndex(int(m_values.indexOf(selected)));
    // The duration can't be changed from the list while time is running; pausing or resetting
    // comes first.
    m_choices->setEnabled(!running);
    const qreal scale = PlatformAppearance::instance().textScale();
    if (!m_sideBySide) {
        // At a text scale of 1.5 the width of 168 becomes 252. With a target date the chooser
        // takes the whole row if that is wider: 300 in a row of 300, but still 252 in a row of
        // 200.
        const int narrow = qRound(
            (m_officeStyle ? countdown_tool_style::officeChoiceWidth : countdown_tool_style::choiceWidth) *
            scale);
        m_choices->setFixedWidth(
            c.countdown().countdownTarget() && m_actions ? qMax(narrow, m_actions->width()) : narrow);
    }

    const QString startLabel = running ? l10n().toolPause() : l10n().toolStart();
    // The accessible name doubles as a record of the last label, so a change of language updates
    // the button even when the running state is the same.
    if (running != m_running || m_start->accessibleName() != startLabel) {
        m_running = running;
        const AppTheme& theme = ThemeContext::of(this);
        QColor disabled = theme.scheme.onSurface;
        disabled.setAlphaF(0.38);
        m_start->setIcon(toolparts::glyphIcon(running ? toolparts::Glyph::pause : toolparts::Glyph::play,
                                              theme.scheme.onSecondaryContainer, disabled,
                                              countdown_tool_style::startIcon));
        m_start->setIconSize(QSize(countdown_tool_style::startIcon, countdown_tool_style::startIcon));
        m_start->setAccessibleName(startLabel);
        if (m_sideBySide) {
            m_start->setText(QString());
            m_start->setToolTip(plainToolTip(startLabel));
        } else {
            // Here the label is visible text, in which a bare ampersand would be taken for a
            // shortcut mark.
            m_start->setText(escapeMnemonic(startLabel));
        }
    }
    // Start is blocked only for a target date that has been reached, when there is nothing left to
    // count. A plain duration that has run out leaves the button enabled.
    m_start->setEnabled(
        !(c.countdown().countdownTarget() && left <= std::chrono::microseconds::zero() && !running));
}

// Turns the picked position into an action and always ends in refresh(), so the chooser goes back
// to what the timer really holds. Picking the target date changes nothing, as that entry only
// stands for the state already set.
void CountdownTool::choose(int index)
{
    if (!m_controller || index < 0 || index >= m_values.size()) {
        refresh();
        return;
    }
    const int value = m_values.at(index);
    // Keys on the closed list step through it: the dialog opens only when the entry is picked
    // from the open list.
    if (value == customEntry && m_choices->steppingWhileClosed()) {
        refresh();
        return;
    }
    if (value == customEntry) {
        // The coroutine returns here as soon as it waits for the dialog, so the refresh() below
        // runs while the dialog is open. The chooser then shows the actual duration again, and a
        // cancelled dialog needs no undoing.
        chooseCustom();
    } else if (value != targetEntry) {
        m_controller->countdown().setTimer(std::chrono::minutes(value));
    }
    refresh();
}

// The dialog starts from zero, with both fields empty, and not from the timer's present duration.
QCoro::Task<> CountdownTool::chooseCustom()
{
    // The tool can be destroyed while the dialog is open, for instance when its page closes. After
    // the wait, members may be reached only through this pointer, once it has been tested.
    QPointer<CountdownTool> self(this);
    const std::chrono::microseconds initial{0};
    auto pickCountdownDurationTask = pickCountdownDuration(this, initial);
    const std::optional<std::chrono::microseconds> chosen = co_await pickCountdownDurationTask;
    // Covers three endings alike: the tool is gone, the user chose nothing, or the controller is
    // gone. The timer is left as it was.
    if (!self || !chosen || !self->m_controller)
        co_return;
    self->m_controller->countdown().setTimer(*chosen);
}

} // namespace velk
