#pragma once

#include "core/time/instant.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace velk {

// One fix of the positioning service. Values the service did not report are NaN.
struct PositionFix {
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;
    double horizontalAccuracy = 0;
    double verticalAccuracy = 0;
    Instant timestamp;
};

// A running position stream; destroying it stops the stream.
class PositionSubscription {
public:
    virtual ~PositionSubscription() = default;
};

// The device's positioning service.
class PositionSource {
public:
    virtual ~PositionSource() = default;
    // Whether a positioning service is there and on.
    virtual QCoro::Task<bool> serviceEnabled() = 0;
    // Coarse fixes, at most one per 1000 m moved. `onEnd` is called once when the stream fails or
    // ends; no fix follows it. Both run on the UI thread, never from inside this call.
    virtual std::unique_ptr<PositionSubscription> watch(std::function<void(const PositionFix&)> onFix,
                                                        std::function<void()> onEnd) = 0;
};

// Passes a fix when it is the first or lies at least `metres` from the last one passed; Qt's
// positioning has no distance filter of its own.
class PositionDistanceFilter {
public:
    explicit PositionDistanceFilter(double metres = 1000) : m_metres(metres) {}
    bool pass(const PositionFix& fix);

private:
    double m_metres;
    std::optional<PositionFix> m_last;
};

// Qt Positioning's default source with non-satellite methods. Without a default source (no
// GeoClue on Linux, for one) the service counts as off.
class QtPositionSource : public PositionSource {
public:
    QCoro::Task<bool> serviceEnabled() override;
    std::unique_ptr<PositionSubscription> watch(std::function<void(const PositionFix&)> onFix,
                                                std::function<void()> onEnd) override;
};

} // namespace velk
