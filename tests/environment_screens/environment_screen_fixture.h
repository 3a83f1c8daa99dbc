/*
 * Provides the repository, place builder and fixture that the environment screen tests share. The
 * repository stands in for location and weather services: it answers from fields that a test sets
 * beforehand and records the searches and look-ups it receives. The fixture builds a controller
 * over that repository and loads it, so a test sets up the repository, creates and loads the
 * controller, acts on a screen, and then reads both the controller and the records. A held search
 * stays suspended until the test opens its gate, which makes the state in between observable.
 */
#pragma once

#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/application/save_gate.h"
#include "toolbox_dashboard/dashboard_fixture.h"

#include <stdexcept>
#include <vector>

namespace velk::test {

// Places and weather as the location page and the panel ask for them: searches wait at a gate
// the test opens, and both searches and look-ups can be made to fail.
class ScreenEnvironmentRepository : public DashboardEnvironmentRepository {
public:
    // One search, shared between the test and the waiting coroutine: the test sets the gate,
    // answer and failure before it starts, and searchLocations writes the query and language tag
    // into it.
    struct Search {
        QString query;
        QString languageTag;
        // A gate made with true starts open, so a search answers without waiting unless it is
        // prepared as held.
        std::shared_ptr<SaveGate> gate = std::make_shared<SaveGate>(true);
        QList<DashboardLocation> answer;
        bool fail = false;
    };
    struct Lookup {
        double latitude = 0;
        double longitude = 0;
        DashboardLocationSource source = DashboardLocationSource::device;
    };

    class NoSubscription : public LocationSubscription {};

    std::unique_ptr<LocationSubscription> watchLocations(const QString&, bool, bool,
                                                         LocationListener) override
    {
        // The listener is ignored, so no location is ever reported; the call is only counted.
        ++watches;
        return std::make_unique<NoSubscription>();
    }

    QCoro::Task<DashboardEnvironment> conditions(DashboardLocation location) override
    {
        // The place comes back as it was given, and the update time is fixed so that results do
        // not depend on the day of the run.
        DashboardEnvironment environment(location);
        environment.temperature = temperature;
        environment.updatedAt = Instant::parse(u"2026-03-02T09:00:00.000Z").value();
        co_return environment;
    }

    QCoro::Task<QList<DashboardLocation>> searchLocations(QString query, QString languageTag) override
    {
        // A prepared search serves one call and is then forgotten. A call with nothing prepared
        // gets an open gate and an empty answer.
        auto search = nextSearch ? nextSearch : std::make_shared<Search>();
        nextSearch.reset();
        search->query = query;
        search->languageTag = languageTag;
        // Recorded before the wait, so a test can see the query while the search is still held.
        searches.push_back(search);
        // An open gate is passed without awaiting its signal, which may have been sent already and
        // would then leave the search hanging.
        if (!search->gate->isOpen()) {
            auto opened = qCoro(search->gate.get(), &SaveGate::opened);
            co_await opened;
        }
        // Checked after the gate, so a held search can fail late. The exception reaches the caller
        // where it awaits the task.
        if (search->fail)
            throw std::runtime_error("search failed");
        co_return search->answer;
    }

    QCoro::Task<DashboardLocation> locationAt(QString, double latitude, double longitude,
                                              std::optional<double>, std::optional<double>,
                                              std::optional<Instant>, DashboardLocationSource source) override
    {
        // Recorded before the failure check, so a failed look-up counts as well.
        lookups.push_back({latitude, longitude, source});
        if (lookupFails)
            throw std::runtime_error("broken table");
        DashboardLocation place;
        place.latitude = latitude;
        place.longitude = longitude;
        place.source = source;
        place.name = u"Typed"_qs;
        co_return place;
    }

    // The answer the next search gives.
    std::shared_ptr<Search> prepareSearch(QList<DashboardLocation> answer, bool fail = false,
                                          bool held = false)
    {
        // Preparing again before a search has run replaces the earlier preparation. The returned
        // pointer lets the test open the gate later.
        nextSearch = std::make_shared<Search>();
        nextSearch->answer = std::move(answer);
        nextSearch->fail = fail;
        if (held)
            nextSearch->gate = std::make_shared<SaveGate>(false);
        return nextSearch;
    }

    std::shared_ptr<Search> nextSearch;
    std::vector<std::shared_ptr<Search>> searches;
    std::vector<Lookup> lookups;
    bool lookupFails = false;
    int watches = 0;
    // What the conditions report; none leaves the temperature unknown.
    std::optional<double> temperature = 21;
};

// Being inline lets several test files include this header without clashing definitions.
inline DashboardLocation namedPlace(const QString& name, double latitude, double longitude,
                                    std::optional<QString> country = std::nullopt,
                                    std::optional<QString> timezone = std::nullopt)
{
    DashboardLocation place;
    place.name = name;
    place.latitude = latitude;
    place.longitude = longitude;
    place.country = std::move(country);
    place.timezone = std::move(timezone);
    place.source = DashboardLocationSource::manual;
    return place;
}

// The dashboard fixture over the repository above.
class EnvironmentScreenTest : public DashboardTest {
protected:
    DashboardController& createEnvironmentController()
    {
        DashboardControllerServices services;
        services.store = std::make_shared<DashboardStore>(*preferences);
        services.environment = repository;
        services.calculatorHistory = std::make_shared<CalculatorHistoryStore>(preferences);
        services.clock = clock;
        services.monotonic = std::make_shared<SteadyMonotonicSource>();
        // A constant in place of chance keeps whatever depends on it the same from run to run.
        services.random = [] { return 0.5; };
        // Destroys an earlier controller, so references to it must not be used afterwards; the
        // helpers check for an existing one before calling this.
        controller = std::make_unique<DashboardController>(std::move(services));
        inputs = std::make_unique<ToolInputs>();
        return *controller;
    }

    // Loads the controller as the dashboard page would.
    void loadController()
    {
        if (!controller)
            createEnvironmentController();
        // The load is started only if it has not finished before, and the wait below runs until
        // the record says it is loaded.
        if (!controller->record().loaded())
            startTask(controller->load());
        EXPECT_TRUE(waitUntil([this] { return controller->record().loaded(); }));
    }

    // Exists before the controller does, so a test can set the temperature or a failure ahead of
    // time.
    std::shared_ptr<ScreenEnvironmentRepository> repository = std::make_shared<ScreenEnvironmentRepository>();
};

} // namespace velk::test
