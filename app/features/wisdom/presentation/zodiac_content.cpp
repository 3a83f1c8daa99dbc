/*
 * Runs the zodiac page: it loads a saved birth date, works out the possible sun signs and shows a
 * daily or weekly reading when exactly one remains. State lives in a few members, and refresh
 * derives the page from them, so handlers change members and then call it. Storage, pickers and
 * dialogs run as coroutines that hold the page weakly, since it may be deleted while they wait.
 * The loading flag blocks changes during a load or save. Readings are stored one at a time through
 * a shared queue, which a save lets run empty before it changes the birth date.
 */
#include "features/wisdom/presentation/zodiac_content.h"
#include "core/app_services/transient_message_bar.h"
#include "features/wisdom/presentation/zodiac_content_parts.h"
#include "features/wisdom/presentation/zodiac_reading_views.h"
#include "features/wisdom/presentation/zodiac_texts.h"

#include "core/app_services/app_lifecycle.h"
#include "core/design/app_button_styles.h"
#include "core/design/app_icons.h"
#include "core/design/app_typography.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/date_patterns.h"
#include "core/localization/localization.h"
#include "core/localization/qt_translations.h"
#include "core/time/clock.h"
#include "core/widgets/app_heading.h"
#include "core/widgets/app_text_link.h"
#include "core/widgets/app_text_section.h"
#include "core/widgets/await_dialog.h"
#include "core/widgets/collapsible_section.h"
#include "core/widgets/filter_chip.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/safe_text.h"
#include "core/widgets/tool_feedback.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/presentation/shared/tool_result.h"
#include "features/toolbox/presentation/shared/tool_view_parts.h"
#include "features/toolbox/presentation/tools/date_picker_dialog.h"
#include "features/wisdom/data/wisdom_store.h"
#include "features/wisdom/domain/solar_zodiac.h"
#include "features/wisdom/domain/wisdom_content.h"
#include "features/wisdom/domain/wisdom_theme.h"
#include "features/wisdom/presentation/wisdom_ai_page.h"
#include "features/wisdom/presentation/wisdom_card.h"
#include "features/wisdom/presentation/wisdom_motion.h"
#include "features/wisdom/presentation/wisdom_page_services.h"
#include "features/wisdom/presentation/wisdom_source.h"
#include "features/wisdom/presentation/wisdom_tool_glyph.h"
#include "features/wisdom/presentation/zodiac_wheel.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace velk {

namespace zodiac_content_style {
constexpr int gap = 12;
constexpr int rowGap = 8;
constexpr int buttonIcon = 18;
// The earliest year the date picker offers.
constexpr int firstYear = 1900;
// How far back the picker opens when no birth date is saved.
constexpr int defaultYearsBack = 25;
constexpr int birthTimeDialogWidth = 400;
constexpr int dialogMargin = 16;
} // namespace zodiac_content_style

ZodiacContent::ZodiacContent(DashboardController* controller, UseInAssistant useInAssistant, QWidget* parent)
    : QWidget(parent), m_writes(std::make_shared<ZodiacWriteChain>())
{
    using namespace zodiac_content_style;
    setObjectName(QStringLiteral("wisdom.zodiac"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(gap);

    // Filled in by zodiacCard with the card's inner layout, which takes the rows below.
    QVBoxLayout* body = nullptr;
    m_birthCard = zodiacCard(zodiacUi("Birth date", "出生日期"), QStringLiteral("wisdom.zodiac.birth"), &body,
                             WisdomWatermarkKind::zodiac);
    m_birthCard->setParent(this);
    m_intro = wisdomLabel(m_birthCard, QStringLiteral("wisdom.zodiac.intro"));
    body->addWidget(m_intro);
    // The motif lies under the sentence, never behind it.
    if (WisdomWatermark* watermark = m_birthCard->watermark())
        watermark->keepClearOf(m_intro);
    m_loadError = wisdomLabel(m_birthCard, QStringLiteral("wisdom.zodiac.loadError"));
    body->addWidget(m_loadError);
    auto* buttons = new QWidget(m_birthCard);
    auto* buttonFlow = new FlowLayout(buttons, rowGap, rowGap);
    m_dateButton = new QPushButton(buttons);
    m_dateButton->setObjectName(QStringLiteral("wisdom.zodiac.date"));
    AppButtonStyles::setKind(m_dateButton, ButtonKind::outlined);
    m_clearButton = new QPushButton(buttons);
    m_clearButton->setObjectName(QStringLiteral("wisdom.zodiac.clear"));
    AppButtonStyles::setKind(m_clearButton, ButtonKind::text);
    buttonFlow->addWidget(m_dateButton);
    buttonFlow->addWidget(m_clearButton);
    body->addWidget(buttons);
    m_possible = wisdomLabel(m_birthCard, QStringLiteral("wisdom.zodiac.possible"));
    body->addWidget(m_possible);
    m_checkButton = new QPushButton(m_birthCard);
    m_checkButton->setObjectName(QStringLiteral("wisdom.zodiac.check"));
    AppButtonStyles::setKind(m_checkButton, ButtonKind::outlined);
    body->addWidget(m_checkButton, 0, Qt::AlignLeading);
    // An empty place inside the card, kept between the button and the card's end; the reading
    // views get it and put the signs there.
    auto* signsSlot = new QVBoxLayout;
    signsSlot->setContentsMargins(0, 0, 0, 0);
    body->addLayout(signsSlot);
    m_column->addWidget(m_birthCard);

    m_periodRow = new QWidget(this);
    m_periodRow->setObjectName(QStringLiteral("wisdom.zodiac.periods"));
    auto* periodFlow = new FlowLayout(m_periodRow, rowGap, rowGap);
    m_dailyChip = new FilterChip(QString(), m_periodRow);
    m_dailyChip->setObjectName(QStringLiteral("wisdom.zodiac.daily"));
    m_dailyChip->setCheckable(true);
    m_weeklyChip = new FilterChip(QString(), m_periodRow);
    m_weeklyChip->setObjectName(QStringLiteral("wisdom.zodiac.weekly"));
    m_weeklyChip->setCheckable(true);
    periodFlow->addWidget(m_dailyChip);
    periodFlow->addWidget(m_weeklyChip);
    m_column->addWidget(m_periodRow);
    m_column->addStretch(1);
    // Created after the layouts and widgets it is given, and before anything can call refresh,
    // which uses it without a check.
    m_views = std::make_unique<ZodiacReadingViews>(
        this, ZodiacReadingViews::Places{m_column, m_birthCard, signsSlot, m_periodRow}, controller,
        std::move(useInAssistant));

    // One button with two jobs. The test must match the one in refresh that picks its label, or
    // the button would do something other than it says.
    connect(m_dateButton, &QAbstractButton::clicked, this, [this] {
        if (m_loadFailed)
            retryLoad();
        else
            editBirthday();
    });
    connect(m_clearButton, &QAbstractButton::clicked, this, [this] { clearBirthday(); });
    connect(m_checkButton, &QAbstractButton::clicked, this, [this] { checkBirthTime(); });
    // A checkable chip toggles itself on each press. The closing refresh sets both chips from the
    // period again, so pressing the active chip does not switch it off, and neither does a press
    // that showPeriod ignored.
    connect(m_dailyChip, &QAbstractButton::clicked, this, [this] {
        if (m_period != ZodiacPeriod::daily)
            showPeriod(ZodiacPeriod::daily);
        refresh();
    });
    connect(m_weeklyChip, &QAbstractButton::clicked, this, [this] {
        if (m_period != ZodiacPeriod::weekly)
            showPeriod(ZodiacPeriod::weekly);
        refresh();
    });

    // Ends the short preparing phase that showPeriod starts; the reading is already known by then,
    // and this only lets it appear.
    m_revealTimer = new QTimer(this);
    m_revealTimer->setSingleShot(true);
    m_revealTimer->setInterval(prepareMilliseconds);
    connect(m_revealTimer, &QTimer::timeout, this, [this] {
        m_preparing = false;
        refresh();
    });

    bindRetranslate(this, [this] { retranslate(); });
    onThemeChanged(this, [this] { retranslate(); });
    // Queued so that it runs after the constructor has returned, when the page can already stand
    // in its parent, from where the services are looked up. If the page is deleted first, the call
    // is dropped.
    QMetaObject::invokeMethod(
        this,
        [this] {
            ensureServices();
            load();
        },
        Qt::QueuedConnection);
}

// Defined here because destroying the views needs their complete type, which this file includes.
ZodiacContent::~ZodiacContent() = default;

QWidget* ZodiacContent::bothSigns() const
{
    return m_views->bothSigns();
}
QLabel* ZodiacContent::sunSignLine() const
{
    return m_views->sunSignLine();
}
QLabel* ZodiacContent::instantLine() const
{
    return m_views->instantLine();
}
QLabel* ZodiacContent::keyLine() const
{
    return m_views->keyLine();
}
QWidget* ZodiacContent::basis() const
{
    return m_views->basis();
}
QWidget* ZodiacContent::activity() const
{
    return m_views->activity();
}
QWidget* ZodiacContent::readingView() const
{
    return m_views->readingView();
}
QLabel* ZodiacContent::periodDates() const
{
    return m_views->periodDates();
}
ToolResult* ZodiacContent::resultBar() const
{
    return m_views->resultBar();
}
ZodiacWheel* ZodiacContent::wheel() const
{
    return m_views->wheel();
}
ZodiacBirthTimeDialog* ZodiacContent::birthTimeDialog() const
{
    return m_dialog.data();
}

void ZodiacContent::ensureServices()
{
    // Runs once, from the start or from a retry. A second pass would connect to the lifecycle
    // again and handle each change twice.
    if (m_servicesBound)
        return;
    m_servicesBound = true;
    const WisdomPageServices services = WisdomPageServices::of(this);
    m_clock = services.clock;
    m_lifecycle = services.lifecycle;
    if (m_lifecycle)
        connect(m_lifecycle, &AppLifecycle::changed, this, [this] { onLifecycle(); });
    // Outside an application nothing is kept: loading then fails and says so.
    if (services.preferences)
        m_store = std::make_shared<WisdomStore>(services.preferences, m_clock);
    // Comes last because now() reads the clock that was just set.
    m_today = now();
}

// The current date in the clock's own time zone, or the system's date without a clock. The zone is
// applied before the date is taken: 23:30 UTC is already the next day at +08:00.
QDate ZodiacContent::now() const
{
    if (!m_clock)
        return QDate::currentDate();
    return m_clock->now().toDateTime().toTimeZone(m_clock->localZone()).date();
}

// The day the page is working with. It is held so that repeated refreshes agree on one day, and it
// moves on when a period is chosen or the application resumes.
QDate ZodiacContent::today() const
{
    return m_today.isValid() ? m_today : now();
}

// Worked out on each call from the birth date and, if checked, the birth instant, so there is no
// stored list to keep in step.
QList<ZodiacSign> ZodiacContent::signs() const
{
    return zodiacSigns(m_birthDate, m_birthInstant);
}

// Composes the reading for the current sign, day and period, without touching the store. There is
// none while the sign is unknown or still ambiguous.
std::optional<ZodiacReading> ZodiacContent::freshReading() const
{
    const QList<ZodiacSign> all = signs();
    if (all.size() != 1)
        return std::nullopt;
    return ZodiacReading::editorial(all.first(), today(), m_period);
}

// Prefers the stored reading, but just while the fresh one covers it. After a change of sign, day
// or period the cached one fails that test and the fresh one is shown until its stored form
// arrives.
std::optional<ZodiacReading> ZodiacContent::shownReading() const
{
    const std::optional<ZodiacReading> fresh = freshReading();
    if (fresh && m_cached && fresh->covers(*m_cached))
        return m_cached;
    return fresh;
}

// Reads the saved birth date. The store is held in a local, so it survives the page during the
// wait, and no member is touched after it before self has been checked.
QCoro::Task<> ZodiacContent::load()
{
    QPointer<ZodiacContent> self(this);
    const std::shared_ptr<WisdomStore> store = m_store;
    try {
        // Sent through the same handler as a failed read, so both show the error and the retry
        // button.
        if (!store)
            throw std::runtime_error("no preferences store");
        QCoro::Task<std::optional<QDate>> loading = store->loadBirthday();
        const std::optional<QDate> date = co_await loading;
        if (!self)
            co_return;
        // The date and the flags come before cacheReading and refresh, as both work from them.
        m_birthDate = date;
        m_loadFailed = false;
        m_loading = false;
        cacheReading();
        refresh();
    } catch (const std::exception&) {
        // Checked here as well, since the read may fail after the page is gone.
        if (!self)
            co_return;
        m_loadFailed = true;
        m_loading = false;
        refresh();
    }
}

// Raises the loading flag and refreshes first, so the buttons are disabled before the read begins;
// load lowers the flag on both of its outcomes.
void ZodiacContent::retryLoad()
{
    if (m_loading)
        return;
    ensureServices();
    m_loading = true;
    refresh();
    load();
}

// Queues the current reading for storing and starts the writer if none is at work. Without a
// single sign or a store it does nothing.
void ZodiacContent::cacheReading()
{
    const std::optional<ZodiacReading> fresh = freshReading();
    if (!fresh || !m_store)
        return;
    m_writes->queue.append(*fresh);
    // A QCoro task starts running at once, so the flag is already set when this call returns from
    // a first wait, and further readings just join the queue.
    if (!m_writes->running)
        runWrites(m_writes, m_store, QPointer<ZodiacContent>(this));
}

// Empties the queue one reading at a time. The chain and the store are shared pointers in the
// coroutine's frame, so writes already queued are finished even when the page has been deleted.
QCoro::Task<> ZodiacContent::runWrites(std::shared_ptr<ZodiacWriteChain> chain,
                                       std::shared_ptr<WisdomStore> store, QPointer<ZodiacContent> page)
{
    chain->running = true;
    while (!chain->queue.isEmpty()) {
        // Taken out before the wait. Readings appended meanwhile are seen by the loop's next test.
        const ZodiacReading fresh = chain->queue.takeFirst();
        QCoro::Task<ZodiacReading> storing = store->zodiacReading(fresh);
        const ZodiacReading reading = co_await storing;
        // A reading that no longer matches what the page shows is dropped.
        if (!page)
            continue;
        // The user may have moved on during the wait: a daily reading that comes back after a
        // switch to weekly is not covered by the weekly one and is not shown.
        const std::optional<ZodiacReading> current = page->freshReading();
        if (current && current->covers(reading)) {
            page->m_cached = reading;
            page->refresh();
        }
    }
    // Cleared before the signal, because a waiting save tests the flag again as soon as it
    // resumes.
    chain->running = false;
    emit chain->idle();
}

// Switches the period, and also serves to start over after a new birth date or instant. It does
// nothing while loading, so callers that have just finished a load must lower that flag first.
void ZodiacContent::showPeriod(ZodiacPeriod period)
{
    if (m_loading)
        return;
    m_revealTimer->stop();
    // The preparing phase needs a reading to reveal, so it is skipped unless there is exactly one
    // sign, and also when the system asks for reduced motion.
    const bool animate = signs().size() == 1 && !PlatformAppearance::instance().reducedMotion();
    // Day and period are set before cacheReading, which composes the reading from both.
    m_today = now();
    m_period = period;
    m_preparing = animate;
    cacheReading();
    if (animate)
        m_revealTimer->start();
    refresh();
}

// Reveals the reading at once. Stopping the timer keeps it from causing a second refresh later.
void ZodiacContent::cancelPreparing()
{
    m_revealTimer->stop();
    m_preparing = false;
    refresh();
}

void ZodiacContent::editBirthday()
{
    if (m_loading)
        return;
    runEditBirthday();
}

QCoro::Task<> ZodiacContent::runEditBirthday()
{
    using namespace zodiac_content_style;
    QPointer<ZodiacContent> self(this);
    const QDate last = now();
    const QDate first(firstYear, 1, 1);
    // Without a saved date the picker opens on the first of the current month, 25 years back.
    // Starting from the first avoids a 29 February that the earlier year may lack.
    QDate initial = m_birthDate.value_or(QDate(last.year(), last.month(), 1).addYears(-defaultYearsBack));
    // A saved date can lie after today if the device's clock was set back, and the picker's start
    // must stay within its range.
    if (initial > last)
        initial = last;
    QCoro::Task<std::optional<QDate>> picking = pickDate(this, initial, first, last);
    const std::optional<QDate> date = co_await picking;
    // No date means the picker was dismissed, which leaves the saved one as it is.
    if (!self || !date)
        co_return;
    save(*date);
}

void ZodiacContent::clearBirthday()
{
    if (m_loading)
        return;
    runClear();
}

QCoro::Task<> ZodiacContent::runClear()
{
    QPointer<ZodiacContent> self(this);
    QCoro::Task<bool> asking = confirmToolChange(
        this, zodiacUi("Remove the birth date saved on this device?", "清除这台设备保存的出生日期？"),
        zodiacUi("Remove", "清除"));
    const bool confirmed = co_await asking;
    // Declining changes nothing. Agreeing takes the same path as a new date, with none given, so
    // clearing also waits for pending writes.
    if (!confirmed || !self)
        co_return;
    save(std::nullopt);
}

// Stores a new birth date, or removes the saved one when none is given. The store and the write
// chain are kept in locals, so the change is carried through even if the page is closed meanwhile.
QCoro::Task<> ZodiacContent::save(std::optional<QDate> date)
{
    QPointer<ZodiacContent> self(this);
    const std::shared_ptr<WisdomStore> store = m_store;
    const std::shared_ptr<ZodiacWriteChain> writes = m_writes;
    // Raised before the wait below: showPeriod and onLifecycle then return early, so they queue no
    // further readings while the chain runs empty.
    m_loading = true;
    refresh();
    // No reading write of this page may still be under way when the birth date changes.
    while (writes->running) {
        // Woken by the signal, the loop tests the flag again instead of relying on the signal
        // alone.
        auto idle = qCoro(writes.get(), &ZodiacWriteChain::idle);
        co_await idle;
    }
    try {
        if (!store)
            throw std::runtime_error("no preferences store");
        if (date) {
            QCoro::Task<> saving = store->saveBirthday(*date);
            co_await saving;
        } else {
            QCoro::Task<> clearing = store->clearBirthday();
            co_await clearing;
        }
        // Members change after the store has succeeded, so a failed save leaves the previous date,
        // instant and reading on the page.
        if (self) {
            m_birthDate = date;
            // The instant was checked for the old date and says nothing about the new one.
            m_birthInstant.reset();
            m_cached.reset();
            if (date) {
                // Lowered early because showPeriod would return at once otherwise, and no reading
                // would be prepared for the new date.
                m_loading = false;
                showPeriod(m_period);
            }
        }
    } catch (const std::exception&) {
        if (self)
            TransientMessageBar::show(this, l10n().personalSaveFailed());
    }
    if (!self)
        co_return;
    // Also reached after a failure and after clearing, where the flag is still raised.
    m_loading = false;
    refresh();
}

void ZodiacContent::checkBirthTime()
{
    if (m_loading || !m_birthDate)
        return;
    runCheckBirthTime(*m_birthDate);
}

// The date is passed by value, so the answer can be compared with the date it was asked for.
QCoro::Task<> ZodiacContent::runCheckBirthTime(QDate date)
{
    using namespace zodiac_content_style;
    QPointer<ZodiacContent> self(this);
    auto* dialog = new ZodiacBirthTimeDialog(date, window());
    m_dialog = dialog;
    // Over the page, dimmed behind, as the app's other forms; a press beside it cancels. The
    // instant lives in the dialog only until it is read as the dialog is accepted.
    QCoro::Task<std::optional<std::optional<Instant>>> asking = chooseOnScrim<std::optional<Instant>>(
        this, dialog, {birthTimeDialogWidth, dialogMargin, /*pressBesideRejects=*/true}, dialog->timeField(),
        [dialog] { return dialog->instant(); });
    const std::optional<std::optional<Instant>> answer = co_await asking;
    // Two layers are flattened: the outer one is empty when the dialog was dismissed, the inner
    // one when it held no instant.
    const std::optional<Instant> instant = answer ? *answer : std::nullopt;
    // An answer is dropped if the birth date has changed since the dialog opened, as it belongs to
    // the earlier date.
    if (!self || !instant || m_birthDate != date)
        co_return;
    // Kept in memory alone; save passes just the date to the store, so the check has to be
    // repeated on a new page.
    m_birthInstant = instant;
    // The instant may settle a different sign, which the cached reading would not match.
    m_cached.reset();
    showPeriod(m_period);
}

// Coming back to the application may mean a new day, so the day is read again and a reading for it
// is queued. During a load or save this is skipped.
void ZodiacContent::onLifecycle()
{
    if (!m_lifecycle || m_lifecycle->state() != AppLifecycleState::resumed || m_loading)
        return;
    m_today = now();
    cacheReading();
    refresh();
}

// Sets the texts and styles that do not depend on state. It serves theme changes too, because
// label styles and the button icon carry theme colours.
void ZodiacContent::retranslate()
{
    const AppTheme& theme = ThemeContext::of(this);
    if (m_birthCard->heading())
        m_birthCard->heading()->setText(zodiacUi("Birth date", "出生日期"));
    m_intro->setText(
        zodiacUi("Your birth date stays on this device. Velk uses the Sun’s position to identify your "
                 "tropical zodiac sign.",
                 "出生日期保存在本机。Velk 根据太阳的位置识别回归黄道太阳星座。"));
    wisdomStyleLabel(m_intro, AppTypography::supportingText(theme));
    m_loadError->setText(zodiacUi("Could not read the saved birth date.", "无法读取已保存的出生日期。"));
    wisdomStyleLabel(m_loadError, theme.text.bodyMedium.withColor(theme.scheme.error));
    wisdomStyleLabel(m_possible, theme.text.bodyLarge);
    // Escaped because a button would take an ampersand in its text as a shortcut mark.
    m_clearButton->setText(escapeMnemonic(zodiacUi("Clear birth date", "清除出生日期")));
    m_checkButton->setText(escapeMnemonic(zodiacUi("Check birth time", "核对出生时刻")));
    m_dateButton->setIcon(AppIcons::icon(AppIcon::calendar, theme.scheme.primary, theme.scheme.onSurface,
                                         zodiac_content_style::buttonIcon));
    m_dailyChip->setLabel(zodiacUi("Daily", "每日"));
    m_weeklyChip->setLabel(zodiacUi("Weekly", "每周"));
    // Comes before refresh, so the views drop what they built in the old language or theme and
    // build it again there.
    m_views->invalidate();
    refresh();
}

// Brings all widgets in line with the members and starts no load or write, so it may be called
// after any change, even twice in a row.
void ZodiacContent::refresh()
{
    const QList<ZodiacSign> all = signs();
    m_loadError->setVisible(m_loadFailed);
    // A failed load comes first, then a known date, then the invitation to set one.
    m_dateButton->setText(escapeMnemonic(m_loadFailed  ? zodiacUi("Retry", "重试")
                                         : m_birthDate ? zodiacDate(*m_birthDate, false)
                                                       : zodiacUi("Set birth date", "设置出生日期")));
    m_dateButton->setEnabled(!m_loading);
    m_clearButton->setVisible(m_birthDate.has_value());
    m_clearButton->setEnabled(!m_loading);

    // Judged from the date alone, not from the signs above: once a checked instant has narrowed
    // them to one, the button stays, and the time can be entered again.
    const bool ambiguousDate = m_birthDate && SolarZodiac::forDate(*m_birthDate).size() > 1;
    m_possible->setVisible(all.size() == 2);
    if (all.size() == 2)
        m_possible->setText(zodiacPossibleSignsLine(all, m_birthInstant.has_value(), l10n().localeTag()));
    m_checkButton->setVisible(ambiguousDate);
    m_checkButton->setEnabled(!m_loading);
    m_views->rebuildSigns();
    m_views->rebuildBasis();

    const std::optional<ZodiacReading> reading = shownReading();
    // The period choice is pointless without a reading, so the row goes when the sign is unknown
    // or ambiguous.
    m_periodRow->setVisible(reading.has_value());
    m_dailyChip->setChecked(m_period == ZodiacPeriod::daily);
    m_weeklyChip->setChecked(m_period == ZodiacPeriod::weekly);
    m_dailyChip->setEnabled(!m_loading);
    m_weeklyChip->setEnabled(!m_loading);
    m_views->rebuildReading();
    // Sent last, so listeners find the widgets already up to date.
    emit stateChanged();
}

} // namespace velk
