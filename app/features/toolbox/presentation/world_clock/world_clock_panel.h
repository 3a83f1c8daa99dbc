#pragma once

#include "core/widgets/keyed_widgets.h"
#include "features/environment/domain/dashboard_location.h"
#include "features/toolbox/domain/clock/world_clock_city.h"
#include "features/toolbox/domain/clock/world_clock_holidays.h"
#include "features/toolbox/presentation/world_clock/clock_card.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QGridLayout;

namespace velk {

class DashboardController;
class VisibleClock;

// How the clock cards share a width: columns, each card's content width (card width minus its
// margins) and whether the dial stands beside the readout.
struct ClockGridLayout {
    int columns = 1;
    qreal contentWidth = 0;
    bool sideBySide = false;
    friend bool operator==(const ClockGridLayout&, const ClockGridLayout&) = default;
};
ClockGridLayout clockGridLayout(qreal width, bool compact, qreal textScale);

// The world clock tool's body: the device's clock, the located place's clock (full form, when
// no clock city has its zone), then the clock cities (the four slots first), in a grid of cards
// that tick every second while shown. The compact form shows the current card and three cities.
class WorldClockPanel : public QWidget {
    Q_OBJECT
public:
    using OnCityChanged = std::function<void(int slot, WorldClockCity city)>;

    WorldClockPanel(std::optional<DashboardLocation> location, QList<WorldClockCity> cities,
                    OnCityChanged onCityChanged, bool compact, QWidget* parent = nullptr);

    void setInputs(std::optional<DashboardLocation> location, QList<WorldClockCity> cities,
                   OnCityChanged onCityChanged);

    bool compact() const { return m_compact; }
    // The cards made so far in their order, and one by its key ("clock.current", "clock.location",
    // a slot number in the compact form, else the city's name). The full form makes its first two
    // cards with itself and the others two an event-loop turn, in order.
    QList<ClockCard*> cards() const { return m_cards.widgets(); }
    QStringList cardKeys() const { return m_cards.keys(); }
    ClockCard* card(const QString& key) const { return m_cards.widget(key); }
    VisibleClock* clock() const { return m_clock; }
    const ClockGridLayout& gridLayout() const { return m_layout; }
    bool calendarLoaded() const { return m_calendarLoaded; }
    // How often the cards were worked out afresh (cities, regions, grid); a tick within a minute
    // only moves each card's time.
    int refreshes() const { return m_refreshes; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tick();
    void refresh();
    void makeMoreCards();
    void holdGridHeight(bool hold);
    static qint64 minuteOf(const Instant& instant);
    void setCalendar(WorldClockHolidays holidays);

    std::optional<DashboardLocation> m_location;
    QList<WorldClockCity> m_cities;
    OnCityChanged m_onCityChanged;
    bool m_compact;
    VisibleClock* m_clock;
    QWidget* m_host = nullptr;
    QGridLayout* m_grid = nullptr;
    // Cards keep their identity by key, so a picker or a focus inside one survives each tick.
    KeyedWidgets<QString, ClockCard> m_cards{nullptr};
    ClockGridLayout m_layout;
    int m_placedColumns = 0;
    // How many cards the full form may have made so far, and whether more are due on a later turn.
    int m_cardBudget;
    // The grid's width when its height was last held.
    int m_heldWidth = -1;
    bool m_moreCardsDue = false;
    // The panel has painted since it was made; the next card waits for that first paint.
    bool m_painted = false;
    bool m_awaitingFirstPaint = false;
    // What cards show besides the time (cities, place, calendars, text size) changed since the
    // last refresh.
    bool m_inputsChanged = false;
    WorldClockHolidays m_calendar;
    bool m_calendarLoaded = false;
    qint64 m_refreshedMinute = 0;
    int m_refreshes = 0;
};

// The panel on the controller's place, cities and city changes, following the controller. With
// `pickersOnceLoaded` the cards offer no picker until the controller has loaded its settings.
WorldClockPanel* makeWorldClockPanel(DashboardController* controller, bool compact, bool pickersOnceLoaded,
                                     QWidget* parent = nullptr);

} // namespace velk
