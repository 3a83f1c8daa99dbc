#include "world_clock_support.h"

#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/time/clock.h"
#include "core/widgets/app_dropdown.h"
#include "core/widgets/elided_label.h"
#include "features/toolbox/application/clock/clock_services.h"
#include "features/toolbox/presentation/clock/visible_clock.h"
#include "features/toolbox/presentation/world_clock/clock_card.h"
#include "features/toolbox/presentation/world_clock/world_clock_dial.h"
#include "features/toolbox/presentation/world_clock/world_clock_labels.h"
#include "features/toolbox/presentation/world_clock/world_clock_panel.h"

#include <QApplication>
#include <QFile>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

namespace velk::test {
namespace {

using C = WorldClockCity;
using namespace std::chrono_literals;

QCoro::Task<WorldClockHolidays> shippedOrEmpty(QString path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        co_return WorldClockHolidays();
    co_return WorldClockHolidays::parse(file.readAll());
}

class PanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ThemeContext::instance().apply(Brightness::light);
        Localization::instance().setLocale(LocaleTag(u"en"_qs));
        PlatformAppearance::Overrides overrides;
        overrides.textScale = 1.0;
        overrides.use24HourFormat = true;
        overrides.reducedMotion = false;
        PlatformAppearance::instance().setOverrides(overrides);
        install(*Instant::parse(u"2026-03-02T09:00:00Z"), QTimeZone("Asia/Tokyo"));
    }
    void TearDown() override
    {
        PlatformAppearance::instance().clearOverrides();
        ClockServices::reset();
    }

    void install(Instant now, QTimeZone zone)
    {
        clock = std::make_shared<FakeClock>(now, std::move(zone));
        timers = std::make_shared<FakeTimerSource>();
        ClockServices services{clock, timers};
        services.holidays = [] { return shippedOrEmpty(shippedHolidayFile()); };
        services.deviceCountry = [] { return std::optional<QString>(); };
        ClockServices::set(std::move(services));
    }

    std::unique_ptr<WorldClockPanel> panel(std::optional<DashboardLocation> location, QList<C> cities,
                                           bool compact, WorldClockPanel::OnCityChanged changed = {},
                                           int width = 620)
    {
        auto view = std::make_unique<WorldClockPanel>(std::move(location), std::move(cities),
                                                      std::move(changed), compact);
        view->resize(width, 800);
        // The full form makes its cards over a few turns.
        drainEvents(20);
        return view;
    }

    static QStringList titles(const WorldClockPanel& view)
    {
        QStringList out;
        for (ClockCard* card : view.cards())
            out.append(card->title());
        return out;
    }

    std::shared_ptr<FakeClock> clock;
    std::shared_ptr<FakeTimerSource> timers;
    const QList<C> slotCities{C::newYork, C::london, C::tokyo, C::beijing};
};

TEST_F(PanelTest, CardsFollowTheDeviceCityThePlaceAndTheSlots)
{
    const DashboardLocation inTokyo =
        placeAt(35.68, 139.75, u"Asia/Tokyo"_qs, u"JP"_qs, DashboardLocationSource::device);
    auto compact = panel(inTokyo, slotCities, true, {}, 472);
    EXPECT_EQ(titles(*compact), (QStringList{u"Tokyo"_qs, u"New York"_qs, u"London"_qs, u"Beijing"_qs}));
    EXPECT_TRUE(compact->cards().first()->model().isCurrent);
    EXPECT_EQ(compact->gridLayout().columns, 4);

    auto full = panel(inTokyo, slotCities, false);
    EXPECT_EQ(full->cards().size(), 11); // current + the ten other cities

    // A device that matches no city: twelve cards, thirteen with a place outside the cities' zones.
    install(*Instant::parse(u"2026-03-02T09:00:00Z"), QTimeZone("Asia/Kathmandu"));
    EXPECT_EQ(panel(std::nullopt, slotCities, false)->cards().size(), 12);
    const DashboardLocation vienna = placeAt(48.21, 16.37, u"Europe/Vienna"_qs, u"AT"_qs);
    auto withPlace = panel(vienna, slotCities, false);
    ASSERT_EQ(withPlace->cards().size(), 13);
    EXPECT_EQ(withPlace->cardKeys().at(1), u"clock.location"_qs);
    EXPECT_EQ(panel(vienna, slotCities, true)->cards().size(), 4); // no place card on the dashboard card
}

TEST_F(PanelTest, ACityInTwoSlotsShowsOnceWithTheFirstSlotsPicker)
{
    QList<std::pair<int, C>> chosen;
    auto view =
        panel(std::nullopt, {C::newYork, C::london, C::tokyo, C::london}, false, [&](int slot, C city) {
            chosen.append({slot, city});
        });
    int londons = 0;
    for (ClockCard* card : view->cards())
        londons += card->model().city == C::london;
    EXPECT_EQ(londons, 1);
    ClockCard* london = view->card(u"london"_qs);
    ASSERT_TRUE(london && london->hasPicker());
    london->model().onCityChanged(C::paris);
    EXPECT_EQ(chosen, (QList<std::pair<int, C>>{{1, C::paris}}));
    EXPECT_FALSE(view->card(u"paris"_qs)->hasPicker()); // no slot, no picker
    EXPECT_FALSE(panel(std::nullopt, slotCities, false)->card(u"london"_qs)->hasPicker()); // no callback
}

TEST_F(PanelTest, CompactCardsKeepTheirIdentityBySlotAcrossTicksAndCityChanges)
{
    auto view = panel(std::nullopt, slotCities, true, [](int, C) {});
    ClockCard* slot1 = view->card(u"slot.1"_qs);
    ASSERT_TRUE(slot1);
    view->setInputs(std::nullopt, {C::newYork, C::paris, C::tokyo, C::beijing}, [](int, C) {});
    EXPECT_EQ(view->card(u"slot.1"_qs), slot1);
    EXPECT_EQ(slot1->title(), u"Paris"_qs);
}

TEST_F(PanelTest, ShownCardsTickEverySecondAndHiddenOnesDoNot)
{
    auto view = panel(std::nullopt, slotCities, false);
    view->show();
    drainEvents();
    ClockCard* london = view->card(u"london"_qs);
    const qint64 before = london->model().time.msSinceEpoch;
    clock->advance(1'000'000);
    timers->advance(1s);
    EXPECT_EQ(london->model().time.msSinceEpoch, before + 1000);
    EXPECT_EQ(view->card(u"london"_qs), london);
    view->hide();
    clock->advance(5'000'000);
    timers->advance(5s);
    EXPECT_EQ(london->model().time.msSinceEpoch, before + 1000);
    EXPECT_EQ(timers->activeCount(), 0);
}

TEST_F(PanelTest, ATickMovesTheTimeAndMidnightTheDateAndLight)
{
    // 23:59:58 in London: a tick within the day moves the time alone, the next one turns the day.
    install(*Instant::parse(u"2026-03-02T23:59:58Z"), QTimeZone("Asia/Tokyo"));
    auto view = panel(std::nullopt, slotCities, false);
    view->show();
    drainEvents();
    ClockCard* london = view->card(u"london"_qs);
    ASSERT_NE(london, nullptr);
    EXPECT_EQ(london->dateText(), u"Monday, March 2, 2026"_qs);
    clock->advance(1'000'000);
    timers->advance(1s);
    EXPECT_EQ(london->timeText(), u"23:59"_qs);
    EXPECT_EQ(london->dateText(), u"Monday, March 2, 2026"_qs);
    clock->advance(1'000'000);
    timers->advance(1s);
    EXPECT_EQ(london->timeText(), u"00:00"_qs);
    EXPECT_EQ(london->dateText(), u"Tuesday, March 3, 2026"_qs);
    EXPECT_EQ(london->lightText(), u"Nighttime"_qs);
    // Six hours on, the light has turned.
    clock->advance(6LL * 3600 * 1'000'000);
    timers->advance(1s);
    EXPECT_EQ(london->timeText(), u"06:00"_qs);
    EXPECT_EQ(london->lightText(), u"Daytime"_qs);
    EXPECT_EQ(view->card(u"london"_qs), london);
}

TEST_F(PanelTest, GridColumnsWidthsAndSideBySide)
{
    struct Case {
        qreal width;
        bool compact;
        qreal scale;
        int columns;
        qreal content;
        bool sideBySide;
    };
    const Case cases[] = {
        {500, false, 1, 1, 476, true}, {620, false, 1, 2, 282, false},  {327, false, 1, 1, 303, false},
        {328, false, 1, 1, 304, true}, {2000, false, 1, 4, 470, false}, {900, false, 1.5, 2, 422, false},
        {240, true, 1, 2, 92, false},  {400, true, 1, 2, 172, false},   {472, true, 1, 4, 88, false},
        {100, true, 1, 1, 76, false},  {0, false, 1, 1, 0, false},
    };
    for (const Case& c : cases) {
        const ClockGridLayout layout = clockGridLayout(c.width, c.compact, c.scale);
        EXPECT_EQ(layout.columns, c.columns) << c.width;
        EXPECT_DOUBLE_EQ(layout.contentWidth, c.content) << c.width;
        EXPECT_EQ(layout.sideBySide, c.sideBySide) << c.width;
    }
}

TEST_F(PanelTest, DeviceCardWithoutCityIsTitledByTheZoneAndAdvisesByStatus)
{
    // Kathmandu: no clock city, so no flag, no coordinates and no calendar.
    install(*Instant::parse(u"2026-03-02T04:15:00Z"), QTimeZone("Asia/Kathmandu")); // Monday 10:00
    auto view = panel(std::nullopt, slotCities, false);
    ClockCard* current = view->cards().first();
    EXPECT_EQ(current->title(), QTimeZone("Asia/Kathmandu").abbreviation(QDateTime::currentDateTimeUtc()));
    EXPECT_FALSE(current->hasFlag());
    EXPECT_TRUE(current->coordinatesText().isEmpty());
    EXPECT_TRUE(current->countryText().isEmpty());
    EXPECT_EQ(current->timeText(), u"10:00"_qs);
    EXPECT_EQ(current->offsetText(), u"UTC+05:45"_qs);
    EXPECT_EQ(current->dateText(), u"Monday, March 2, 2026"_qs);
    EXPECT_EQ(current->workInfo()->values(),
              (QStringList{u"09:00 \u2013 18:00"_qs, u"Working"_qs, u"Calendar unavailable"_qs,
                           u"Confirm local holiday first"_qs}));
    clock->advance(10LL * 3600 * 1'000'000);
    timers->advance(1s);
    view->show();
    drainEvents();
    EXPECT_EQ(current->timeText(), u"20:00"_qs);
    EXPECT_EQ(current->workInfo()->values().mid(1, 1), QStringList{u"After work"_qs});
    EXPECT_EQ(current->workInfo()->values().last(), u"Try again during office hours"_qs);
    EXPECT_EQ(current->lightText(), u"Nighttime"_qs);
}

TEST_F(PanelTest, LondonOnChristmasDayShowsTheHoliday)
{
    install(*Instant::parse(u"2026-12-25T10:00:00Z"), QTimeZone("Asia/Tokyo"));
    auto view = panel(std::nullopt, slotCities, false);
    ASSERT_TRUE(waitUntil([&] { return view->calendarLoaded(); }));
    ClockCard* london = view->card(u"london"_qs);
    EXPECT_EQ(london->timeText(), u"10:00"_qs);
    EXPECT_EQ(london->workInfo()->values(),
              (QStringList{u"09:00 \u2013 18:00"_qs, u"Public holiday"_qs, u"Christmas Day"_qs,
                           u"Try again during office hours"_qs}));
    EXPECT_EQ(london->coordinatesText(), u"51.50°N · 0.12°W"_qs);
    EXPECT_EQ(london->countryText(), u"United Kingdom"_qs);
    EXPECT_TRUE(london->hasFlag());
    EXPECT_EQ(view->card(u"newYork"_qs)->coordinatesText(), u"40.75°N · 73.98°W"_qs);
}

// Side by side, a one-line value ("None today") stays level with a neighbour that wraps ("Try
// again during office hours"); it used to sink to the middle of the taller cell.
TEST_F(PanelTest, WorkValuesSideBySideStartLevel)
{
    install(*Instant::parse(u"2026-03-02T23:00:00Z"), QTimeZone("Asia/Tokyo")); // 08:00 Tokyo, before work
    auto view = panel(std::nullopt, slotCities, false, {}, 1280);
    view->show();
    ASSERT_TRUE(waitUntil([&] { return view->calendarLoaded(); }));
    drainEvents();
    ClockCard* tokyo = view->card(u"tokyo"_qs);
    ASSERT_NE(tokyo, nullptr);
    WorkInfo* info = tokyo->workInfo();
    ASSERT_TRUE(info->twoColumns());
    const QList<ElidedLabel*> values = info->findChildren<ElidedLabel*>(u"clock.workValue"_qs);
    ASSERT_EQ(values.size(), 4);
    EXPECT_EQ(values[2]->text(), u"None today"_qs);
    EXPECT_EQ(values[3]->text(), u"Try again during office hours"_qs);
    ASSERT_GT(values[3]->visibleLines().size(), 1) << "the advice no longer wraps; the case proves nothing";
    const auto top = [info](const QWidget* w) { return w->mapTo(info, QPoint(0, 0)).y(); };
    EXPECT_EQ(top(values[2]), top(values[3]));
    EXPECT_EQ(top(values[0]), top(values[1]));
}

TEST_F(PanelTest, CoordinatesAndRibbonGeometry)
{
    EXPECT_EQ(formatCoordinate(u'N', u'S', 0.001), u"0.00°N"_qs);
    EXPECT_EQ(formatCoordinate(u'N', u'S', -0.004), u"0.00°S"_qs);
    EXPECT_EQ(formatCoordinate(u'N', u'S', -0.0), u"0.00°N"_qs);
    EXPECT_EQ(formatCoordinate(u'N', u'S', -23.5567), u"23.56°S"_qs);

    const auto ribbon = measureClockRibbon(QSizeF(40, 16), 105, 1);
    ASSERT_TRUE(ribbon);
    EXPECT_NEAR(ribbon->b, 56.083, 0.001);
    EXPECT_NEAR(ribbon->c, 36.083, 0.001);
    EXPECT_NEAR(ribbon->t, 20, 1e-9);
    EXPECT_FALSE(measureClockRibbon(QSizeF(40, 16), 104, 1));
    EXPECT_FALSE(measureClockRibbon(QSizeF(80, 16), 500, 1)); // a side over 80
    EXPECT_DOUBLE_EQ(workInfoTwoColumnMinWidth(1), 272);
}

TEST_F(PanelTest, NarrowCurrentCardShowsTheChipAndWideOneTheRibbon)
{
    auto wide = panel(std::nullopt, slotCities, false, {}, 620);
    EXPECT_TRUE(wide->cards().first()->hasRibbon());
    EXPECT_FALSE(wide->cards().first()->hasLocalChip());
    auto narrow = panel(std::nullopt, slotCities, true, {}, 240);
    narrow->show();
    drainEvents();
    ASSERT_EQ(narrow->gridLayout().columns, 2);
    EXPECT_FALSE(narrow->cards().first()->hasRibbon());
    EXPECT_TRUE(narrow->cards().first()->hasLocalChip());
}

// The country stands beside the title while it fits whole, and takes a line of its own under the
// title when it would be cut there ("New York · United St…"), in either reading direction.
TEST_F(PanelTest, TheCountryTakesALineOfItsOwnRatherThanBeingCut)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        for (const int width : {240, 620, 1200}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(int(direction)).arg(width).toStdString());
            auto view = panel(
                std::nullopt, slotCities, false, [](int, C) {}, width);
            view->setLayoutDirection(direction);
            view->show();
            drainEvents();
            int ownLines = 0;
            for (ClockCard* card : view->cards()) {
                if (card->countryText().isEmpty())
                    continue;
                auto* beside = card->findChild<ElidedLabel*>(u"clock.country"_qs);
                auto* own = card->findChild<ElidedLabel*>(u"clock.countryLine"_qs);
                ASSERT_TRUE(beside && own);
                ElidedLabel* shown = card->countryOnOwnLine() ? own : beside;
                EXPECT_TRUE(shown->isVisible()) << card->title().toStdString();
                EXPECT_FALSE((shown == own ? beside : own)->isVisible()) << card->title().toStdString();
                EXPECT_FALSE(shown->isElided()) << card->title().toStdString();
                // The picker grows with its face when the country moves under the title: the
                // title and the country's line stand wholly inside it.
                if (QWidget* picker = card->picker()) {
                    const QRect area(picker->mapTo(card, QPoint(0, 0)), picker->size());
                    for (QWidget* part : {static_cast<QWidget*>(card->findChild<QWidget*>(u"clock.title"_qs)),
                                          static_cast<QWidget*>(shown)}) {
                        const QRect placed(part->mapTo(card, QPoint(0, 0)), part->size());
                        EXPECT_TRUE(area.contains(placed)) << card->title().toStdString();
                    }
                }
                ownLines += card->countryOnOwnLine() ? 1 : 0;
            }
            if (width == 240) {
                EXPECT_GT(ownLines, 0);
            }
        }
    }
}

} // namespace
} // namespace velk::test

namespace velk::test {
namespace {

// The full form makes two cards with itself and two more each turn, in their final order; a card
// keeps its identity while the others come, so a focus or an open picker inside it survives.
TEST_F(PanelTest, FullPanelMakesItsCardsAFewATurnInOrder)
{
    install(*Instant::parse(u"2026-03-02T09:00:00Z"), QTimeZone("Asia/Kathmandu"));
    const DashboardLocation vienna = placeAt(48.21, 16.37, u"Europe/Vienna"_qs, u"AT"_qs);
    WorldClockPanel view(vienna, slotCities, {}, false);
    view.resize(1280, 900);
    ASSERT_EQ(view.cards().size(), 1);
    ClockCard* first = view.cards().first();
    QCoreApplication::processEvents();
    EXPECT_EQ(view.cards().size(), 2);
    const QStringList early = view.cardKeys();
    drainEvents(20);
    const QStringList keys = view.cardKeys();
    ASSERT_EQ(keys.size(), 13);
    EXPECT_EQ(keys.mid(0, 2), early);
    EXPECT_EQ(keys.at(1), u"clock.location"_qs);
    EXPECT_EQ(view.cards().first(), first);
    // A tick after the last card changes nothing more.
    timers->advance(1s);
    drainEvents();
    EXPECT_EQ(view.cardKeys(), keys);

    // The compact form is small enough to make at once.
    WorldClockPanel compact(vienna, slotCities, {}, true);
    EXPECT_EQ(compact.cards().size(), 4);
}

// The page's first paint comes in a turn of its own: no card is made in the turn that paints the
// panel first (it would lay out and paint with it), and the cards still all come after it.
TEST_F(PanelTest, FirstPaintTakesATurnWithoutANewCard)
{
    struct FirstPaint : QObject {
        bool painted = false;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                painted = true;
            return false;
        }
    } watch;
    // As the page opens: a window on screen already, the panel added to it.
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    window.resize(1280, 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    drainEvents();
    auto* view = new WorldClockPanel(std::nullopt, slotCities, {}, false);
    view->installEventFilter(&watch);
    column->addWidget(view);
    for (int turn = 0; turn < 20 && !watch.painted; ++turn) {
        const qsizetype before = view->cards().size();
        QCoreApplication::processEvents();
        if (watch.painted) {
            EXPECT_EQ(view->cards().size(), before) << "turn " << turn;
        }
    }
    ASSERT_TRUE(watch.painted);
    drainEvents(30);
    EXPECT_EQ(view->cards().size(), 12);
}

// Counts the country labels' own shows and hides (not those that come with their card's) made
// while their card is on screen: each lays out every ancestor up to the window again, inside the
// grid's pass.
class CountryFlips : public QObject {
public:
    CountryFlips() { qApp->installEventFilter(this); }
    ~CountryFlips() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ShowToParent && event->type() != QEvent::HideToParent)
            return false;
        const QString name = watched->objectName();
        if (name != u"clock.country"_qs && name != u"clock.countryLine"_qs)
            return false;
        auto* card = static_cast<QWidget*>(watched)->parentWidget();
        while (card && !qobject_cast<ClockCard*>(card))
            card = card->parentWidget();
        if (card && card->isVisible())
            ++count;
        return false;
    }
};

// A card is made for the width the grid gives it, so its country is placed beside the title or
// under it before it shows, and its first layout changes neither.
TEST_F(PanelTest, ACardsCountryIsPlacedBeforeItShows)
{
    for (const int width : {1280, 620, 240}) {
        SCOPED_TRACE(width);
        CountryFlips flips;
        WorldClockPanel view(
            std::nullopt, slotCities, [](int, C) {}, false);
        view.resize(width, 900);
        view.show();
        drainEvents(20);
        int ownLines = 0;
        for (ClockCard* card : view.cards())
            ownLines += card->countryOnOwnLine() ? 1 : 0;
        EXPECT_EQ(flips.count, 0) << ownLines << " on a line of their own";
    }
}

// The full form in a page that grows with it: a card added below the fold neither resizes nor
// paints the cards on screen (the page around the grid grows a level a pass, and the grid used to
// squeeze its rows into its old height on each, then grow them back).
TEST_F(PanelTest, ACardAddedBelowTheFoldLeavesTheCardsOnScreenAlone)
{
    QScrollArea page;
    page.setWidgetResizable(true);
    auto* column = new QWidget;
    // As the tool's page holds it: a column that paints only what it adds when it grows.
    column->setAttribute(Qt::WA_StaticContents);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    auto* view = new WorldClockPanel(
        std::nullopt, slotCities, [](int, C) {}, false, column);
    columnLayout->addWidget(view);
    columnLayout->addStretch(1);
    page.setWidget(column);
    page.resize(1280, 700);
    page.show();
    // The first row and the scroll bar are in place once a card stands below the fold.
    const int columns = view->gridLayout().columns;
    for (int turn = 0; turn < 40 && view->cards().size() <= columns + 1; ++turn)
        QCoreApplication::processEvents();
    drainEvents(2);
    const qsizetype made = view->cards().size();
    ClockCard* first = view->cards().first();
    const QSize size = first->size();

    struct Watch : QObject {
        QObject* card = nullptr;
        int resizes = 0;
        int paints = 0;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (watched == card && event->type() == QEvent::Resize)
                ++resizes;
            if (watched == card && event->type() == QEvent::Paint)
                ++paints;
            return false;
        }
    } watch;
    watch.card = first;
    first->installEventFilter(&watch);
    drainEvents(20);
    ASSERT_GT(view->cards().size(), made + 3);
    EXPECT_EQ(watch.resizes, 0);
    EXPECT_EQ(watch.paints, 0);
    EXPECT_EQ(first->size(), size);
}

// The full page opens in its grid at once: the cards of the first row share a line, without
// waiting for a city to change.
TEST_F(PanelTest, FullPanelOpensInItsGridAtItsFirstWidth)
{
    for (const int width : {1280, 620}) {
        SCOPED_TRACE(width);
        WorldClockPanel view(std::nullopt, slotCities, {}, false);
        view.resize(width, 900);
        view.show();
        // The cards come over a few turns.
        drainEvents(20);
        const int columns = view.gridLayout().columns;
        ASSERT_GE(columns, 2);
        const QList<ClockCard*> cards = view.cards();
        ASSERT_GT(cards.size(), columns);
        for (int i = 1; i < columns; ++i)
            EXPECT_EQ(cards[i]->y(), cards[0]->y()) << i;
        EXPECT_GT(cards[columns]->y(), cards[0]->y());
        EXPECT_LE(cards[0]->width(), width / columns);
    }
}

} // namespace
} // namespace velk::test

namespace velk::test {
namespace {

// Counts the layout requests posted to a widget and everything under it.
class LayoutRequests : public QObject {
public:
    explicit LayoutRequests(QWidget* root)
    {
        root->installEventFilter(this);
        for (QWidget* child : root->findChildren<QWidget*>())
            child->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++count;
        return false;
    }
};

// A second's tick moves the dials' hands and nothing else: the cards are neither worked out again
// nor laid out, and no face is painted again; the minute's turn works the cards out once.
TEST_F(PanelTest, ATickWithinAMinuteMovesOnlyTheHands)
{
    install(*Instant::parse(u"2026-03-02T09:00:05Z"), QTimeZone("Asia/Tokyo"));
    auto view = panel(std::nullopt, slotCities, false, {}, 1280);
    view->show();
    drainEvents(20);
    const QList<ClockCard*> cards = view->cards();
    ASSERT_GE(cards.size(), 11);
    const int refreshes = view->refreshes();
    QList<int> faces;
    for (ClockCard* card : cards)
        faces.append(card->dial()->facePaints());
    const QString london = view->card(u"london"_qs)->timeText();
    LayoutRequests requests(view.get());

    for (int i = 0; i < 10; ++i) {
        clock->advance(1'000'000);
        timers->advance(1s);
        drainEvents();
    }
    EXPECT_EQ(view->refreshes(), refreshes);
    EXPECT_EQ(requests.count, 0);
    EXPECT_EQ(view->cards(), cards);
    for (int i = 0; i < cards.size(); ++i) {
        EXPECT_EQ(cards[i]->dial()->facePaints(), faces[i]) << i;
        EXPECT_EQ(cards[i]->model().time.time.second(), 15) << i;
    }
    EXPECT_EQ(view->card(u"london"_qs)->timeText(), london);

    // The minute turns: the cards are worked out once and the readouts move.
    for (int i = 0; i < 45; ++i) {
        clock->advance(1'000'000);
        timers->advance(1s);
    }
    drainEvents();
    EXPECT_EQ(view->refreshes(), refreshes + 1);
    EXPECT_NE(view->card(u"london"_qs)->timeText(), london);
    EXPECT_EQ(view->cards(), cards);
}

} // namespace
} // namespace velk::test
