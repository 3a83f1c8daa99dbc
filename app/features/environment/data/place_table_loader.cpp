/*
 * Loads the country and nearby-place tables on worker threads, once per loader, and shares the
 * results. forAssets hands out one loader per folder for the whole process; each table is read at
 * its first request.
 */
#include "features/environment/data/place_table_loader.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QtConcurrent>

namespace velk {

namespace {

// An unreadable file gives empty bytes, not an error; the parsing or unpacking step decides what
// that means.
QByteArray readPlaceTableFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

PlaceTableLoader::PlaceTableLoader(QString dashboardFolder) : m_folder(std::move(dashboardFolder)) {}

std::shared_ptr<PlaceTableLoader> PlaceTableLoader::forAssets(const QString& assetsPath)
{
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<PlaceTableLoader>> loaders;
    // The joined path is the key as text, so a relative and an absolute path to one folder get
    // separate loaders.
    const QString folder = QDir(assetsPath).filePath(u"dashboard"_qs);
    QMutexLocker lock(&mutex);
    auto& loader = loaders[folder];
    if (!loader)
        loader = std::make_shared<PlaceTableLoader>(folder);
    return loader;
}

QCoro::Task<std::shared_ptr<const CountryTable>> PlaceTableLoader::countries()
{
    // The future is stored before the wait, so a second request during loading joins the first
    // instead of reading the file again.
    if (!m_countries) {
        const QString path = QDir(m_folder).filePath(u"countries.json"_qs);
        m_countries = QtConcurrent::run([path] {
            return std::shared_ptr<const CountryTable>(
                std::make_shared<CountryTable>(parseCountryTable(readPlaceTableFile(path))));
        });
    }
    auto future = *m_countries;
    co_return co_await future;
}

QCoro::Task<std::shared_ptr<const NearbyPlaceTable>> PlaceTableLoader::nearbyPlaces()
{
    if (!m_nearby) {
        const QString path = QDir(m_folder).filePath(u"nearby-places.json.gz"_qs);
        // Captures the path and the shared counter, not the loader, so the worker does not depend
        // on the loader's lifetime.
        m_nearby = QtConcurrent::run([path, decodes = m_nearbyDecodes] {
            decodes->fetch_add(1);
            // If unpacking fails, the table is empty and naming goes on without nearby places.
            const auto json = gunzip(readPlaceTableFile(path));
            return std::shared_ptr<const NearbyPlaceTable>(
                std::make_shared<NearbyPlaceTable>(json ? parseNearbyPlaceTable(*json) : NearbyPlaceTable()));
        });
    }
    auto future = *m_nearby;
    co_return co_await future;
}

} // namespace velk
