#pragma once

#include <QDateTime>
#include <QObject>
#include <QtGlobal>

#include <functional>

// Qt Positioning behind the application's position source (platform/location/position_source.h).
// On Linux this folder is a module of its own, loaded on first use, which comes after the first
// frame: loading Qt Positioning with the application was over a millisecond of every start.

namespace velk {

// One fix as Qt reported it; values it did not report are NaN.
struct QtPositioningFix {
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;
    double horizontalAccuracy = 0;
    double verticalAccuracy = 0;
    QDateTime timestamp;
};

} // namespace velk

// Whether Qt has a default positioning source (none without GeoClue on Linux, for one).
extern "C" Q_DECL_EXPORT bool velk_positioning_available();

// Starts Qt's default source with non-satellite methods. Fixes and the one end (a failure, or no
// source at all) are told on a later turn of the event loop, never from inside a Qt signal; no fix
// follows the end. The callbacks are moved from; deleting the result stops the stream.
extern "C" Q_DECL_EXPORT QObject*
velk_positioning_watch(std::function<void(const velk::QtPositioningFix&)>* onFix,
                       std::function<void()>* onEnd);
