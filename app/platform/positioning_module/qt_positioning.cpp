/*
 * Turns Qt's default positioning source into a stream of plain fixes followed by at most one end.
 * Source signals are queued through zero timers to deliver() and end(), which share the ended flag
 * so that nothing is told once the stream is over. The stream owns the source, and deleting the
 * stream stops both.
 */
#include "platform/positioning_module/qt_positioning.h"

#include <QGeoCoordinate>
#include <QGeoPositionInfoSource>
#include <QTimer>

#include <limits>
#include <memory>

namespace velk {

namespace {

// NaN marks an attribute the source left out, keeping it apart from a real 0.
double positionAttribute(const QGeoPositionInfo& info, QGeoPositionInfo::Attribute attribute)
{
    return info.hasAttribute(attribute) ? info.attribute(attribute)
                                        : std::numeric_limits<double>::quiet_NaN();
}

class QtPositioningStream : public QObject {
public:
    QtPositioningStream(std::function<void(const QtPositioningFix&)> onFix, std::function<void()> onEnd)
        : m_onFix(std::move(onFix)), m_onEnd(std::move(onEnd))
    {
        m_source = QGeoPositionInfoSource::createDefaultSource(this);
        if (!m_source) {
            // Queued because the caller does not hold the stream yet while the constructor runs.
            QTimer::singleShot(0, this, [this] { end(); });
            return;
        }
        m_source->setPreferredPositioningMethods(QGeoPositionInfoSource::NonSatellitePositioningMethods);
        // The listener may drop this stream (and with it the source) when told; tell it on a later
        // turn of the loop, never from inside the source's own signal.
        connect(m_source, &QGeoPositionInfoSource::positionUpdated, this,
                [this](const QGeoPositionInfo& info) {
                    // The info is copied, as the signal's reference may be gone by the time the
                    // timer fires. With `this` as context, deleting the stream drops the pending
                    // call.
                    QTimer::singleShot(0, this, [this, info] { deliver(info); });
                });
        connect(m_source, &QGeoPositionInfoSource::errorOccurred, this,
                [this](QGeoPositionInfoSource::Error error) {
                    if (error != QGeoPositionInfoSource::NoError)
                        QTimer::singleShot(0, this, [this] { end(); });
                });
        // Started last, so that no update or error comes before its handler is connected.
        m_source->startUpdates();
    }

    ~QtPositioningStream() override
    {
        if (m_source)
            m_source->stopUpdates();
    }

private:
    void deliver(const QGeoPositionInfo& info)
    {
        // A fix queued before the end can come up after it; the flag drops it here.
        if (m_ended || !info.isValid())
            return;
        const QGeoCoordinate coordinate = info.coordinate();
        QtPositioningFix fix;
        fix.latitude = coordinate.latitude();
        fix.longitude = coordinate.longitude();
        // A 2D coordinate has no altitude, so it is reported as NaN.
        fix.altitude = coordinate.type() == QGeoCoordinate::Coordinate3D
                           ? coordinate.altitude()
                           : std::numeric_limits<double>::quiet_NaN();
        fix.horizontalAccuracy = positionAttribute(info, QGeoPositionInfo::HorizontalAccuracy);
        fix.verticalAccuracy = positionAttribute(info, QGeoPositionInfo::VerticalAccuracy);
        fix.timestamp = info.timestamp();
        m_onFix(fix);
    }

    void end()
    {
        // Several errors may each have queued a call; only the first gets through.
        if (m_ended)
            return;
        m_ended = true;
        if (m_source)
            m_source->stopUpdates();
        // Last on purpose: the callback may delete this stream, so no member may be touched after
        // it.
        m_onEnd();
    }

    std::function<void(const QtPositioningFix&)> m_onFix;
    std::function<void()> m_onEnd;
    bool m_ended = false;
    QGeoPositionInfoSource* m_source = nullptr;
};

} // namespace

} // namespace velk

bool velk_positioning_available()
{
    // Creates a source only to see whether there is one, and deletes it at once.
    return std::unique_ptr<QGeoPositionInfoSource>(QGeoPositionInfoSource::createDefaultSource(nullptr)) !=
           nullptr;
}

QObject* velk_positioning_watch(std::function<void(const velk::QtPositioningFix&)>* onFix,
                                std::function<void()>* onEnd)
{
    return new velk::QtPositioningStream(std::move(*onFix), std::move(*onEnd));
}
