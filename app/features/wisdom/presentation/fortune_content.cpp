/*
 * Turns a drawn sign into localized texts and runs the page that draws, stores and shows it,
 * either as the sign of the day or as a free draw. Chip and button clicks change a few state
 * members (mode, theme, draw, busy, failed), and refresh() then brings the widgets in line with
 * them. Loading, saving and clearing are coroutines that show the busy state, wait for the store,
 * and check that the page still exists before touching it again. A free draw is picked first and
 * held back by a timer while an activity card is shown. The services are looked up on the first
 * load, which is queued from the constructor.
 */
#include "features/wisdom/presentation/fortune_content.h"

#include "core/app_services/app_lifecycle.h"
#include "core/app_services/transient_message_bar.h"
#include "core/design/app_button_styles.h"
#include "core/design/app_icons.h"
#include "core/design/app_typography.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/localization/qt_translations.h"
#include "core/system/secure_random.h"
#include "core/time/clock.h"
#include "core/widgets/app_heading.h"
#include "core/widgets/app_text_link.h"
#include "core/widgets/app_text_section.h"
#include "core/widgets/filter_chip.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/safe_text.h"
#include "core/widgets/tool_feedback.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/presentation/shared/tool_result.h"
#include "features/wisdom/data/wisdom_store.h"
#include "features/wisdom/domain/wisdom_content.h"
#include "features/wisdom/domain/zhouyi.h"
#include "features/wisdom/presentation/fortune_slip.h"
#include "features/wisdom/presentation/wisdom_ai_page.h"
#include "features/wisdom/presentation/wisdom_card.h"
#include "features/wisdom/presentation/wisdom_motion.h"
#include "features/wisdom/presentation/wisdom_page_services.h"
#include "features/wisdom/presentation/wisdom_source.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace velk {

namespace fortune_content_style {
constexpr int gap = 12;
constexpr int chipGap = 8;
constexpr int buttonIcon = 18;
constexpr int deckSize = 18;
} // namespace fortune_content_style

namespace {

// Both literals are decoded as UTF-8, so the Chinese text depends on the source being saved and
// compiled as UTF-8.
BilingualText fortunePair(const char* en, const char* zh)
{
    return {QString::fromUtf8(en), QString::fromUtf8(zh)};
}

// For labels of the page itself. It takes no locale, unlike fortuneResultTexts(), which is handed
// one.
QString fortuneUi(const char* en, const char* zh)
{
    return wisdomText(fortunePair(en, zh));
}

} // namespace

// Picks by language first, then by script: "zh-Hant-TW" gives the hant text, "zh-CN" the zh text
// and "fr" the English one.
QString fortuneText(QStringView localeName, const BilingualTextHant& text)
{
    if (!localeName.startsWith(u"zh"))
        return text.en;
    return localeName.contains(u"Hant") ? text.hant : text.zh;
}

// The plain text handed to the result bar, one part per line. The theme and slip number need no
// lines of their own because the header already holds them, and the deck id shares the caption's
// line.
QString FortuneResultTexts::resultText() const
{
    return QStringList{title, header,  imagery, verse,
                       image, meaning, action,  caption + QStringLiteral(" · ") + deckId,
                       basis}
        .join(QLatin1Char('\n'));
}

// Computes the texts of one result in a single pass, without touching widgets or the store. Later
// fields reuse earlier ones: the header needs the slip line and theme title, and the slip rule
// needs the slip number.
FortuneResultTexts fortuneResultTexts(const FortuneDraw& draw, QStringView locale)
{
    const auto pick = [locale](const char* en, const char* zh) {
        return wisdomLocaleText(locale, fortunePair(en, zh));
    };
    const FortuneSign& s = draw.sign;
    FortuneResultTexts t;
    t.themeTitle = wisdomLocaleText(locale, wisdomThemeTitle(s.theme));
    t.title = wisdomLocaleText(locale, s.title);
    t.verse = fortuneText(locale, s.verse);
    t.imagery =
        pick("Zhouyi imagery", "周易取象") + QStringLiteral(" · ") + fortuneText(locale, s.hexagramName);
    t.image = fortuneText(locale, s.image);
    t.meaning = wisdomLocaleText(locale, s.meaning);
    t.action = wisdomLocaleText(locale, s.action);
    t.caption = pick("Velk original wisdom signs · Edition 1", "Velk 原创人生智慧签 · 第 1 版");
    const QList<FortuneSign>& signs = FortuneDeck::signs();
    // The place in the deck, counted from 1: index 4 becomes slip 5. indexOf() gives -1 for a sign
    // that equals none in the deck, which turns into 0.
    t.slipNumber = int(signs.indexOf(s)) + 1;
    const QString number = QString::number(t.slipNumber);
    const QString count = QString::number(signs.size());
    t.slipLine = wisdomLocaleText(
        locale, BilingualText{QStringLiteral("Slip ") + number + QStringLiteral(" of ") + count,
                              QStringLiteral("第 ") + number + QStringLiteral(" 签，共 ") + count +
                                  QStringLiteral(" 签")});
    QStringList header{t.slipLine, t.themeTitle};
    // The date is checked along with the mode because it is dereferenced below. A daily draw
    // without a date takes the same branches as a free draw.
    const bool daily = draw.mode == FortuneMode::daily && draw.date;
    if (daily)
        header.append(*draw.date);
    t.header = header.join(QStringLiteral(" · "));
    t.basis = daily ? pick("The local calendar date and deck version select one slip. The same date and "
                           "version give the "
                           "same slip.",
                           "由本机公历日期和签库版本选签，同一日期、同一版本得到同一签。")
                    : pick("Each slip in the chosen theme pool has the same chance. With all themes "
                           "selected, the whole "
                           "deck is eligible.",
                           "在所选主题的签池中等概率抽取，选择全部主题时使用整套签库。");
    t.deckId = FortuneDeck::edition() + QStringLiteral(" · ") + s.id;
    // For a free draw seedLine and slipRule stay empty, and buildResult() leaves out the technical
    // line when it finds seedLine empty.
    if (daily) {
        const quint32 seed = FortuneDeck::dailySeed(*draw.date);
        // The formula is written out by hand beside the value from dailySeed(), so a change to the
        // hash or its input has to be repeated in this text.
        t.seedLine = QStringLiteral("FNV-1a(") + FortuneDeck::edition() + QLatin1Char('/') + *draw.date +
                     QStringLiteral(") = ") + QString::number(seed);
        // With 18 slips and a seed of 100 this reads "100 % 18 + 1 = 11". The right side is the
        // slip's place in the deck, not a result worked out here, so the line relies on
        // FortuneDeck::daily() choosing by the same rule.
        t.slipRule =
            QString::number(seed) + QStringLiteral(" % ") + count + QStringLiteral(" + 1 = ") + number;
    }
    t.passageNumber = s.hexagram.number();
    const ZhouyiPassage& passage = Zhouyi::forNumber(t.passageNumber);
    // Locales starting with "zh" share one text here, Traditional script included, unlike the
    // sign's own texts, which go through fortuneText().
    t.passageImage = locale.startsWith(u"zh") ? passage.image.zh : passage.image.en;
    t.sourceLink = pick("Zhouyi source", "《周易》原文") + QStringLiteral(" · ") +
                   QString::number(t.passageNumber) + QStringLiteral(" · ") +
                   wisdomLocaleText(locale, passage.name);
    return t;
}

// The data given to the AI button. Mode, id, theme and edition are fixed identifiers, while verse,
// meaning and action follow the locale. The date is present only for a daily draw that has one.
JsonValue fortuneLocalResult(const FortuneDraw& draw, QStringView locale)
{
    JsonValue result = JsonValue::object({{QStringLiteral("mode"), fortuneModeName(draw.mode)}});
    if (draw.mode == FortuneMode::daily && draw.date)
        result.insert(QStringLiteral("date"), *draw.date);
    result.insert(QStringLiteral("id"), draw.sign.id);
    result.insert(QStringLiteral("theme"), wisdomThemeName(draw.sign.theme));
    result.insert(QStringLiteral("edition"), FortuneDeck::edition());
    result.insert(QStringLiteral("verse"), fortuneText(locale, draw.sign.verse));
    result.insert(QStringLiteral("meaning"), wisdomLocaleText(locale, draw.sign.meaning));
    result.insert(QStringLiteral("action"), wisdomLocaleText(locale, draw.sign.action));
    return result;
}

// ---- page

FortuneContent::FortuneContent(DashboardController* controller, UseInAssistant useInAssistant,
                               QWidget* parent)
    : QWidget(parent), m_controller(controller), m_useInAssistant(std::move(useInAssistant))
{
    using namespace fortune_content_style;
    setObjectName(QStringLiteral("wisdom.fortune"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(gap);

    // The card's content stays the same widgets; only the card around it changes with its motif.
    m_chooseBody = new QWidget(this);
    auto* body = new QVBoxLayout(m_chooseBody);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(gap);
    auto* modes = new QWidget(m_chooseBody);
    auto* modeFlow = new FlowLayout(modes, chipGap, chipGap);
    m_dailyChip = new FilterChip(QString(), modes);
    m_dailyChip->setObjectName(QStringLiteral("wisdom.fortune.daily"));
    m_dailyChip->setCheckable(true);
    m_freeChip = new FilterChip(QString(), modes);
    m_freeChip->setObjectName(QStringLiteral("wisdom.fortune.free"));
    m_freeChip->setCheckable(true);
    modeFlow->addWidget(m_dailyChip);
    modeFlow->addWidget(m_freeChip);
    body->addWidget(modes);

    m_themeRow = new QWidget(m_chooseBody);
    auto* themeFlow = new FlowLayout(m_themeRow, chipGap, chipGap);
    m_allThemesChip = new FilterChip(QString(), m_themeRow);
    m_allThemesChip->setObjectName(QStringLiteral("wisdom.fortune.theme.all"));
    m_allThemesChip->setCheckable(true);
    themeFlow->addWidget(m_allThemesChip);
    // The chips are appended in the order of allWisdomThemes. themeChip(), retranslate() and
    // refresh() match chip and theme by that index, so the two lists must stay in step.
    for (const WisdomTheme theme : allWisdomThemes) {
        auto* chip = new FilterChip(QString(), m_themeRow);
        chip->setObjectName(QStringLiteral("wisdom.fortune.theme.") + wisdomThemeName(theme));
        chip->setCheckable(true);
        themeFlow->addWidget(chip);
        m_themeChips.append(chip);
        connect(chip, &QAbstractButton::clicked, this, [this, theme] { setTheme(theme); });
    }
    body->addWidget(m_themeRow);

    m_failureLine = wisdomLabel(m_chooseBody, QStringLiteral("wisdom.fortune.failure"));
    body->addWidget(m_failureLine);
    m_retryButton = new QPushButton(m_chooseBody);
    m_retryButton->setObjectName(QStringLiteral("wisdom.fortune.retry"));
    AppButtonStyles::setKind(m_retryButton, ButtonKind::text);
    body->addWidget(m_retryButton, 0, Qt::AlignLeading);
    m_drawButton = new QPushButton(m_chooseBody);
    m_drawButton->setObjectName(QStringLiteral("wisdom.fortune.draw"));
    AppButtonStyles::setKind(m_drawButton, ButtonKind::filled);
    body->addWidget(m_drawButton, 0, Qt::AlignLeading);
    // The stretch stays last. Cards are inserted before it at fixed places: the choice at 0, then
    // the activity card or the result.
    m_column->addStretch(1);
    // The draw timer does not exist yet. This call works because m_result is still null, so the
    // motif test is settled before it would ask drawing().
    syncChooseCard();

    connect(m_dailyChip, &QAbstractButton::clicked, this, [this] {
        // A click toggles a checkable chip, so clicking the active one would uncheck it; refresh()
        // sets it back. A reload is needed only when the mode changes or the shown sign is not
        // today's, for example after midnight.
        const bool today = m_draw && m_draw->date && *m_draw->date == calendarKey(this->today());
        if (m_mode == FortuneMode::daily && today)
            refresh();
        else
            load(FortuneMode::daily);
    });
    // Clicking the active free chip keeps the sign on screen and only restores the chip's checked
    // state.
    connect(m_freeChip, &QAbstractButton::clicked, this, [this] {
        if (m_mode == FortuneMode::free)
            refresh();
        else
            load(FortuneMode::free);
    });
    // No theme stands for the whole deck.
    connect(m_allThemesChip, &QAbstractButton::clicked, this, [this] { setTheme(std::nullopt); });
    connect(m_retryButton, &QAbstractButton::clicked, this, [this] { load(m_mode); });
    connect(m_drawButton, &QAbstractButton::clicked, this, [this] { pickFree(); });

    m_drawTimer = new QTimer(this);
    m_drawTimer->setSingleShot(true);
    m_drawTimer->setInterval(drawMilliseconds);
    connect(m_drawTimer, &QTimer::timeout, this, [this] {
        if (!m_pending)
            return;
        // The pending draw is taken out before it is shown, so m_pending is empty again when the
        // coroutine starts. A single-shot timer is already inactive in its timeout, so drawing()
        // is false here and the result can appear.
        FortuneDraw draw = std::move(*m_pending);
        m_pending.reset();
        showFreeDraw(std::move(draw));
    });

    bindRetranslate(this, [this] { retranslate(); });
    // The draw icon and the failure line take their colors from the theme, so a theme change goes
    // through retranslate() as well.
    onThemeChanged(this, [this] {
        retranslate();
        if (m_result && m_resultDark != ThemeContext::of(this).isDark())
            rebuildResult();
    });
    // Must come after the timer is created, since refresh() asks drawing(), which reads it.
    refresh();
    // The tree the page sits in is complete once the event loop runs again.
    QMetaObject::invokeMethod(
        this, [this] { load(FortuneMode::daily); }, Qt::QueuedConnection);
}

FortuneContent::~FortuneContent() = default;

// Null while no result is shown. For a free draw this is the reveal wrapper around the built view,
// for a daily sign the view itself.
QWidget* FortuneContent::resultView() const
{
    return m_result.data();
}
FortuneSlip* FortuneContent::slip() const
{
    return m_slip.data();
}
ToolResult* FortuneContent::resultBar() const
{
    return m_resultBar.data();
}
QPushButton* FortuneContent::clearButton() const
{
    return m_clearButton.data();
}
// Null for a free draw, which has no seed to show.
QLabel* FortuneContent::technicalLine() const
{
    return m_technical.data();
}
QWidget* FortuneContent::sourceLink() const
{
    return m_sourceLink.data();
}
// Present only while a free draw is held back by the timer.
QWidget* FortuneContent::activity() const
{
    return m_activity.data();
}
WisdomCard* FortuneContent::chooseCard() const
{
    return m_chooseCard.data();
}
WisdomBasis* FortuneContent::basis() const
{
    return m_basis.data();
}
WisdomAiButton* FortuneContent::aiButton() const
{
    return m_aiButton.data();
}

// Looks the services up once, starting from this widget, so it has to run after the page has its
// place in the widget tree. Until then the clock, random source and store are null and the methods
// using them check for that.
void FortuneContent::ensureServices()
{
    if (m_servicesBound)
        return;
    // Set before the lookup, so a first call that finds no services is final for this page and the
    // lifecycle signal is connected only once.
    m_servicesBound = true;
    const WisdomPageServices services = WisdomPageServices::of(this);
    m_clock = services.clock;
    m_random = services.random;
    m_lifecycle = services.lifecycle;
    if (m_lifecycle)
        connect(m_lifecycle, &AppLifecycle::changed, this, [this] { onLifecycle(); });
    // Outside an application nothing is kept: every load then fails and says so.
    if (services.preferences)
        m_store = std::make_shared<WisdomStore>(services.preferences, m_clock);
}

// The calendar day in the clock's own zone, not in UTC: 23:30 UTC on 30 March is already 31 March
// in a zone at +08:00. Before a clock is bound the system date is used.
QDate FortuneContent::today() const
{
    if (!m_clock)
        return QDate::currentDate();
    return m_clock->now().toDateTime().toTimeZone(m_clock->localZone()).date();
}

// The running timer is itself the drawing state; no separate flag exists. Code that starts or
// stops it must call refresh() afterwards.
bool FortuneContent::drawing() const
{
    return m_drawTimer->isActive();
}

// True while a load, save or clear is under way or a draw is being animated; the choice controls
// are disabled then.
bool FortuneContent::locked() const
{
    return m_busy || drawing();
}

// For a theme not in the list the index equals the list's size, and value() then gives null
// instead of reading past the end.
FilterChip* FortuneContent::themeChip(WisdomTheme theme) const
{
    const auto at = std::find(allWisdomThemes.begin(), allWisdomThemes.end(), theme);
    return m_themeChips.value(int(at - allWisdomThemes.begin()));
}

void FortuneContent::load(FortuneMode mode)
{
    if (!m_started)
        m_started = true;
    // Has to come first, because runLoad() reads the store and today's date at its start.
    ensureServices();
    // The returned task is dropped. A QCoro task runs at once up to its first suspension, so the
    // page is already marked busy when load() returns.
    runLoad(mode);
}

// Drops the current and pending draw, shows the busy state, then asks the store for the last draw
// of this mode. A daily sign that is not stored is computed and saved; a free draw that is not
// stored simply leaves the page without a result.
QCoro::Task<> FortuneContent::runLoad(FortuneMode mode)
{
    QPointer<FortuneContent> self(this);
    // Each load takes a new number. If load 1 is still waiting when load 2 starts, load 1 resumes
    // with run 1 against m_loadRun 2 and leaves without overwriting the newer state.
    const quint64 run = ++m_loadRun;
    m_drawTimer->stop();
    m_pending.reset();
    m_mode = mode;
    m_draw.reset();
    m_busy = true;
    m_failed = false;
    refresh();
    // The local shared pointer keeps the store alive across the waits, even if the page is
    // destroyed meanwhile.
    const std::shared_ptr<WisdomStore> store = m_store;
    // The day is fixed before the first wait, so the lookup and a newly computed sign agree even
    // if midnight passes in between.
    const QDate day = today();
    std::optional<FortuneDraw> draw;
    bool failed = false;
    try {
        if (!store)
            throw std::runtime_error("no preferences store");
        QCoro::Task<std::optional<FortuneDraw>> loading = store->loadFortune(day, mode);
        draw = co_await loading;
        // self is tested first because m_loadRun is a member and must not be read once the page is
        // gone.
        if (!self || run != m_loadRun)
            co_return;
        if (!draw && mode == FortuneMode::daily) {
            // The day's sign is stored the first time it is seen.
            draw = FortuneDeck::daily(day);
            QCoro::Task<> saving = store->saveFortune(*draw);
            co_await saving;
        }
    } catch (const std::exception&) {
        // If only the saving failed, draw already holds the sign. It is then shown together with
        // the failure, and refresh() words the message by whether a draw exists.
        failed = true;
    }
    // Checked again because saving is a second wait, and because an exception can land here after
    // the page is gone or a newer load has begun.
    if (!self || run != m_loadRun)
        co_return;
    m_draw = std::move(draw);
    m_failed = failed;
    m_busy = false;
    refresh();
}

// Sets the pool for the next free draw; the sign on screen stays. While locked the choice is
// ignored, but refresh() still runs so that the clicked chip shows the real theme again.
void FortuneContent::setTheme(std::optional<WisdomTheme> theme)
{
    if (!locked())
        m_theme = theme;
    refresh();
}

// The sign is chosen right here; the timer only delays showing it. With reduced motion the delay
// is skipped.
void FortuneContent::pickFree()
{
    if (locked() || !m_random)
        return;
    FortuneDraw draw = FortuneDeck::draw(*m_random, m_theme);
    if (PlatformAppearance::instance().reducedMotion()) {
        showFreeDraw(std::move(draw));
        return;
    }
    // refresh() comes after the timer starts, so that it sees drawing() as true, puts up the
    // activity card and removes the old result.
    m_pending = std::move(draw);
    m_drawTimer->start();
    refresh();
}

// The held-back sign was neither shown nor saved, so dropping it is enough. m_draw still holds the
// sign from before, and refresh() builds its result again.
void FortuneContent::cancelDraw()
{
    if (!drawing())
        return;
    m_drawTimer->stop();
    m_pending.reset();
    refresh();
}

// Shows the sign first and saves it afterwards. A failed save brings up a passing message and
// leaves the sign on screen, without the failure line and retry button.
QCoro::Task<> FortuneContent::showFreeDraw(FortuneDraw draw)
{
    QPointer<FortuneContent> self(this);
    const std::shared_ptr<WisdomStore> store = m_store;
    m_busy = true;
    // Copied, not moved, because the same draw is handed to the store below.
    m_draw = draw;
    m_failed = false;
    refresh();
    try {
        if (!store)
            throw std::runtime_error("no preferences store");
        QCoro::Task<> saving = store->saveFortune(std::move(draw));
        co_await saving;
    } catch (const std::exception&) {
        if (self)
            TransientMessageBar::show(this, l10n().personalSaveFailed());
    }
    // The page may have been closed during the save; its members can be touched only if it still
    // exists.
    if (!self)
        co_return;
    m_busy = false;
    refresh();
}

void FortuneContent::clear()
{
    runClear();
}

// Asks first, then removes the stored sign of the current mode. The sign leaves the screen only
// once the store has cleared it; if that fails it stays and a message is shown.
QCoro::Task<> FortuneContent::runClear()
{
    QPointer<FortuneContent> self(this);
    QCoro::Task<bool> asking = confirmToolChange(
        this, fortuneUi("Forget the last sign shown on this device?", "清除这台设备缓存的上一次签文？"),
        fortuneUi("Clear", "清除"));
    const bool confirmed = co_await asking;
    // The state is checked after the answer, since a load or save may have started, or the page
    // closed, while the question was open.
    if (!confirmed || !self || m_busy)
        co_return;
    const std::shared_ptr<WisdomStore> store = m_store;
    m_busy = true;
    refresh();
    try {
        if (!store)
            throw std::runtime_error("no preferences store");
        QCoro::Task<> clearing = store->clearFortune(m_mode);
        co_await clearing;
        if (self) {
            m_draw.reset();
            m_failed = false;
        }
    } catch (const std::exception&) {
        if (self)
            TransientMessageBar::show(this, l10n().personalSaveFailed());
    }
    if (!self)
        co_return;
    m_busy = false;
    refresh();
}

// Renews the daily sign when the app comes back on a later day. A page with no draw, such as after
// a failed load, is also tried again; free draws and running operations are left alone.
void FortuneContent::onLifecycle()
{
    if (!m_lifecycle || m_lifecycle->state() != AppLifecycleState::resumed)
        return;
    if (m_busy || m_mode != FortuneMode::daily)
        return;
    if (!m_draw || !m_draw->date || *m_draw->date != calendarKey(today()))
        load(FortuneMode::daily);
}

void FortuneContent::retranslate()
{
    const AppTheme& theme = ThemeContext::of(this);
    if (m_chooseCard && m_chooseCard->heading())
        m_chooseCard->heading()->setText(fortuneUi("Choose a draw", "选择抽签方式"));
    m_dailyChip->setLabel(fortuneUi("Daily sign", "每日一签"));
    m_freeChip->setLabel(fortuneUi("Free draw", "自由抽签"));
    m_allThemesChip->setLabel(fortuneUi("All themes", "全部主题"));
    for (int i = 0; i < m_themeChips.size(); ++i)
        m_themeChips.at(i)->setLabel(wisdomText(wisdomThemeTitle(allWisdomThemes.at(size_t(i)))));
    // Qt buttons read "&" as a shortcut marker, so translated text is escaped before it is set.
    m_retryButton->setText(escapeMnemonic(l10n().toolRetry()));
    m_drawButton->setText(escapeMnemonic(fortuneUi("Draw a sign", "抽一支签")));
    m_drawButton->setIcon(AppIcons::icon(AppIcon::wisdomCards, theme.scheme.onPrimary, theme.scheme.onSurface,
                                         fortune_content_style::buttonIcon));
    wisdomStyleLabel(m_failureLine, AppTypography::supportingText(theme).withColor(theme.scheme.error));
    // refresh() sets the failure text again, but it rebuilds the result only when the draw has
    // changed. The result's texts are fixed when it is built, so it is rebuilt separately
    // afterwards.
    refresh();
    if (m_result)
        rebuildResult();
}

// Derives the widgets' state from the members and can be called repeatedly. The order matters:
// activity card first, then the result, then the choice card, whose motif depends on both.
void FortuneContent::refresh()
{
    const bool lockedNow = locked();
    const bool free = m_mode == FortuneMode::free;
    // setChecked() does not emit clicked, so this cannot set off the chips' click handlers and
    // start a load.
    m_dailyChip->setChecked(!free);
    m_freeChip->setChecked(free);
    m_dailyChip->setEnabled(!lockedNow);
    m_freeChip->setEnabled(!lockedNow);
    m_themeRow->setVisible(free);
    m_allThemesChip->setChecked(!m_theme);
    m_allThemesChip->setEnabled(!lockedNow);
    for (int i = 0; i < m_themeChips.size(); ++i) {
        m_themeChips.at(i)->setChecked(m_theme == allWisdomThemes.at(size_t(i)));
        m_themeChips.at(i)->setEnabled(!lockedNow);
    }
    m_failureLine->setVisible(m_failed);
    // With a draw present it was the saving that failed; without one the stored sign could not be
    // read.
    m_failureLine->setText(m_draw ? l10n().personalSaveFailed()
                                  : fortuneUi("Could not restore your sign.", "无法读取本机签文。"));
    m_retryButton->setVisible(m_failed);
    m_retryButton->setEnabled(!lockedNow);
    m_drawButton->setVisible(free);
    m_drawButton->setEnabled(!lockedNow);

    // The activity card stands in for the result while a free draw is animated.
    if (drawing() && !m_activity) {
        auto* card = new WisdomActivity(
            AppIcon::wisdomCards, fortuneUi("Drawing your sign…", "正在抽取签文…"), [this] { cancelDraw(); },
            this);
        m_activity = card;
        // Directly below the choice card. An old result still in the layout moves down one place
        // and is removed further below.
        m_column->insertWidget(1, card);
    } else if (!drawing() && m_activity) {
        m_activity->hide();
        // Deleted later, not at once, because cancelDraw() can be called from this card's own
        // callback.
        m_activity->deleteLater();
        m_activity = nullptr;
    }

    const bool showResult = m_draw && !drawing();
    if (!showResult) {
        if (m_result) {
            m_result->hide();
            m_result->deleteLater();
            m_result = nullptr;
            // Forgotten along with the view, so that the same draw is built again when it returns,
            // as after a cancelled animation.
            m_resultDraw.reset();
        }
    } else if (!m_result || m_resultDraw != m_draw) {
        rebuildResult();
    }
    if (m_clearButton)
        m_clearButton->setEnabled(!m_busy);
    syncChooseCard();
    emit stateChanged();
}

// Replaces the card around the controls when the motif has to appear or vanish, and does nothing
// when the present card already fits.
void FortuneContent::syncChooseCard()
{
    // The motif stands behind the choice while nothing is shown or a draw is animating.
    const bool motif = !m_result || drawing();
    if (m_chooseCard && m_chooseCard->watermarkKind().has_value() == motif)
        return;
    auto* card = new WisdomCard(fortuneUi("Choose a draw", "选择抽签方式"),
                                motif ? std::optional(WisdomWatermarkKind::fortune) : std::nullopt, {}, this);
    card->setObjectName(QStringLiteral("wisdom.fortune.choose"));
    // The controls must move to the new card before the old one is deleted, or they would be
    // destroyed with it.
    card->addChild(m_chooseBody);
    if (m_chooseCard) {
        m_column->replaceWidget(m_chooseCard, card);
        m_chooseCard->hide();
        m_chooseCard->deleteLater();
    } else {
        m_column->insertWidget(0, card);
    }
    // Qt hides a widget when its parent changes, so the moved controls have to be shown again.
    m_chooseBody->show();
    m_chooseCard = card;
}

// Throws away the present view and builds a new one from m_draw, even if the draw is the same, as
// a language or theme change requires.
void FortuneContent::rebuildResult()
{
    if (m_result) {
        m_result->hide();
        m_result->deleteLater();
        m_result = nullptr;
    }
    if (!m_draw || drawing())
        return;
    // Remembers what the view was built from, so that refresh() can tell whether it is still
    // current and avoid replaying the reveal.
    m_resultDraw = m_draw;
    m_resultDark = ThemeContext::of(this).isDark();
    QWidget* view = buildResult(*m_draw);
    // Every new free draw fades and rises in; the daily sign is simply there.
    if (m_draw->mode == FortuneMode::free)
        view = new WisdomResultReveal(view, this);
    m_result = view;
    m_column->insertWidget(m_activity ? 2 : 1, m_result);
    // The button is new and starts enabled, while a free draw is usually still being saved at this
    // moment.
    if (m_clearButton)
        m_clearButton->setEnabled(!m_busy);
}

// Builds the whole result for one draw and points the members for its parts at the new widgets.
// The caller places the view in the page.
QWidget* FortuneContent::buildResult(const FortuneDraw& draw)
{
    using namespace fortune_content_style;
    const AppTheme& theme = ThemeContext::of(this);
    const FortuneResultTexts t = fortuneResultTexts(draw, l10n().localeTag());
    auto* view = new QWidget(this);
    view->setObjectName(QStringLiteral("wisdom.fortune.result"));
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(gap);

    m_slip = new FortuneSlip(t.header, t.title, t.imagery, draw.sign.hexagram, t.verse, view);
    column->addWidget(m_slip);

    const auto addText = [](QWidget* card, QVBoxLayout* body, const QString& name, const QString& text,
                            const TextStyle& style, bool selectable = false) {
        auto* label = wisdomLabel(card, name, selectable);
        label->setText(text);
        wisdomStyleLabel(label, style);
        body->addWidget(label);
        return label;
    };

    auto* wordsCard = new WisdomCard(fortuneUi("In everyday words", "白话解签"), std::nullopt, {}, view);
    wordsCard->setObjectName(QStringLiteral("wisdom.fortune.words"));
    QVBoxLayout* words = wordsCard->column();
    addText(wordsCard, words, QStringLiteral("wisdom.fortune.image"), t.image, theme.text.bodyLarge);
    addText(wordsCard, words, QStringLiteral("wisdom.fortune.meaning"), t.meaning, theme.text.bodyLarge);
    column->addWidget(wordsCard);

    auto* tryCard = new WisdomCard(fortuneUi("One thing to try", "行动建议"), std::nullopt, {}, view);
    tryCard->setObjectName(QStringLiteral("wisdom.fortune.try"));
    QVBoxLayout* tryBody = tryCard->column();
    addText(tryCard, tryBody, QStringLiteral("wisdom.fortune.action"), t.action, theme.text.bodyLarge);
    addText(tryCard, tryBody, QStringLiteral("wisdom.fortune.caption"), t.caption, theme.text.bodySmall);
    column->addWidget(tryCard);

    auto* basisCard = new WisdomBasis({}, view);
    basisCard->setObjectName(QStringLiteral("wisdom.fortune.basis"));
    m_basis = basisCard;
    auto* basisBody = new QWidget;
    auto* basis = new QVBoxLayout(basisBody);
    basis->setContentsMargins(0, 0, 0, 0);
    basis->setSpacing(gap);
    basisCard->addBasisChild(basisBody);
    addText(basisCard, basis, QStringLiteral("wisdom.fortune.slipLine"), t.slipLine, theme.text.titleSmall);
    addText(basisCard, basis, QStringLiteral("wisdom.fortune.basisText"), t.basis,
            AppTypography::supportingText(theme));
    QLabel* deck = addText(basisCard, basis, QStringLiteral("wisdom.fortune.deckId"), t.deckId,
                           AppTypography::technicalText(theme), true);
    // The id and the formula below keep their left-to-right order in right-to-left languages;
    // AlignAbsolute stops Qt from mirroring the left alignment.
    deck->setLayoutDirection(Qt::LeftToRight);
    deck->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    if (!t.seedLine.isEmpty()) {
        m_technical =
            addText(basisCard, basis, QStringLiteral("wisdom.fortune.seed"),
                    t.seedLine + QLatin1Char('\n') + t.slipRule, AppTypography::technicalText(theme), true);
        m_technical->setLayoutDirection(Qt::LeftToRight);
        m_technical->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    } else {
        // Cleared so that the label of an earlier daily sign is not kept for a free draw.
        m_technical = nullptr;
    }
    addText(basisCard, basis, QStringLiteral("wisdom.fortune.note"),
            fortuneUi("Velk writes the verse and reflection. The linked Zhouyi passage provides the imagery.",
                      "签诗与白话均由 Velk 编写，关联的《周易》卦象是取象出处。"),
            AppTypography::supportingText(theme));
    auto* section = new AppTextSection(fortuneUi("The Image · Zhouyi", "《周易》大象传"), 3, basisCard);
    section->setObjectName(QStringLiteral("wisdom.fortune.passage"));
    auto* passage = wisdomLabel(section, QStringLiteral("wisdom.fortune.passage.text"), true);
    passage->setText(t.passageImage);
    wisdomStyleLabel(passage, theme.text.bodyLarge);
    section->addWidget(passage);
    basis->addWidget(section);
    // The link's callback holds a guarded pointer, so a click does nothing once the page is gone.
    QPointer<FortuneContent> self(this);
    auto* link = new AppTextLink(
        t.sourceLink,
        [self] {
            if (self)
                openWisdomSource(self, Zhouyi::originalSource());
        },
        basisCard);
    link->setObjectName(QStringLiteral("wisdom.fortune.source"));
    m_sourceLink = link;
    basis->addWidget(link, 0, Qt::AlignLeading);
    column->addWidget(basisCard);

    // Free draws use the dailySign kind too; the mode field in the JSON tells the two apart.
    auto* ai = new WisdomAiButton(WisdomAiContext{WisdomInterpretation::dailySign,
                                                  fortuneLocalResult(draw, l10n().localeTag()), std::nullopt},
                                  {}, view);
    m_aiButton = ai;
    column->addWidget(ai, 0, Qt::AlignLeading);

    m_resultBar = new ToolResult(t.resultText(), DashboardTool::dailyFortune, m_controller, m_useInAssistant,
                                 false, nullptr, view);
    column->addWidget(m_resultBar);

    m_clearButton = new QPushButton(escapeMnemonic(fortuneUi("Forget last sign", "清除本机签文缓存")), view);
    m_clearButton->setObjectName(QStringLiteral("wisdom.fortune.clear"));
    AppButtonStyles::setKind(m_clearButton, ButtonKind::text);
    connect(m_clearButton, &QAbstractButton::clicked, this, [this] { clear(); });
    column->addWidget(m_clearButton, 0, Qt::AlignLeading);
    return view;
}

} // namespace velk
