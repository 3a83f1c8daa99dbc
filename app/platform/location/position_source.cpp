#include "platform/location/position_source.h"

#include "core/number/geo_distance.h"
#include "platform/positioning_module/qt_positioning.h"

#include <QObject>
#include <QTimer>

#if defined(VELK_POSITIONING_MODULE)
#include "core/system/on_demand_library.h"

#include <QtDebug>
#endif

namespace velk {

namespace {

struct QtPositioning {
    decltype(&velk_positioning_available) available = nullptr;
    decltype(&velk_positioning_watch) watch = nullptr;
};

// Qt Positioning's entry points; nullptr when the module cannot be loaded.
const QtPositioning* qtPositioning()
{
#if defined(VELK_POSITIONING_MODULE)
    static const QtPositioning* const loaded = []() -> const QtPositioning* {
        static QtPositioning entries;
        void* module = openOnDemandModule(VELK_POSITIONING_MODULE);
        entries.available = reinterpret_cast<decltype(entries.available)>(
            onDemandSymbol(module, "velk_positioning_available"));
        entries.watch =
            reinterpret_cast<decltype(entries.watch)>(onDemandSymbol(module, "velk_positioning_watch"));
        if (entries.available && entries.watch)
            return &entries;
        qWarning("velk: %s could not be loaded; the device's position is not read", VELK_POSITIONING_MODULE);
        return nullptr;
    }();
    return loaded;
#else
    static const QtPositioning linked{&velk_positioning_available, &velk_positioning_watch};
    return &linked;
#endif
}

class QtPositionSubscription : public PositionSubscription {
public:
    QtPositionSubscription(std::function<void(const PositionFix&)> onFix, std::function<void()> onEnd)
        : m_onFix(std::move(onFix))
    {
        const QtPositioning* positioning = qtPositioning();
        if (!positioning) {
            // As a machine without a positioning service: the stream ends on a later turn.
            QTimer::singleShot(0, &m_context, std::move(onEnd));
            return;
        }
        std::function<void(const QtPositioningFix&)> deliver = [this](const QtPositioningFix& reported) {
            PositionFix fix;
            fix.latitude = reported.latitude;
            fix.longitude = reported.longitude;
            fix.altitude = reported.altitude;
            fix.horizontalAccuracy = reported.horizontalAccuracy;
            fix.verticalAccuracy = reported.verticalAccuracy;
            fix.timestamp = Instant::fromDateTime(reported.timestamp);
            if (m_filter.pass(fix))
                m_onFix(fix);
        };
        m_stream.reset(positioning->watch(&deliver, &onEnd));
    }

private:
    std::function<void(const PositionFix&)> m_onFix;
    PositionDistanceFilter m_filter;
    // Only for the end told without a module; destroying it drops that call.
    QObject m_context;
    // Owns Qt's source; destroying it stops the stream and drops any pending call.
    std::unique_ptr<QObject> m_stream;
};

} // namespace

bool PositionDistanceFilter::pass(const PositionFix& fix)
{
    if (m_last && geoCoordinateValid(m_last->latitude, m_last->longitude) &&
        geoCoordinateValid(fix.latitude, fix.longitude) &&
        geoDistanceMetres(m_last->latitude, m_last->longitude, fix.latitude, fix.longitude) < m_metres)
        return false;
    m_last = fix;
    return true;
}

QCoro::Task<bool> QtPositionSource::serviceEnabled()
{
    const QtPositioning* positioning = qtPositioning();
    co_return positioning && positioning->available();
}

std::unique_ptr<PositionSubscription> QtPositionSource::watch(std::function<void(const PositionFix&)> onFix,
                                                              std::function<void()> onEnd)
{
    return std::make_unique<QtPositionSubscription>(std::move(onFix), std::move(onEnd));
}

} // namespace velk
