#include "platform/location/position_source.h"

#include "core/number/geo_distance.h"
#include "core/system/on_demand_library.h"
#include "platform/positioning_module/qt_positioning.h"

#include <QObject>
#include <QTimer>
#include <QtDebug>

namespace velk {

namespace {

#define VELK_POSITIONING_ENTRIES(X) X(velk_positioning_available) X(velk_positioning_watch)
struct QtPositioning {
    VELK_POSITIONING_ENTRIES(VELK_ON_DEMAND_MEMBER)
};

// Qt Positioning's entry points; nullptr when the module cannot be loaded.
VELK_DEFINE_MODULE_TABLE(QtPositioning, qtPositioning, VELK_POSITIONING_ENTRIES, VELK_POSITIONING_MODULE,
                         "the device's position is not read")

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
        m_stream.reset(positioning->velk_positioning_watch(&deliver, &onEnd));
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
    co_return positioning && positioning->velk_positioning_available();
}

std::unique_ptr<PositionSubscription> QtPositionSource::watch(std::function<void(const PositionFix&)> onFix,
                                                              std::function<void()> onEnd)
{
    return std::make_unique<QtPositionSubscription>(std::move(onFix), std::move(onEnd));
}

} // namespace velk
