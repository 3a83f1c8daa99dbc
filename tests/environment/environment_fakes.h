/*
 * Replaces the outside services of an EnvironmentRepository, so that a test decides their answers,
 * events and time. The positioning and connectivity fakes keep the callbacks given to watch(), and
 * the test calls send(), end() or change() to run them at once. EnvironmentRig hands the
 * repository the same shared objects it holds itself, so a test can still change them after the
 * repository is built. The web services all lead to the rig's one server, where requests can be
 * counted by path. The rig has to outlive its repositories, because the connectivity callback
 * captures its address.
 */
#pragma once

#include "core/system/timer_source.h"
#include "core/time/clock.h"
#include "features/environment/data/environment_repository.h"
#include "platform/connectivity/connectivity_monitor.h"
#include "platform/location/location_permission.h"
#include "platform/location/position_source.h"
#include "support/scripted_http_server.h"

#include <QList>

#include <zlib.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace velk::test {

// Scripted positioning: the test says whether the service is on and sends fixes or the end.
class ScriptedPositionSource : public PositionSource {
public:
    bool enabled = true;
    // Counts the calls of watch() and does not go down when a watch ends; watching() tells whether
    // one is active.
    int watchCount = 0;

    QCoro::Task<bool> serviceEnabled() override { co_return enabled; }

    // Serves one watch at a time. Drop the earlier subscription before starting another, because
    // its destructor clears the callbacks whichever watch set them.
    std::unique_ptr<PositionSubscription> watch(std::function<void(const PositionFix&)> onFix,
                                                std::function<void()> onEnd) override
    {
        ++watchCount;
        m_onFix = std::move(onFix);
        m_onEnd = std::move(onEnd);
        return std::make_unique<Watch>(this);
    }

    bool watching() const { return bool(m_onFix); }
    // Without a watch the fix is dropped, not kept for a later one.
    void send(const PositionFix& fix)
    {
        if (m_onFix)
            m_onFix(fix);
    }
    // The callback is copied and both members are cleared before it runs. Inside it watching() is
    // already false, and a new watch started there is not wiped out afterwards.
    void end()
    {
        auto onEnd = m_onEnd;
        m_onFix = nullptr;
        m_onEnd = nullptr;
        if (onEnd)
            onEnd();
    }

private:
    // Dropping the subscription is what stops the fixes. It points back to the source without
    // owning it, so the source has to live longer.
    struct Watch : PositionSubscription {
        explicit Watch(ScriptedPositionSource* source) : source(source) {}
        ~Watch() override
        {
            source->m_onFix = nullptr;
            source->m_onEnd = nullptr;
        }
        ScriptedPositionSource* source;
    };
    std::function<void(const PositionFix&)> m_onFix;
    std::function<void()> m_onEnd;
};

class ScriptedLocationPermission : public LocationPermission {
public:
    LocationPermissionState state = LocationPermissionState::whileInUse;
    QCoro::Task<LocationPermissionState> current() override { co_return state; }
};

// Scripted connectivity: the first answer (or a failure of it) and the changes the test sends.
class ScriptedConnectivityMonitor : public ConnectivityMonitor {
public:
    // Set to nullopt to make current() fail.
    std::optional<Connectivity> first = Connectivity{ConnectionKind::wifi};

    QCoro::Task<Connectivity> current() override
    {
        // A throw inside a coroutine is kept in its task and comes out where the caller awaits it,
        // not at the call itself.
        if (!first)
            throw std::runtime_error("no backend");
        co_return *first;
    }
    std::unique_ptr<ConnectivitySubscription>
    watch(std::function<void(const Connectivity&)> onChange) override
    {
        m_onChange = std::move(onChange);
        return std::make_unique<ConnectivitySubscription>();
    }
    // Leaves the first answer as it is, so a later current() still returns that one unless the
    // test changes it too.
    void change(const Connectivity& state)
    {
        if (m_onChange)
            m_onChange(state);
    }

private:
    std::function<void(const Connectivity&)> m_onChange;
};

inline PositionFix positionFix(double latitude, double longitude, double horizontalAccuracy = 20,
                               double altitude = 35, double verticalAccuracy = 5)
{
    PositionFix fix;
    fix.latitude = latitude;
    fix.longitude = longitude;
    fix.altitude = altitude;
    fix.horizontalAccuracy = horizontalAccuracy;
    fix.verticalAccuracy = verticalAccuracy;
    // The same instant at which the rig's clock starts, so a fix is brand new until the test moves
    // the clock.
    fix.timestamp = Instant::fromMillisecondsSinceEpoch(1714557600000);
    return fix;
}

// Gzip framing around `data`, as the shipped table has it.
inline QByteArray gzipForTest(const QByteArray& data)
{
    z_stream stream{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound() gives the most the output can need, so one deflate() call with Z_FINISH is
    // enough and no loop is required.
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    // Cuts the buffer from its upper bound to the bytes really written.
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

inline QByteArray sydneyIpReply()
{
    return R"({"success":true,"country":"Australia","country_code":"AU","region":"New South Wales",)"
           R"("city":"Sydney","latitude":-33.86,"longitude":151.2,"timezone":{"id":"Australia/Sydney"}})";
}

// A repository whose services all run on this machine: the scripted server for every web service,
// the fixture tables, scripted positioning and connectivity, and a hand-moved clock.
struct EnvironmentRig {
    ScriptedHttpServer server;
    std::shared_ptr<ScriptedPositionSource> positions = std::make_shared<ScriptedPositionSource>();
    std::shared_ptr<ScriptedLocationPermission> permission = std::make_shared<ScriptedLocationPermission>();
    std::shared_ptr<ScriptedConnectivityMonitor> monitor = std::make_shared<ScriptedConnectivityMonitor>();
    // Read when the repository asks for the monitor, not when services() runs, so it can be set at
    // any time before that.
    bool monitorMissing = false;
    std::shared_ptr<FakeTimerSource> timers = std::make_shared<FakeTimerSource>();
    std::shared_ptr<FakeClock> clock =
        std::make_shared<FakeClock>(Instant::fromMillisecondsSinceEpoch(1714557600000));
    std::shared_ptr<PlaceTableLoader> tables =
        std::make_shared<PlaceTableLoader>(QStringLiteral(VELK_SOURCE_DIR "/tests/environment/data"));

    // Each call passes on the same fakes, so two repositories from one rig share the clock,
    // timers, tables and server.
    EnvironmentRepositoryServices services()
    {
        EnvironmentRepositoryServices s;
        s.bases = EnvironmentServiceBases::allAt(server.url(QString()));
        s.tables = tables;
        s.positions = positions;
        s.permission = permission;
        s.connectivity = [this]() -> std::shared_ptr<ConnectivityMonitor> {
            if (monitorMissing)
                return nullptr;
            return monitor;
        };
        s.timers = timers;
        s.clock = clock;
        return s;
    }
    EnvironmentRepository repository() { return EnvironmentRepository(services()); }

    // Requests the server saw for a path (without query).
    int requestsTo(const QByteArray& path) const
    {
        int count = 0;
        for (const auto& request : server.requests()) {
            // Compares the whole path before the query: "/a?x=1" counts for "/a", while "/a/b"
            // does not.
            if (request.target.split('?').first() == path)
                ++count;
        }
        return count;
    }
};

} // namespace velk::test
