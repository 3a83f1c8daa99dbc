/*
 * Replaces the monotonic time and the environment service, so that a test decides when time moves
 * and when an answer arrives. The repository records each watch and each conditions request in
 * call order, and the test steers these records afterwards. An event goes to the newest watch,
 * while an answer or a failure goes to a request by its index and opens the gate its coroutine
 * waits on.
 */
#pragma once

#include "features/environment/domain/dashboard_environment_repository.h"
#include "features/toolbox/application/save_gate.h"
#include "features/toolbox/application/stopwatch_measure.h"
#include "support/run_task.h"
#include "support/test_support.h"

#include <QCoroSignal>
#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace velk::test {

// ---- a monotonic source stepped by hand

class ManualMonotonic : public MonotonicSource {
public:
    std::chrono::microseconds now() const override { return current; }
    void advance(std::chrono::microseconds step) { current += step; }
    // Starts at one second, not zero, so code that forgets to subtract its own starting reading
    // shows up as a second too much.
    std::chrono::microseconds current{1000000};
};

// ---- a scripted environment repository

class FakeEnvironmentRepository : public DashboardEnvironmentRepository {
public:
    // One watchLocations call with its arguments. The record stays in the list after cancellation,
    // so tests can still inspect an ended watch or call its listener.
    struct Watch {
        QString languageTag;
        bool deviceAllowed = false;
        bool networkAllowed = false;
        LocationListener listener;
        bool cancelled = false;
    };

    // One conditions call. answer and fail are read after the gate has opened, so they must be set
    // before that.
    struct ConditionsRequest {
        DashboardLocation location;
        std::shared_ptr<SaveGate> gate = std::make_shared<SaveGate>();
        std::optional<DashboardEnvironment> answer;
        bool fail = false;
    };

    std::unique_ptr<LocationSubscription> watchLocations(const QString& languageTag, bool deviceAllowed,
                                                         bool networkAllowed,
                                                         LocationListener listener) override
    {
        auto watch =
            std::make_shared<Watch>(Watch{languageTag, deviceAllowed, networkAllowed, std::move(listener)});
        // The list and the subscription share the record. The caller owns the subscription and
        // ends the watch by destroying it.
        watches.push_back(watch);
        return std::make_unique<Subscription>(watch);
    }

    // A QCoro task starts running when it is called, so the request is in the list as soon as the
    // call returns. The location is taken by value and therefore lives in the coroutine frame
    // during the wait.
    QCoro::Task<DashboardEnvironment> conditions(DashboardLocation location) override
    {
        auto request = std::make_shared<ConditionsRequest>();
        request->location = location;
        requests.push_back(request);
        // Waits for the signal only while the gate is shut, since a signal sent before the wait
        // began would be missed.
        if (!request->gate->isOpen()) {
            auto opened = qCoro(request->gate.get(), &SaveGate::opened);
            co_await opened;
        }
        if (request->fail)
            throw std::runtime_error("no weather");
        // Without a scripted answer the result is an environment that has just the requested
        // location.
        co_return request->answer ? *request->answer : DashboardEnvironment(location);
    }

    QCoro::Task<QList<DashboardLocation>> searchLocations(QString, QString) override { co_return {}; }

    QCoro::Task<DashboardLocation> locationAt(QString, double latitude, double longitude,
                                              std::optional<double>, std::optional<double>,
                                              std::optional<Instant>, DashboardLocationSource source) override
    {
        DashboardLocation location;
        location.latitude = latitude;
        location.longitude = longitude;
        location.source = source;
        co_return location;
    }

    // The subscriptions that are still running.
    int activeWatches() const
    {
        int count = 0;
        for (const auto& watch : watches)
            count += watch->cancelled ? 0 : 1;
        return count;
    }
    // The newest watch may already be cancelled, so callers that want a running one have to check
    // that too.
    std::shared_ptr<Watch> lastWatch() const { return watches.empty() ? nullptr : watches.back(); }
    // Delivers an event to the newest running subscription.
    void deliver(const LocationEvent& event)
    {
        auto watch = lastWatch();
        if (watch && !watch->cancelled)
            watch->listener(event);
    }
    // The answer is stored before the gate opens, as opening it lets the coroutine go on and read
    // it. An index without a request makes at() throw.
    void answer(std::size_t index, std::optional<DashboardEnvironment> environment)
    {
        requests.at(index)->answer = std::move(environment);
        requests.at(index)->gate->open();
    }
    void failRequest(std::size_t index)
    {
        requests.at(index)->fail = true;
        requests.at(index)->gate->open();
    }

    std::vector<std::shared_ptr<Watch>> watches;
    std::vector<std::shared_ptr<ConditionsRequest>> requests;

private:
    class Subscription : public LocationSubscription {
    public:
        explicit Subscription(std::shared_ptr<Watch> watch) : m_watch(std::move(watch)) {}
        ~Subscription() override { m_watch->cancelled = true; }

    private:
        std::shared_ptr<Watch> m_watch;
    };
};

} // namespace velk::test
