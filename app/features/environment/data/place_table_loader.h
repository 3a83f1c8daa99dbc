#pragma once

#include "features/environment/domain/place_tables.h"

#include <QCoroTask>
#include <QFuture>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

namespace velk {

// The two shipped naming tables, each read and decoded once, on a worker thread, at its first
// use; later callers wait for the same decode. A missing or undecodable file gives the empty
// table, which stays for the rest of the run.
class PlaceTableLoader {
public:
    // "countries.json" and "nearby-places.json.gz" inside `dashboardFolder`.
    explicit PlaceTableLoader(QString dashboardFolder);

    // The process's loader for the app's assets folder ("<assets>/dashboard").
    static std::shared_ptr<PlaceTableLoader> forAssets(const QString& assetsPath);

    QCoro::Task<std::shared_ptr<const CountryTable>> countries();
    QCoro::Task<std::shared_ptr<const NearbyPlaceTable>> nearbyPlaces();

    // How often the nearby-places file was decoded (for tests: at most once).
    int nearbyDecodeCount() const { return m_nearbyDecodes->load(); }

private:
    QString m_folder;
    std::optional<QFuture<std::shared_ptr<const CountryTable>>> m_countries;
    std::optional<QFuture<std::shared_ptr<const NearbyPlaceTable>>> m_nearby;
    std::shared_ptr<std::atomic<int>> m_nearbyDecodes = std::make_shared<std::atomic<int>>(0);
};

} // namespace velk
