#include "features/toolbox/presentation/world_clock/world_clock_panel.h"

#include "core/design/platform_appearance.h"
#include "features/toolbox/application/clock/clock_services.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/dashboard_location_tracker.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/data/world_clock_system_zone.h"
#include "features/toolbox/presentation/clock/visible_clock.h"
#include "features/toolbox/presentation/world_clock/clock_card.h"

#include <QGridLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>
#include <utility>

namespace velk {

namespace world_clock_panel_style {
constexpr qreal kCompactMinCard = 112;
constexpr qreal kCardMargins = 24;
constexpr int kGap = 8;
constexpr qreal kDialSide = 156;
constexpr qreal kDialGap = 12;
constexpr qreal kReadoutMin = 136;
constexpr std::chrono::milliseconds kTick{1000};
constexpr int kCompactCities = 3;
// Each card lays out a dial, a flag and several wrapped texts and shows them: about 20 ms on a
// quiet machine, so two a turn still passed 50 ms and the full form's dozen in one turn 150 ms.
constexpr int kCardsPerTurn = 1;
// How long the next card waits at most for the panel's first paint.
constexpr std::chrono::milliseconds kFirstPaintWait{100};
} // namespace world_clock_panel_style

namespace wcps = world_clock_panel_style;

ClockGridLayout clockGridLayout(qreal width, bool compact, qreal textScale)
{
    const qreal minimum = compact ? wcps::kCompactMinCard * textScale
                                  : 2 * 130 * textScale + 12 + wcps::kCardMargins; // two work columns
    const int n = int(std::floor((width + wcps::kGap) / (minimum + wcps::kGap)));
    ClockGridLayout layout;
    if (compact)
        layout.columns = n >= 4 ? 4 : n >= 2 ? 2 : 1;
    else
        layout.columns = std::clamp(n, 1, 4);
    layout.contentWidth =
        std::max(0.0, (width - (layout.columns - 1) * wcps::kGap) / layout.columns - wcps::kCardMargins);
    layout.sideBySide =
        !compact && layout.columns == 1 &&
        layout.contentWidth >= wcps::kReadoutMin * textScale + wcps::kDialSide + wcps::kDialGap;
    return layout;
}

WorldClockPanel::WorldClockPanel(std::optional<DashboardLocation> location, QList<WorldClockCity> cities,
                                 OnCityChanged onCityChanged, bool compact, QWidget* parent)
    : QWidget(parent), m_location(std::move(location)), m_cities(std::move(cities)),
      m_onCityChanged(std::move(onCityChanged)), m_compact(compact), m_cardBudget(wcps::kCardsPerTurn)
{
    setObjectName(QStringLiteral("worldClock.panel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_clock = new VisibleClock(
        [this](QWidget* parent, VisibleClockTicker*) {
            m_host = new QWidget(parent);
            m_grid = new QGridLayout(m_host);
            m_grid->setContentsMargins(0, 0, 0, 0);
            m_grid->setSpacing(wcps::kGap);
            m_host->installEventFilter(this);
            return m_host;
        },
        wcps::kTick, true, std::nullopt, this);
    column->addWidget(m_clock);
    connect(m_clock->ticker(), &VisibleClockTicker::nowChanged, this, &WorldClockPanel::tick);
    connect(&PlatformAppearance::instance(), &PlatformAppearance::changed, this, [this] {
        m_inputsChanged = true;
        refresh();
    });
    // The full form grows at the bottom, a card a turn: a taller panel paints only what it adds,
    // not the cards already on screen.
    if (!m_compact) {
        for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(m_clock), m_host})
            w->setAttribute(Qt::WA_StaticContents);
    }
    refresh();
    // The dashboard card runs without calendars; only the full form loads them.
    if (!m_compact)
        loadClockHolidays(this, ClockServices::current().holidays,
                          [this](WorldClockHolidays holidays) { setCalendar(std::move(holidays)); });
}

void WorldClockPanel::setInputs(std::optional<DashboardLocation> location, QList<WorldClockCity> cities,
                                OnCityChanged onCityChanged)
{
    m_location = std::move(location);
    m_cities = std::move(cities);
    m_onCityChanged = std::move(onCityChanged);
    m_inputsChanged = true;
    refresh();
}

void WorldClockPanel::setCalendar(WorldClockHolidays holidays)
{
    m_calendar = std::move(holidays);
    m_calendarLoaded = true;
    m_inputsChanged = true;
    refresh();
}

void WorldClockPanel::tick()
{
    const Instant now = m_clock->ticker()->now();
    // Within a minute only the times move: each card takes its own, and the cities, regions, the
    // device's city and the grid stand. A new minute (a zone's offset, the device's city or the
    // day may turn with it) works everything out again.
    if (m_inputsChanged || m_moreCardsDue || minuteOf(now) != m_refreshedMinute) {
        refresh();
        return;
    }
    const QTimeZone localZone = ClockServices::current().clock->localZone();
    for (ClockCard* card : m_cards.widgets()) {
        const ClockCardModel& model = card->model();
        card->setTime(model.isCurrent ? WallTime::at(now, localZone) : model.region.timeAt(now, localZone));
    }
}

qint64 WorldClockPanel::minuteOf(const Instant& instant)
{
    const qint64 ms = instant.millisecondsSinceEpoch();
    return ms >= 0 ? ms / 60'000 : (ms - 59'999) / 60'000;
}

void WorldClockPanel::refresh()
{
    const ClockServices& services = ClockServices::current();
    const QTimeZone localZone = services.clock->localZone();
    const Instant now = m_clock->ticker()->now();
    m_refreshedMinute = minuteOf(now);
    ++m_refreshes;
    const WallTime localNow = WallTime::at(now, localZone);
    const WorldClockHolidays calendars = m_compact ? WorldClockHolidays() : m_calendar;

    const std::optional<QString> deviceZone =
        m_location && m_location->source == DashboardLocationSource::device ? m_location->timezone
                                                                            : std::nullopt;
    const std::optional<WorldClockCity> deviceCity =
        cityForDeviceTime(now, deviceZone, readWorldClockSystemZone(), localZone);
    const ClockRegion deviceRegion =
        deviceCity ? ClockRegion::forCity(*deviceCity, calendars) : ClockRegion(calendars);

    std::optional<DashboardLocation> place;
    if (!m_compact && m_location && m_location->timezone && !cityForZone(m_location->timezone))
        place = m_location;
    const ClockRegion placeRegion = regionForPlace(place, calendars);

    QList<WorldClockCity> shown;
    for (WorldClockCity city : m_cities)
        if (!shown.contains(city) && city != deviceCity)
            shown.append(city);
    for (WorldClockCity city : allWorldClockCities())
        if (!shown.contains(city) && city != deviceCity)
            shown.append(city);
    if (m_compact)
        shown = shown.mid(0, wcps::kCompactCities);

    m_layout = clockGridLayout(width(), m_compact, PlatformAppearance::instance().textScale());
    struct Entry {
        QString key;
        ClockCardModel model;
    };
    QList<Entry> entries;
    const auto base = [&](std::optional<WorldClockCity> city, const ClockRegion& region,
                          const WallTime& time) {
        ClockCardModel model;
        model.city = city;
        model.region = region;
        model.time = time;
        model.compact = m_compact;
        model.width = m_layout.contentWidth;
        model.sideBySide = m_layout.sideBySide;
        return model;
    };
    ClockCardModel current = base(deviceCity, deviceRegion, localNow);
    current.isCurrent = true;
    entries.append({QStringLiteral("clock.current"), current});
    if (place && placeRegion.zone()) {
        ClockCardModel model = base(std::nullopt, placeRegion, placeRegion.timeAt(now, localZone));
        model.place = place;
        entries.append({QStringLiteral("clock.location"), model});
    }
    // Only the cards due so far are worked out: a city's zone is read when its card is made.
    bool more = false;
    for (WorldClockCity city : shown) {
        if (!m_compact && entries.size() >= m_cardBudget) {
            more = true;
            break;
        }
        const qsizetype slot = m_cities.indexOf(city);
        const ClockRegion region = ClockRegion::forCity(city, calendars);
        ClockCardModel model = base(city, region, region.timeAt(now, localZone));
        if (slot >= 0 && m_onCityChanged) {
            const OnCityChanged changed = m_onCityChanged;
            model.onCityChanged = [changed, slot](WorldClockCity chosen) { changed(int(slot), chosen); };
        }
        // A compact card keeps its place by slot while its city changes.
        const QString key = m_compact && slot >= 0 ? QStringLiteral("slot.%1").arg(slot) : cityName(city);
        entries.append({key, model});
    }

    if (!m_compact && entries.size() > m_cardBudget) {
        entries.resize(m_cardBudget);
        more = true;
    }
    if (more && !m_moreCardsDue) {
        m_moreCardsDue = true;
        QTimer::singleShot(0, this, &WorldClockPanel::makeMoreCards);
    }

    QStringList keys;
    QHash<QString, ClockCardModel> models;
    for (Entry& entry : entries) {
        keys.append(entry.key);
        models.insert(entry.key, std::move(entry.model));
    }
    const QList<ClockCard*> before = m_cards.widgets();
    const QStringList keysBefore = m_cards.keys();
    // Every refresh brings each card up to date, so cards made before only need the new time
    // unless what they show besides it changed since the last one.
    const bool inputsChanged = std::exchange(m_inputsChanged, false);
    const bool changed = m_cards.sync(keys, [this, &models](const QString& key) {
        auto* card = new ClockCard(models.value(key), m_host);
        // Shown once the grid has its place and its height (below): shown at once it would stand
        // over the first card until the grid's next pass, which paints that card again. It keeps
        // its place while hidden, so the grid's height counts it before it shows; a card is hidden
        // only as it leaves the grid.
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        policy.setRetainSizeWhenHidden(true);
        card->setSizePolicy(policy);
        card->hide();
        return card;
    });
    const QList<ClockCard*> cards = m_cards.widgets();
    for (int i = 0; i < cards.size(); ++i) {
        ClockCard* card = cards[i];
        if (!before.contains(card))
            continue;
        const ClockCardModel& next = models[keys[i]];
        const ClockCardModel& shown = card->model();
        // A tick, or more cards made beside it: the card's own layout stands, only its time moves.
        if (!inputsChanged && shown.city == next.city && shown.isCurrent == next.isCurrent &&
            shown.width == next.width && shown.sideBySide == next.sideBySide &&
            shown.region.zone() == next.region.zone()) {
            card->setTime(next.time);
            continue;
        }
        card->setModel(next);
    }
    // The grid's own column count never drops below the four stretched columns, so the count the
    // cards were placed for is kept apart.
    const bool appended = m_placedColumns == m_layout.columns && m_grid->count() == before.size() &&
                          keys.size() > keysBefore.size() && keys.mid(0, keysBefore.size()) == keysBefore;
    if (appended) {
        // More cards after the ones placed: those keep their grid items (and the heights those
        // remember), so a turn lays out only what it adds.
        for (qsizetype i = before.size(); i < cards.size(); ++i)
            m_grid->addWidget(cards[i], int(i / m_layout.columns), int(i % m_layout.columns));
        updateGeometry();
    } else if (changed || keysBefore != keys || m_placedColumns != m_layout.columns ||
               m_grid->count() != cards.size()) {
        m_placedColumns = m_layout.columns;
        for (ClockCard* card : before)
            m_grid->removeWidget(card);
        for (int i = 0; i < cards.size(); ++i)
            m_grid->addWidget(cards[i], i / m_layout.columns, i % m_layout.columns);
        for (int c = 0; c < 4; ++c)
            m_grid->setColumnStretch(c, c < m_layout.columns ? 1 : 0);
        updateGeometry();
    }
    // Held while cards are added; any other change lets go, as the cards it measured may change.
    holdGridHeight(appended);
    for (ClockCard* card : cards) {
        if (!before.contains(card))
            card->show();
    }
}

// The page around the grid grows a level a pass after a card is added, and each level lays out
// what it holds in its old height first: the grid's rows were squeezed to make room for the new card
// and then grown back, every card laid out and painted two or three times a turn. Held at least at
// its height for its width while cards are added, the grid overflows for those passes instead (below
// the fold, where the new card goes) and its cards keep their sizes.
void WorldClockPanel::holdGridHeight(bool hold)
{
    if (m_compact || !m_host)
        return;
    m_heldWidth = hold && m_host->isVisible() ? m_host->width() : -1;
    m_host->setMinimumHeight(m_heldWidth > 0 ? m_grid->heightForWidth(m_heldWidth) : 0);
}

bool WorldClockPanel::eventFilter(QObject* watched, QEvent* event)
{
    // A new width changes every card's height: the hold no longer says what the grid needs.
    if (watched == m_host && event->type() == QEvent::Resize && m_heldWidth > 0 &&
        m_host->width() != m_heldWidth)
        holdGridHeight(false);
    return QWidget::eventFilter(watched, event);
}

void WorldClockPanel::makeMoreCards()
{
    // The page's first paint lays out and draws every card made so far, the dials' faces and
    // wheels among them: a card made in the same turn doubled it. On screen and not painted yet,
    // the panel makes its next card after that paint, behind whatever the paint held up.
    if (!m_painted && isVisible() && !visibleRegion().isEmpty() && window()->windowHandle() &&
        window()->windowHandle()->isExposed()) {
        if (!std::exchange(m_awaitingFirstPaint, true)) {
            // A panel the window never paints (scrolled away) still makes its cards.
            QTimer::singleShot(wcps::kFirstPaintWait, this, [this] {
                if (std::exchange(m_awaitingFirstPaint, false)) {
                    m_painted = true; // waits no longer
                    makeMoreCards();
                }
            });
        }
        return;
    }
    m_awaitingFirstPaint = false;
    m_moreCardsDue = false;
    m_cardBudget += wcps::kCardsPerTurn;
    refresh();
}

void WorldClockPanel::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    m_painted = true;
    if (std::exchange(m_awaitingFirstPaint, false)) {
        // Queued twice: the second call lands behind every event posted while the paint ran.
        QMetaObject::invokeMethod(
            this,
            [this] {
                QMetaObject::invokeMethod(this, &WorldClockPanel::makeMoreCards, Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    }
}

int WorldClockPanel::heightForWidth(int width) const
{
    return m_grid && m_grid->hasHeightForWidth() ? m_grid->heightForWidth(width) : sizeHint().height();
}

void WorldClockPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const ClockGridLayout layout =
        clockGridLayout(width(), m_compact, PlatformAppearance::instance().textScale());
    if (!(layout == m_layout))
        refresh();
}

WorldClockPanel* makeWorldClockPanel(DashboardController* controller, bool compact, bool pickersOnceLoaded,
                                     QWidget* parent)
{
    QPointer<DashboardController> owner(controller);
    const auto inputs = [owner, pickersOnceLoaded]() {
        std::optional<DashboardLocation> location;
        QList<WorldClockCity> cities = defaultClockCities();
        WorldClockPanel::OnCityChanged changed;
        if (owner) {
            if (owner->location().environment())
                location = owner->location().environment()->location;
            cities = owner->record().clockZones();
            if (!pickersOnceLoaded || owner->record().loaded())
                changed = [owner](int slot, WorldClockCity city) {
                    if (owner)
                        owner->record().setClockCity(slot, city);
                };
        }
        return std::tuple{location, cities, changed};
    };
    auto [location, cities, changed] = inputs();
    auto* panel = new WorldClockPanel(location, cities, changed, compact, parent);
    if (controller) {
        QObject::connect(controller, &DashboardController::changed, panel, [panel, inputs] {
            auto [l, c, ch] = inputs();
            panel->setInputs(l, c, ch);
        });
    }
    return panel;
}

} // namespace velk
