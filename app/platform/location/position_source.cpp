#include "platform/location/position_source.h"

#include <QGeoCoordinate>
#include <QGeoPositionInfoSource>
#include <QTimer>

#include <cmath>
#include <limits>

namespace velk {

namespace {

double positionAttribute(const QGeoPositionInfo& info, QGeoPositionInfo::Attribute attribute)
{
    return info.hasAttribute(attribute) ? info.attribute(attribute)
                                        : std::numeric_limits<double>::quiet_NaN();
}

class QtPositionSubscription : public PositionSubscription {
public:
    QtPositionSubscription(std::function<void(const PositionFix&)> onFix, std::function<void()> onEnd)
        : m_onFix(std::move(onFix)), m_onEnd(std::move(onEnd))
    {
        m_source = QGeoPositionInfoSource::createDefaultSource(&m_context);
        if (!m_source) {
            QTimer::singleShot(0, &m_context, [this] { end(); });
            return;
        }
        m_source->setPreferredPositioningMethods(QGeoPositionInfoSource::NonSatellitePositioningMethods);
        // The listener may drop this subscription (and with it the source) when told; tell it on a
        // later turn of the loop, never from inside the source's own signal.
        QObject::connect(m_source, &QGeoPositionInfoSource::positionUpdated, &m_context,
                         [this](const QGeoPositionInfo& info) {
                             QTimer::singleShot(0, &m_context, [this, info] { deliver(info); });
                         });
        QObject::connect(m_source, &QGeoPositionInfoSource::errorOccurred, &m_context,
                         [this](QGeoPositionInfoSource::Error error) {
                             if (error != QGeoPositionInfoSource::NoError)
                                 QTimer::singleShot(0, &m_context, [this] { end(); });
                         });
        m_source->startUpdates();
    }

    ~QtPositionSubscription() override
    {
        if (m_source)
            m_source->stopUpdates();
    }

private:
    void deliver(const QGeoPositionInfo& info)
    {
        if (m_ended || !info.isValid())
            return;
        const QGeoCoordinate coordinate = info.coordinate();
        PositionFix fix;
        fix.latitude = coordinate.latitude();
        fix.longitude = coordinate.longitude();
        fix.altitude = coordinate.type() == QGeoCoordinate::Coordinate3D
                           ? coordinate.altitude()
                           : std::numeric_limits<double>::quiet_NaN();
        fix.horizontalAccuracy = positionAttribute(info, QGeoPositionInfo::HorizontalAccuracy);
        fix.verticalAccuracy = positionAttribute(info, QGeoPositionInfo::VerticalAccuracy);
        fix.timestamp = Instant::fromDateTime(info.timestamp());
        if (m_filter.pass(fix))
            m_onFix(fix);
    }

    void end()
    {
        if (m_ended)
            return;
        m_ended = true;
        if (m_source)
            m_source->stopUpdates();
        m_onEnd();
    }

    std::function<void(const PositionFix&)> m_onFix;
    std::function<void()> m_onEnd;
    PositionDistanceFilter m_filter;
    bool m_ended = false;
    // Owns the source; destroying it drops the connections and any pending call.
    QObject m_context;
    QGeoPositionInfoSource* m_source = nullptr;
};

} // namespace

bool PositionDistanceFilter::pass(const PositionFix& fix)
{
    if (m_last) {
        const QGeoCoordinate last(m_last->latitude, m_last->longitude);
        const QGeoCoordinate next(fix.latitude, fix.longitude);
        if (last.isValid() && next.isValid() && last.distanceTo(next) < m_metres)
            return false;
    }
    m_last = fix;
    return true;
}

QCoro::Task<bool> QtPositionSource::serviceEnabled()
{
    std::unique_ptr<QGeoPositionInfoSource> source(QGeoPositionInfoSource::createDefaultSource(nullptr));
    co_return source != nullptr;
}

std::unique_ptr<PositionSubscription> QtPositionSource::watch(std::function<void(const PositionFix&)> onFix,
                                                              std::function<void()> onEnd)
{
    return std::make_unique<QtPositionSubscription>(std::move(onFix), std::move(onEnd));
}

} // namespace velk
