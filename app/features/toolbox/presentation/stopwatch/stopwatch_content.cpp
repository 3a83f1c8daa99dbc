/*
 * Shows and drives a stopwatch whose state lives in the DashboardController: a ticking readout,
 * lap tiles with notes, a history card and a full-page display with large digits. Buttons call the
 * controller's stopwatch, and its changed signal leads back to refresh, which reads the state
 * again. Tiles are keyed by the lap's shared note object, so they survive refreshes and the move
 * between page and history card. Adding laps to the quick note is a coroutine that may outlive its
 * view; it relies on guarded pointers and a process-wide set of controllers with a save under way.
 */
#include "features/toolbox/presentation/stopwatch/stopwatch_content.h"

#include "core/app_services/page_navigator.h"
#include "core/app_services/transient_message_bar.h"
#include "core/design/app_button_styles.h"
#include "core/design/app_icons.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/localization/qt_translations.h"
#include "core/text/text_measures.h"
#include "core/widgets/app_heading.h"
#include "core/widgets/app_switch.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/safe_text.h"
#include "core/widgets/tool_feedback.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/application/stopwatch_state.h"
#include "features/toolbox/application/text_model.h"
#include "features/toolbox/presentation/clock/visible_clock.h"
#include "features/toolbox/presentation/shared/dashboard_palette.h"
#include "features/toolbox/presentation/shared/tool_view_parts.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

namespace velk {

namespace stopwatch_content_style {
constexpr int gap = 12;
constexpr int tightGap = 4;
constexpr int blockGap = 12;
constexpr int blockRowGap = 8;
constexpr int wideBlocks = 600;
constexpr int cardPadding = 16;
constexpr int cardRadius = 12;
constexpr int buttonIcon = 18;
constexpr int tick = 40;
// Used together with dropping the fraction, so under reduced motion the digits change far less
// often.
constexpr int reducedTick = 1000;
constexpr qreal largeFactor = 2.0;
// The share of the page's width (and, for two lines, of its height) the large digits may take.
constexpr qreal largeShare = 0.8;
constexpr qsizetype noteLimit = 20000;
// Times on screen show two fraction digits; the note text gets all six, down to the microsecond.
constexpr int historyDigits = 2;
constexpr int noteDigits = 6;
} // namespace stopwatch_content_style

namespace {

// The zero-width space: it allows a line break where it stands and shows nothing.
const QChar stopwatchBreak(0x200B);

// The pointers serve as identities and are not dereferenced through this set, so an entry may
// outlast its controller until the save that added it removes it.
QSet<const DashboardController*>& pendingNoteSaves()
{
    // One set for the whole run: a lap save belongs to the controller, whichever screen started it.
    static QSet<const DashboardController*> pending;
    return pending;
}

QLabel* stopwatchTimeLabel(QWidget* parent, const QString& objectName)
{
    QLabel* label = toolparts::label(parent, objectName);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // ASCII digits joined by ":" and "." read left to right in either direction; the label keeps
    // the view's direction so the time stands at the start of its line.
    label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    return label;
}

} // namespace

// ---------------------------------------------------------------- texts

StopwatchTexts StopwatchTexts::forLocale(const LocaleTag& locale)
{
    // Chinese is split by script: Hant gets the traditional texts, and a tag with another script
    // or none gets the simplified ones. Other languages fall through to English. The values are
    // positional, so each list has to follow the order of the struct's fields.
    if (locale.language() == QLatin1String("zh")) {
        if (locale.script() == QLatin1String("Hant"))
            return {QStringLiteral("單圈用時"),       QStringLiteral("重設會清除本次計時的圈速與備註。"),
                    QStringLiteral("單圈備註"),       QStringLiteral("點按計時數字可退出。"),
                    QStringLiteral("大數字顯示模式"), QStringLiteral("圈速歷史"),
                    QStringLiteral("本次總用時"),     QStringLiteral("目前沒有圈速記錄。"),
                    QStringLiteral("清空圈速"),       QStringLiteral("要清空本次的所有圈速和備註嗎？")};
        return {QStringLiteral("单圈用时"),       QStringLiteral("重置将清除本次计时的圈速和备注。"),
                QStringLiteral("圈速备注"),       QStringLiteral("点按计时数字可退出。"),
                QStringLiteral("大数字显示模式"), QStringLiteral("圈速历史"),
                QStringLiteral("本次总用时"),     QStringLiteral("暂无圈速记录。"),
                QStringLiteral("清空圈速"),       QStringLiteral("要清空本次的所有圈速和备注吗？")};
    }
    return {QStringLiteral("Lap time"),
            QStringLiteral("Resetting clears the laps and notes for this session."),
            QStringLiteral("Lap note"),
            QStringLiteral("Select the time display to exit."),
            QStringLiteral("Large digits mode"),
            QStringLiteral("Lap history"),
            QStringLiteral("Total elapsed time"),
            QStringLiteral("No laps recorded."),
            QStringLiteral("Clear laps"),
            QStringLiteral("Clear all laps and notes for this session?")};
}

// Looked up again at each call, so a retranslate after a language change gets the new texts.
StopwatchTexts StopwatchTexts::current()
{
    return forLocale(Localization::instance().locale());
}

// Writes hours, minutes and seconds and cuts the fraction instead of rounding it. 3,725,678,900
// microseconds with two digits are 3725 seconds and a rest of 678900, which gives "01:02:05.67". A
// negative time counts as zero, and hours do not wrap: 100 hours read "100:00:00".
QString duration(std::chrono::microseconds elapsed, int fractionDigits)
{
    const qint64 micros = qMax<qint64>(0, elapsed.count());
    const qint64 seconds = micros / 1'000'000;
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    QString text = two(seconds / 3600) + QLatin1Char(':') + two(seconds / 60 % 60) + QLatin1Char(':') +
                   two(seconds % 60);
    if (fractionDigits > 0) {
        // Padded to six places before the cut: 5,000 microseconds are "005000" and show as "00".
        // Without the padding they would show as "50".
        const QString fraction = QStringLiteral("%1").arg(micros % 1'000'000, 6, 10, QLatin1Char('0'));
        text += QLatin1Char('.') + fraction.left(qMin(fractionDigits, 6));
    }
    return text;
}

QString stopwatchNoteBlock(const QList<StopwatchLap>& newestFirst)
{
    namespace stopwatch_content_style = stopwatch_content_style;
    const AppLocalizations texts = l10n();
    QStringList lines{texts.stopwatchTool()};
    const qsizetype count = newestFirst.size();
    // The list has the newest lap first, so it is walked backwards to write the oldest on top.
    // With three laps, index 2 becomes lap 1 and index 0 becomes lap 3.
    for (qsizetype i = count - 1; i >= 0; --i) {
        const StopwatchLap& lap = newestFirst.at(i);
        lines.append(texts.toolLap() + QLatin1Char(' ') + QString::number(count - i) + QStringLiteral("  ") +
                     duration(lap.split(), stopwatch_content_style::noteDigits) + QStringLiteral("  ") +
                     texts.toolLapTotal() + QStringLiteral("  ") +
                     duration(lap.total(), stopwatch_content_style::noteDigits));
    }
    return lines.join(QLatin1Char('\n'));
}

// ---------------------------------------------------------------- readout

StopwatchReadout::StopwatchReadout(DashboardController* controller, bool large, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_large(large)
{
    setObjectName(QStringLiteral("stopwatch.readout"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The builder function sets m_label, which align, refresh and restyle use without a check, so
    // the clock has to be created before any of them runs.
    m_clock = new VisibleClock(
        [this](QWidget* parent, VisibleClockTicker* ticker) {
            m_label = new QLabel(parent);
            m_label->setObjectName(QStringLiteral("stopwatch.elapsed"));
            m_label->setTextFormat(Qt::PlainText);
            // Digits read left to right in every language.
            m_label->setLayoutDirection(Qt::LeftToRight);
            m_label->setWordWrap(m_large);
            m_label->setAlignment(Qt::AlignCenter);
            // A QLabel has no clicked signal; the filter turns mouse releases on it into this
            // widget's own.
            m_label->installEventFilter(this);
            connect(ticker, &VisibleClockTicker::nowChanged, this, &StopwatchReadout::refresh);
            return m_label;
        },
        VisibleClockTicker::Interval(stopwatch_content_style::tick), false, std::nullopt, this);
    column->addWidget(m_clock);
    if (controller)
        connect(controller, &DashboardController::changed, this, &StopwatchReadout::refresh);
    // A change of the reduced-motion setting alters both the pace and the number of digits, so the
    // text is built again.
    connect(&PlatformAppearance::instance(), &PlatformAppearance::changed, this, &StopwatchReadout::refresh);
    onThemeChanged(this, [this] { restyle(); });
    align();
    if (m_large) {
        m_label->setCursor(Qt::PointingHandCursor);
        bindRetranslate(this, [this] { m_label->setToolTip(plainToolTip(toolkitTexts::close())); });
    }
    refresh();
}

QString StopwatchReadout::text() const
{
    return m_text;
}

void StopwatchReadout::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The alignment is a physical side derived from the direction, so it does not follow a change
    // by itself.
    if (event->type() == QEvent::LayoutDirectionChange)
        align();
}

void StopwatchReadout::align()
{
    // The digits run left to right, so the start of the line is told by this view's direction.
    if (m_large) {
        m_label->setAlignment(Qt::AlignCenter);
        return;
    }
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // AlignAbsolute keeps Qt from swapping left and right by the label's own direction, which is
    // fixed to left to right.
    m_label->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft));
}

// Runs on ticks, controller changes and appearance changes. It first hands the clock its pace and
// running state, then rebuilds the reading. That order lets a start, a pause or a new motion
// setting reach the clock even when the text comes out the same and the method returns early.
void StopwatchReadout::refresh()
{
    const bool reduced = PlatformAppearance::instance().reducedMotion();
    const bool running = m_controller && m_controller->stopwatch().stopwatchRunning();
    m_clock->configure(VisibleClockTicker::Interval(reduced ? stopwatch_content_style::reducedTick
                                                            : stopwatch_content_style::tick),
                       running, std::nullopt);
    const auto elapsed =
        m_controller ? m_controller->stopwatch().stopwatchElapsed() : std::chrono::microseconds(0);
    const QString text = duration(elapsed, reduced ? 0 : stopwatch_content_style::historyDigits);
    if (text == m_text)
        return;
    // The plain reading is kept for text(), the comparison above and the accessible name; the
    // break characters go just into the copy that is displayed.
    m_text = text;
    QString shown = text;
    if (m_large) {
        // Break opportunities after each separator, so the large digits can wrap on a narrow window.
        shown.replace(QLatin1Char(':'), QStringLiteral(":") + stopwatchBreak);
        shown.replace(QLatin1Char('.'), QStringLiteral(".") + stopwatchBreak);
    }
    m_label->setText(shown);
    m_label->setAccessibleName(text);
}

void StopwatchReadout::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    TextStyle style = theme.text.displaySmall;
    // Digits of equal width keep the reading from shifting sideways as it counts.
    style.tabularFigures = true;
    if (m_large) {
        style.size *= stopwatch_content_style::largeFactor;
        // The room is invalid until fitLargeDigits has been called; until then the doubled size is
        // used as it is.
        if (m_largeRoom.isValid()) {
            // As large as the longest reading fits on one line across the room, never smaller
            // than the standard large size.
            QFont probe = style.font();
            const QString widest = QStringLiteral("00:00:00.00");
            const qreal wide = QFontMetricsF(probe).horizontalAdvance(widest);
            if (wide > 0) {
                // If size 72 makes the reading 400 wide, a room of 1000 by 600 gives 144 by width
                // and 240 by height, so 144 is used. A room of 300 by 600 gives 43.2 by width; the
                // size stays at 72 and the reading wraps. Halving the height leaves space for two
                // lines.
                const qreal byWidth =
                    style.size * m_largeRoom.width() * stopwatch_content_style::largeShare / wide;
                const qreal byHeight = m_largeRoom.height() * stopwatch_content_style::largeShare / 2.0;
                style.size = std::max(style.size, std::min(byWidth, byHeight));
            }
        }
        toolparts::setLabelStyle(m_label, style, theme.scheme.primary);
    } else {
        toolparts::setLabelStyle(m_label, style, theme.scheme.onSurface);
    }
}

void StopwatchReadout::fitLargeDigits(QSize room)
{
    // The room is the size of the whole display, not of this widget, so larger digits do not feed
    // back into it. An unchanged room needs no new font.
    if (!m_large || room == m_largeRoom)
        return;
    m_largeRoom = room;
    restyle();
}

bool StopwatchReadout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_label && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A press dragged off the label and released outside does not count as a click.
        if (mouse->button() == Qt::LeftButton && m_label->rect().contains(mouse->position().toPoint()))
            emit clicked();
    }
    // The event is passed on, so the label still handles the release itself.
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- lap note

StopwatchLapNote::StopwatchLapNote(const StopwatchLap& lap, const QString& label, QWidget* parent)
    : QWidget(parent), m_note(lap.sharedNote())
{
    setObjectName(QStringLiteral("stopwatch.lapNote"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(stopwatch_content_style::tightGap);
    m_caption = toolparts::label(this);
    m_input = new QLineEdit(this);
    m_input->setObjectName(QStringLiteral("stopwatch.lapNote.field"));
    // Set before the connections below exist, so filling the field does not write to the note.
    m_input->setText(m_note->text());
    m_caption->setBuddy(m_input);
    column->addWidget(m_caption);
    column->addWidget(m_input);
    setLabel(label);

    LapNote* note = m_note.get();
    // textEdited reports what the user types, while setText does not emit it. Text arriving from
    // the note is therefore not sent back to it.
    connect(m_input, &QLineEdit::textEdited, note, [note](const QString& text) { note->setText(text); });
    // Context is this field: the connection ends with it, and the note it touches is the one it holds.
    connect(note, &LapNote::changed, this, [this](const QString& text) {
        // While the user types, the note's answer carries the text already in the field. Setting
        // it again would move the cursor to the end.
        if (m_input->text() != text)
            m_input->setText(text);
    });
    // The keyboard's "done": leave the field.
    connect(m_input, &QLineEdit::returnPressed, m_input, [this] { m_input->clearFocus(); });
    onThemeChanged(this, [this] {
        const AppTheme& theme = ThemeContext::of(this);
        toolparts::setLabelStyle(m_caption, theme.text.bodySmall, theme.scheme.onSurfaceVariant);
    });
}

// Called again on each retranslate of the tile; the accessible name is kept equal to the visible
// caption.
void StopwatchLapNote::setLabel(const QString& label)
{
    m_caption->setText(label);
    m_input->setAccessibleName(label);
}

// ---------------------------------------------------------------- lap tile

StopwatchLapTile::StopwatchLapTile(const StopwatchLap& lap, QWidget* parent) : QFrame(parent), m_lap(lap)
{
    namespace stopwatch_content_style = stopwatch_content_style;
    setObjectName(QStringLiteral("stopwatch.lap"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(stopwatch_content_style::tightGap);
    m_title = toolparts::label(this, QStringLiteral("stopwatch.lap.title"));
    column->addWidget(m_title);

    m_details = new QWidget(this);
    auto* details = new QVBoxLayout(m_details);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(stopwatch_content_style::tightGap);
    auto* splitRow = new QHBoxLayout;
    splitRow->setSpacing(stopwatch_content_style::blockRowGap);
    m_lapTimeLabel = toolparts::label(m_details);
    m_split = stopwatchTimeLabel(m_details, QStringLiteral("stopwatch.lap.split"));
    // Holds digits alone, so it is written once here. The total line has a translated word in it
    // and is rebuilt in retranslate.
    m_split->setText(duration(lap.split(), stopwatch_content_style::historyDigits));
    splitRow->addWidget(m_lapTimeLabel);
    splitRow->addWidget(m_split);
    splitRow->addStretch(1);
    details->addLayout(splitRow);
    m_total = toolparts::label(m_details, QStringLiteral("stopwatch.lap.total"));
    details->addWidget(m_total);
    m_mark = toolparts::label(m_details, QStringLiteral("stopwatch.lap.mark"));
    details->addWidget(m_mark);
    // Beside a taller note field, a lap without a mark keeps its lines together at the top
    // instead of spreading them over the height.
    details->addStretch(1);

    // Created without a label; retranslate fills it in through setLabel.
    m_note = new StopwatchLapNote(lap, QString(), this);
    m_blocks = new QBoxLayout(QBoxLayout::TopToBottom);
    m_blocks->setSpacing(stopwatch_content_style::blockRowGap);
    // Equal stretch gives the times and the note the same share of the width when they stand side
    // by side.
    m_blocks->addWidget(m_details, 1);
    m_blocks->addWidget(m_note, 1);
    column->addLayout(m_blocks);

    bindRetranslate(this, [this] { retranslate(); });
    onThemeChanged(this, [this] { restyle(); });
    // The width limit grows with the text scale, so the arrangement is checked again even when the
    // tile keeps its size.
    connect(&PlatformAppearance::instance(), &PlatformAppearance::changed, this, &StopwatchLapTile::arrange);
}

// StopwatchContent calls this for its tiles on each refresh, because a new lap can take the
// fastest or slowest mark from an older one. An empty mark hides its line, so it takes no room.
void StopwatchLapTile::setPlace(int number, const QString& mark)
{
    m_number = number;
    m_mark->setText(mark);
    m_mark->setVisible(!mark.isEmpty());
    retranslate();
}

QString StopwatchLapTile::title() const
{
    return m_title->text();
}
QString StopwatchLapTile::splitText() const
{
    return m_split->text();
}
QString StopwatchLapTile::totalLine() const
{
    return m_total->text();
}
QString StopwatchLapTile::mark() const
{
    // isVisible also depends on the parents, so a tile inside a hidden list reports an empty mark.
    return m_mark->isVisible() ? m_mark->text() : QString();
}

// Also run by setPlace, since the title joins a translated word with the number.
void StopwatchLapTile::retranslate()
{
    const StopwatchTexts texts = StopwatchTexts::current();
    m_title->setText(l10n().toolLap() + QLatin1Char(' ') + QString::number(m_number));
    m_lapTimeLabel->setText(texts.lapTime);
    m_total->setText(l10n().toolLapTotal() + QStringLiteral("  ") +
                     duration(m_lap.total(), stopwatch_content_style::historyDigits));
    m_note->setLabel(texts.lapNote);
}

void StopwatchLapTile::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    toolparts::setLabelStyle(m_title, theme.text.titleSmall, theme.scheme.onSurface);
    toolparts::setLabelStyle(m_lapTimeLabel, theme.text.bodyMedium, theme.scheme.onSurfaceVariant);
    toolparts::setLabelStyle(m_split, theme.text.bodyLarge, theme.scheme.onSurface);
    toolparts::setLabelStyle(m_total, theme.text.bodyMedium, theme.scheme.onSurfaceVariant);
    toolparts::setLabelStyle(m_mark, theme.text.labelLarge, theme.scheme.primary);
}

void StopwatchLapTile::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    arrange();
}

void StopwatchLapTile::arrange()
{
    // At text scale 1.0 the limit is 600 pixels, at 1.5 it is 900, so larger text stacks the
    // blocks sooner.
    const bool wide =
        width() >= stopwatch_content_style::wideBlocks * PlatformAppearance::instance().textScale();
    // Resizes come in quick succession; the layout is touched just when the limit is crossed.
    if (wide == m_sideBySide)
        return;
    m_sideBySide = wide;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    m_blocks->setDirection(wide ? (rtl ? QBoxLayout::RightToLeft : QBoxLayout::LeftToRight)
                                : QBoxLayout::TopToBottom);
    m_blocks->setSpacing(wide ? stopwatch_content_style::blockGap : stopwatch_content_style::blockRowGap);
}

// ---------------------------------------------------------------- history

StopwatchHistory::StopwatchHistory(DashboardController* controller, QWidget* parent)
    : QFrame(parent), m_controller(controller)
{
    namespace stopwatch_content_style = stopwatch_content_style;
    setObjectName(QStringLiteral("stopwatch.history"));
    setProperty("appCard", "outlined");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(stopwatch_content_style::cardPadding, stopwatch_content_style::cardPadding,
                               stopwatch_content_style::cardPadding, stopwatch_content_style::cardPadding);
    column->setSpacing(stopwatch_content_style::gap);
    m_heading = new AppHeading(QString(), 2, 0, this);
    column->addWidget(m_heading);
    auto* totalBox = new QVBoxLayout;
    totalBox->setSpacing(stopwatch_content_style::tightGap);
    m_totalLabel = toolparts::label(this);
    m_total = stopwatchTimeLabel(this, QStringLiteral("stopwatch.history.total"));
    totalBox->addWidget(m_totalLabel);
    totalBox->addWidget(m_total);
    column->addLayout(totalBox);
    m_empty = toolparts::label(this, QStringLiteral("stopwatch.history.empty"));
    column->addWidget(m_empty);
    // An empty place for the list of lap tiles. StopwatchContent moves its one list in here when a
    // session has stopped and takes it back afterwards, so the card creates no tiles itself.
    m_slot = new QVBoxLayout;
    m_slot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_slot);
    m_clear = new QPushButton(this);
    m_clear->setObjectName(QStringLiteral("stopwatch.history.clear"));
    AppButtonStyles::setKind(m_clear, ButtonKind::outlined);
    m_clear->setAutoDefault(false);
    column->addWidget(m_clear, 0, Qt::AlignLeading);
    // A QCoro task starts at once and keeps running when the returned object is dropped, so the
    // slot does not need to hold it.
    connect(m_clear, &QPushButton::clicked, this, [this] { clear(); });
    bindRetranslate(this, [this] { retranslate(); });
    onThemeChanged(this, [this] { restyle(); });
    refresh();
}

// The card does not listen to the controller. StopwatchContent passes the count on from its own
// refresh, and that call also brings the total up to date.
void StopwatchHistory::setLapCount(int count)
{
    m_count = count;
    refresh();
}

QString StopwatchHistory::totalText() const
{
    return m_total->text();
}

void StopwatchHistory::refresh()
{
    const auto elapsed =
        m_controller ? m_controller->stopwatch().stopwatchElapsed() : std::chrono::microseconds(0);
    m_total->setText(duration(elapsed, stopwatch_content_style::historyDigits));
    // Digits alone carry no direction of their own: place them at the start by the view's.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The physical side is derived from the direction, which is why changeEvent runs refresh again
    // when the direction changes.
    m_total->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft));
    m_empty->setVisible(m_count == 0);
    m_clear->setEnabled(m_count > 0);
}

void StopwatchHistory::retranslate()
{
    const StopwatchTexts texts = StopwatchTexts::current();
    m_heading->setText(texts.history);
    m_totalLabel->setText(texts.totalElapsed);
    m_empty->setText(texts.noLaps);
    // The button text is escaped so that an ampersand in it is not taken for a shortcut marker.
    m_clear->setText(escapeMnemonic(texts.clearLaps));
}

void StopwatchHistory::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    toolparts::setLabelStyle(m_totalLabel, theme.text.bodyMedium, theme.scheme.onSurfaceVariant);
    toolparts::setLabelStyle(m_total, theme.text.titleLarge, theme.scheme.onSurface);
    toolparts::setLabelStyle(m_empty, theme.text.bodyMedium, theme.scheme.onSurfaceVariant);
}

QCoro::Task<> StopwatchHistory::clear()
{
    // The card can be destroyed while the question is open, and so can the controller; both are
    // tested again after the await.
    QPointer<StopwatchHistory> self(this);
    const StopwatchTexts texts = StopwatchTexts::current();
    auto confirmToolChangeTask = confirmToolChange(this, texts.clearQuestion, texts.clearLaps);
    const bool confirmed = co_await confirmToolChangeTask;
    if (confirmed && self && self->m_controller)
        self->m_controller->stopwatch().clearStopwatchHistory();
}

void StopwatchHistory::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        refresh();
}

// ---------------------------------------------------------------- large display

StopwatchLargeDisplay::StopwatchLargeDisplay(DashboardController* controller, QWidget* parent)
    : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("stopwatch.large"));
    // Needed to receive keys, so that Escape can close the page; showEvent takes the focus.
    setFocusPolicy(Qt::StrongFocus);
    // Paints the page in the window colour set by the theme callback below, so what lies under it
    // does not show through.
    setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The body grows to the viewport, which lets the two stretches centre the digits and the
    // button; a body that is too tall scrolls.
    scroll->setWidgetResizable(true);
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    column->setSpacing(stopwatch_content_style::gap);
    column->addStretch(1);
    m_readout = new StopwatchReadout(controller, true, body);
    column->addWidget(m_readout);
    m_lap = new QPushButton(body);
    m_lap->setObjectName(QStringLiteral("stopwatch.large.lap"));
    AppButtonStyles::setKind(m_lap, ButtonKind::filled);
    m_lap->setAutoDefault(false);
    column->addWidget(m_lap, 0, Qt::AlignHCenter);
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll);
    DashboardPalette::scope(this);

    connect(m_readout, &StopwatchReadout::clicked, this, &StopwatchLargeDisplay::closePage);
    connect(m_lap, &QPushButton::clicked, this, [this] {
        if (m_controller)
            m_controller->stopwatch().addLap();
    });
    if (controller)
        connect(controller, &DashboardController::changed, this, &StopwatchLargeDisplay::refresh);
    bindRetranslate(this, [this] { m_lap->setText(escapeMnemonic(l10n().toolLap())); });
    onThemeChanged(this, [this] {
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, ThemeContext::of(this).pageBackground);
        setPalette(palette);
    });
    refresh();
}

void StopwatchLargeDisplay::refresh()
{
    // Laps can be taken just while the stopwatch runs, as on the normal view.
    m_lap->setEnabled(m_controller && m_controller->stopwatch().stopwatchRunning());
}

void StopwatchLargeDisplay::closePage()
{
    // pop takes the top page. Without the check, a second click or Escape after the page has left
    // the top would close a different page.
    PageNavigator* navigator = PageNavigator::of(this);
    if (navigator && navigator->isOnTop(this))
        navigator->pop();
}

void StopwatchLargeDisplay::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        closePage();
        // The key is used up here; other keys go on to the base class.
        return;
    }
    QWidget::keyPressEvent(event);
}

void StopwatchLargeDisplay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Passes the size of the whole display, which does not depend on the font chosen from it.
    m_readout->fitLargeDigits(size());
}

void StopwatchLargeDisplay::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Without the focus, Escape would not reach this page until the user had clicked into it.
    setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------- content

StopwatchContent::StopwatchContent(DashboardController* controller, bool expanded, TextModel* note,
                                   QWidget* parent)
    : QWidget(parent), m_controller(controller), m_expanded(expanded), m_note(note)
{
    namespace stopwatch_content_style = stopwatch_content_style;
    setObjectName(QStringLiteral("stopwatch"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(stopwatch_content_style::gap);

    // The switch row and, further down, the history card exist just on the expanded page. On the
    // card their pointers stay null, and the other methods test them before use.
    if (expanded) {
        auto* row = new QHBoxLayout;
        row->setSpacing(stopwatch_content_style::gap);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(stopwatch_content_style::tightGap);
        m_largeLabel = toolparts::label(this);
        m_largeHint = toolparts::label(this);
        m_largeHint->setWordWrap(true);
        texts->addWidget(m_largeLabel);
        texts->addWidget(m_largeHint);
        row->addLayout(texts, 1);
        m_largeSwitch = new AppSwitch(this);
        m_largeSwitch->setObjectName(QStringLiteral("stopwatch.largeSwitch"));
        row->addWidget(m_largeSwitch, 0, Qt::AlignVCenter);
        m_column->addLayout(row);
        connect(m_largeSwitch, &AppSwitch::toggled, this, [this](bool on) {
            // refresh sets the switch as well; this flag tells that change from a user's, so it
            // does not open the display.
            if (m_syncingSwitch)
                return;
            if (on) {
                openLargeDisplay();
            } else if (m_largeOpen) {
                // It turns off by itself once the display has closed.
                refresh();
            }
        });
    }

    m_readout = new StopwatchReadout(controller, false, this);
    m_column->addWidget(m_readout);

    auto* buttons = new QWidget(this);
    // Both spacings come to 8: half of 12, plus 2.
    auto* flow =
        new FlowLayout(buttons, stopwatch_content_style::gap / 2 + 2, stopwatch_content_style::gap / 2 + 2);
    flow->setContentsMargins(0, 0, 0, 0);
    m_start = new QPushButton(buttons);
    m_start->setObjectName(QStringLiteral("stopwatch.start"));
    AppButtonStyles::setKind(m_start, ButtonKind::tonal);
    m_lap = new QPushButton(buttons);
    m_lap->setObjectName(QStringLiteral("stopwatch.lap.add"));
    AppButtonStyles::setKind(m_lap, ButtonKind::outlined);
    m_reset = new QPushButton(buttons);
    m_reset->setObjectName(QStringLiteral("stopwatch.reset"));
    AppButtonStyles::setKind(m_reset, ButtonKind::outlined);
    for (QPushButton* button : {m_start, m_lap, m_reset}) {
        button->setAutoDefault(false);
        flow->addWidget(button);
    }
    m_column->addWidget(buttons);

    m_lapList = new QWidget(this);
    m_lapList->setObjectName(QStringLiteral("stopwatch.laps"));
    m_lapLayout = new QVBoxLayout(m_lapList);
    m_lapLayout->setContentsMargins(0, 0, 0, 0);
    m_lapLayout->setSpacing(stopwatch_content_style::gap);
    // Keyed by the address of the lap's note, which the lap shares, so the same lap finds its tile
    // again on the next refresh.
    m_tiles = std::make_unique<KeyedWidgets<const LapNote*, StopwatchLapTile>>(m_lapLayout);
    m_column->addWidget(m_lapList);
    if (expanded) {
        m_history = new StopwatchHistory(controller, this);
        // Hidden at first; refresh shows it once there is a stopped session.
        m_history->hide();
        m_column->addWidget(m_history);
    }

    connect(m_start, &QPushButton::clicked, this, [this] {
        if (m_controller)
            m_controller->stopwatch().toggleStopwatch();
    });
    connect(m_lap, &QPushButton::clicked, this, [this] {
        if (m_controller)
            m_controller->stopwatch().addLap();
    });
    connect(m_reset, &QPushButton::clicked, this, &StopwatchContent::reset);
    if (controller)
        connect(controller, &DashboardController::changed, this, &StopwatchContent::refresh);
    bindRetranslate(this, [this] { retranslate(); });
    onThemeChanged(this, [this] {
        const AppTheme& theme = ThemeContext::of(this);
        if (m_largeLabel) {
            toolparts::setLabelStyle(m_largeLabel, theme.text.bodyLarge, theme.scheme.onSurface);
            toolparts::setLabelStyle(m_largeHint, theme.text.bodySmall, theme.scheme.onSurfaceVariant);
        }
        // The button is created by refresh the first time it is needed, so it may not exist yet.
        if (m_append)
            m_append->setIcon(AppIcons::icon(AppIcon::noteAdd, theme.scheme.primary,
                                             theme.scheme.onSurface.lighter(),
                                             stopwatch_content_style::buttonIcon));
    });
    refresh();
}

// Answers for the controller, not for one view, so a save started by a view that has since been
// closed still counts.
bool StopwatchContent::noteSavePending(const DashboardController* controller)
{
    return pendingNoteSaves().contains(controller);
}

bool StopwatchContent::historyShown() const
{
    // isHidden tells whether the card itself was hidden; isVisible would also be false while the
    // whole page is off screen.
    return m_history && !m_history->isHidden();
}

QList<StopwatchLapTile*> StopwatchContent::lapTiles() const
{
    return m_tiles->widgets();
}

void StopwatchContent::retranslate()
{
    if (m_largeLabel) {
        const StopwatchTexts texts = StopwatchTexts::current();
        m_largeLabel->setText(texts.largeSwitch);
        m_largeHint->setText(texts.largeHint);
        m_largeSwitch->setAccessibleName(texts.largeSwitch);
    }
    m_lap->setText(escapeMnemonic(l10n().toolLap()));
    m_reset->setText(escapeMnemonic(l10n().toolReset()));
    if (m_append)
        m_append->setText(escapeMnemonic(l10n().toolAppendNote()));
    // The start button's caption and the marks depend on the state as well as the language, so
    // refresh writes them.
    refresh();
}

// Brings the whole view in line with the controller: buttons, switch, tiles, history card and note
// button. Several signals and the view's own methods lead here, so it has to give the same result
// when run twice. The tiles are synced before they are numbered, and the list is moved to its
// parent before its visibility is set.
void StopwatchContent::refresh()
{
    DashboardController* controller = m_controller;
    const bool running = controller && controller->stopwatch().stopwatchRunning();
    m_start->setText(escapeMnemonic(running ? l10n().toolPause() : l10n().toolStart()));
    m_lap->setEnabled(running);
    // The switch follows m_largeOpen, not the last click. When the display could not be opened or
    // has been closed, this turns it back off.
    if (m_largeSwitch && m_largeSwitch->isChecked() != m_largeOpen) {
        // Not blocked: the switch slides its thumb on its own toggled signal.
        m_syncingSwitch = true;
        m_largeSwitch->setChecked(m_largeOpen);
        m_syncingSwitch = false;
    }

    // The laps shown: all of them on the page, the newest on the card. Tiles keep their identity by
    // lap, so a note field keeps its text, focus and cursor when laps are added.
    const QList<StopwatchLap> laps =
        controller ? controller->stopwatch().stopwatchLaps() : QList<StopwatchLap>();
    const qsizetype shown = m_expanded ? laps.size() : qMin<qsizetype>(laps.size(), 1);
    // Looked for among all laps, also on the card, so the single lap shown there is marked against
    // the whole session.
    std::optional<std::chrono::microseconds> fastest, slowest;
    for (const StopwatchLap& lap : laps) {
        fastest = fastest ? std::min(*fastest, lap.split()) : lap.split();
        slowest = slowest ? std::max(*slowest, lap.split()) : lap.split();
    }
    // One lap, or laps of equal length, get no marks. With splits of 10, 12 and 10 seconds, both
    // laps of 10 are marked fastest and the one of 12 slowest.
    const bool marking = laps.size() >= 2 && fastest != slowest;

    QList<const LapNote*> keys;
    for (qsizetype i = 0; i < shown; ++i)
        keys.append(laps.at(i).sharedNote().get());
    // The keys were taken from the front of the laps, so a key's index is also the index of its
    // lap.
    m_tiles->sync(keys, [this, &laps, &keys](const LapNote* key) {
        return new StopwatchLapTile(laps.at(keys.indexOf(key)), m_lapList);
    });
    const QList<StopwatchLapTile*> tiles = m_tiles->widgets();
    for (qsizetype i = 0; i < tiles.size(); ++i) {
        const StopwatchLap& lap = laps.at(i);
        QString mark;
        if (marking && lap.split() == *fastest)
            mark = l10n().toolLapFastest();
        else if (marking && lap.split() == *slowest)
            mark = l10n().toolLapSlowest();
        // The newest lap stands first and has the highest number: of three laps, index 0 is lap 3
        // and index 2 is lap 1. A lap keeps its number as later ones are added.
        tiles.at(i)->setPlace(int(laps.size() - i), mark);
    }

    // History mode: the tiles move into the card of the finished session.
    const bool history = m_history && controller && controller->stopwatch().hasStoppedStopwatchSession();
    if (m_history) {
        QWidget* home = history ? static_cast<QWidget*>(m_history) : this;
        // The list is moved when the mode flips and left alone otherwise, so an ordinary refresh
        // does not disturb a note being edited.
        if (m_lapList->parentWidget() != home) {
            if (history) {
                m_column->removeWidget(m_lapList);
                // Adding it to a layout inside the card also makes the card its parent.
                m_history->tileSlot()->addWidget(m_lapList);
            } else {
                m_history->tileSlot()->removeWidget(m_lapList);
                // Removing a widget from a layout does not change its parent, so it is set by
                // hand. The list then goes back to its place just above the card.
                m_lapList->setParent(this);
                m_column->insertWidget(m_column->indexOf(m_history), m_lapList);
            }
        }
        m_history->setLapCount(int(keys.size()));
        m_history->setVisible(history);
    }
    // Changing the parent with setParent hides a widget, so this has to come after the move.
    m_lapList->setVisible(!keys.isEmpty());

    // Before the record is loaded the enabled tools are not consulted, and the button stays away.
    const bool appendShown = controller && controller->record().loaded() &&
                             controller->record().isToolEnabled(DashboardTool::notes);
    // Created once, then shown or hidden. The connection is therefore made a single time, however
    // often refresh runs.
    if (appendShown && !m_append) {
        m_append = new QPushButton(this);
        m_append->setObjectName(QStringLiteral("stopwatch.appendNote"));
        AppButtonStyles::setKind(m_append, ButtonKind::outlined);
        m_append->setAutoDefault(false);
        m_append->setText(escapeMnemonic(l10n().toolAppendNote()));
        const AppTheme& theme = ThemeContext::of(this);
        m_append->setIcon(AppIcons::icon(AppIcon::noteAdd, theme.scheme.primary, QColor(),
                                         stopwatch_content_style::buttonIcon));
        m_column->addWidget(m_append, 0, Qt::AlignLeading);
        connect(m_append, &QPushButton::clicked, this, [this] { appendToNote(); });
    }
    if (m_append) {
        m_append->setVisible(appendShown);
        // With no laps there is nothing to add, and m_saving blocks a second click while this
        // view's save runs.
        m_append->setEnabled(!laps.isEmpty() && !m_saving);
    }
}

void StopwatchContent::reset()
{
    if (!m_controller)
        return;
    // Without laps there are no notes to lose, so the reset is done at once; otherwise the user is
    // asked first.
    if (m_controller->stopwatch().stopwatchLaps().isEmpty()) {
        m_controller->stopwatch().resetStopwatch();
        return;
    }
    confirmReset();
}

QCoro::Task<> StopwatchContent::confirmReset()
{
    // The view may be closed while the question is open, so it is reached through this pointer
    // after the await.
    QPointer<StopwatchContent> self(this);
    auto confirmToolChangeTask =
        confirmToolChange(this, StopwatchTexts::current().resetQuestion, l10n().toolReset());
    const bool confirmed = co_await confirmToolChangeTask;
    if (confirmed && self && self->m_controller)
        self->m_controller->stopwatch().resetStopwatch();
}

void StopwatchContent::openLargeDisplay()
{
    if (m_largeOpen)
        return;
    PageNavigator* navigator = PageNavigator::of(this);
    if (!navigator || !m_controller) {
        // m_largeOpen is still false here, so refresh turns the switch back off.
        refresh();
        return;
    }
    // Set before the push, so another toggle meanwhile returns at the top and does not open a
    // second display.
    m_largeOpen = true;
    refresh();
    QPointer<StopwatchContent> self(this);
    navigator->push(QStringLiteral("stopwatch.large"), new StopwatchLargeDisplay(m_controller),
                    [self](const QVariant&) {
                        // The page can outlast this view; in that case there is no switch left to
                        // turn off.
                        if (!self)
                            return;
                        self->m_largeOpen = false;
                        self->refresh();
                    });
}

// Adds the laps to the quick note in stages. It builds the new note and checks its length, saves
// it, lets a listener bring the note field up to date, and then saves once more if the user typed
// in the meantime. Between the stages the view, the controller and the note field can each
// disappear, so they are held in guarded pointers and tested again.
QCoro::Task<> StopwatchContent::appendToNote()
{
    QPointer<StopwatchContent> self(this);
    QPointer<DashboardController> controller = m_controller;
    // One save per controller at a time, even when a second view of the same stopwatch asks for
    // it.
    if (!controller || pendingNoteSaves().contains(controller.data()))
        co_return;
    const QList<StopwatchLap> laps = controller->stopwatch().stopwatchLaps();
    if (laps.isEmpty())
        co_return;
    const QString block = stopwatchNoteBlock(laps);
    // The stored note as it is now; saveNote gets it along with the new text.
    const QString expected = controller->record().note();
    // What the note field shows is what gets stored: a note typed there and not yet saved is
    // saved with the laps rather than shown beside them and lost at the next start. An empty
    // field has nothing typed in it, and the stored note goes on.
    const QString field = m_note ? m_note->text() : expected;
    const QString base = field.isEmpty() ? expected : field;
    // With "milk" as the base, the result is "milk", a blank line and the laps. With nothing typed
    // and nothing stored, it is the laps alone.
    const QString newNote = base.isEmpty() ? block : base + QStringLiteral("\n\n") + block;
    // The old text and the laps are counted together, in characters as the user sees them. Nothing
    // has been changed yet, so returning here leaves the note as it was.
    if (graphemeCount(newNote) > stopwatch_content_style::noteLimit) {
        TransientMessageBar::show(this, l10n().toolQrTooLong());
        co_return;
    }
    m_saving = true;
    refresh();
    // Kept as a plain pointer, because the guarded one turns null if the controller is destroyed
    // during the save, and the entry could then not be removed.
    const DashboardController* key = controller.data();
    pendingNoteSaves().insert(key);

    // Once the save has landed, the note field shows the saved note, keeping what the user typed
    // meanwhile; when the home page's note sync already copied the saved note, it lands only once.
    auto synchroniser = std::make_shared<QMetaObject::Connection>();
    // The connection is held in a shared pointer because both the listener and this coroutine end
    // it. The listener's context is the controller, so the field is updated even when this view
    // has gone.
    QPointer<TextModel> note = m_note;
    *synchroniser =
        connect(controller.data(), &DashboardController::changed, controller.data(),
                [controller, note, newNote, field, block, synchroniser] {
                    // changed is also emitted for other reasons; the listener waits until the
                    // stored note is the one being saved.
                    if (!controller || controller->record().note() != newNote)
                        return;
                    QObject::disconnect(*synchroniser);
                    if (!note || note->text() == newNote)
                        return;
                    const QString current = note->text();
                    // An untouched field simply takes the saved note. If it held "milk" and now
                    // holds "milk, eggs", the laps go after "milk, eggs", so the typed words are
                    // kept.
                    if (current == field)
                        note->setText(newNote);
                    else
                        note->setText(current.isEmpty() ? block : current + QStringLiteral("\n\n") + block);
                });
    bool saved = false;
    bool tooLong = false;
    auto saving = controller->record().saveNote(newNote, expected);
    saved = co_await std::move(saving);
    // Ended here as well, so that after a failed save no listener stays behind to change the field
    // later.
    QObject::disconnect(*synchroniser);
    // Text typed while the save ran is in the field now: store it too before saying it is saved.
    if (saved && controller && note && note->text() != controller->record().note()) {
        const QString shown = note->text();
        // The limit is checked again because the typed text may have pushed the note over it. The
        // first save stands, but the user is told the note is too long, not that it was saved.
        if (graphemeCount(shown) > stopwatch_content_style::noteLimit) {
            saved = false;
            tooLong = true;
        } else {
            // The first save has changed the stored note, so the second one starts from the value
            // it has now.
            const QString before = controller->record().note();
            auto savingTyped = controller->record().saveNote(shown, before);
            saved = co_await std::move(savingTyped);
        }
    }
    // Done before the test for the view; otherwise closing the view during a save would leave the
    // controller marked as busy and block later saves.
    pendingNoteSaves().remove(key);
    if (!self)
        co_return;
    self->m_saving = false;
    // Enables the button again now that m_saving is false.
    self->refresh();
    if (tooLong) {
        TransientMessageBar::show(self, l10n().toolQrTooLong());
        co_return;
    }
    TransientMessageBar::show(self, saved ? l10n().toolNoteSaved() : l10n().personalSaveFailed());
}

} // namespace velk
