#pragma once

#include "core/system/serial_queue.h"
#include "core/time/clock.h"
#include "features/web_directory/data/website_feed_client.h"
#include "features/web_directory/domain/website.h"
#include "features/web_directory/domain/website_update.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimeZone>

#include <memory>
#include <optional>

namespace velk {

class PreferencesStore;

namespace detail {
// Opens once every fetch of a slice has ended.
class WebsiteUpdatesLatch : public QObject {
    Q_OBJECT
public:
    int pending = 0;
    void arrive()
    {
        if (--pending == 0)
            emit opened();
    }
signals:
    void opened();
};
} // namespace detail

// The latest feed entries of the directory's sites, with read marks, the time of each site's last
// successful check and the sites whose feed failed, kept under one preferences key.
//
// A refresh fetches the feeds four at a time under a run token (a generation number): cancelling
// or disposing drops the token, and a run that finds its token gone after a slice ends without
// recording anything. Writes go through one serial queue in the order they are asked for, each
// with the state as it stood when asked; a failed write sets saveFailed() and loses nothing in
// memory. The stored record is read once; what cannot be read is skipped. When the store itself
// cannot be read, nothing is written in that run (saveFailed() is set instead).
class WebsiteUpdates : public QObject {
    Q_OBJECT
public:
    static inline const QString key = QStringLiteral("velk.directory.updates.v1");
    static constexpr qsizetype maxEntries = 8;
    static constexpr int fetchesAtOnce = 4;

    WebsiteUpdates(std::shared_ptr<PreferencesStore> preferences, std::shared_ptr<const Clock> clock,
                   std::unique_ptr<WebsiteFeedClient> feeds = std::make_unique<WebsiteFeedClient>(),
                   QObject* parent = nullptr);
    ~WebsiteUpdates() override;

    // The zone the times of this store are shown in: its clock's.
    QTimeZone localZone() const { return m_clock->localZone(); }

    // Completes once the stored record has been read; never fails.
    QCoro::Task<> load();
    // Refreshes the sites with a feed address; refused (at once, silently) while a refresh runs,
    // after dispose, or when no site has a feed. `siteId` marks a refresh started for one site.
    QCoro::Task<> refresh(QList<Website> sites, std::optional<QString> siteId = std::nullopt);
    // Stops the running refresh; with a site id only one started with that same id.
    void cancel(std::optional<QString> siteId = std::nullopt);
    bool refreshing() const { return m_runToken != 0; }

    QList<WebsiteUpdate> forSite(const QString& siteId) const { return m_entries.value(siteId); }
    int unreadCount(const QString& siteId) const;
    std::optional<Instant> checkedAt(const QString& siteId) const;
    std::optional<Instant> lastChecked(const QList<Website>& sites) const;
    bool failedFor(const QList<Website>& sites) const;
    std::optional<Instant> refreshedAt() const { return m_refreshedAt; }
    bool saveFailed() const { return m_saveFailed; }

    // Marks every entry of the site with that address read, notifies, writes and notifies again.
    QCoro::Task<> markRead(QString siteId, QUrl url);

    // Stops any refresh and ends notifications.
    void dispose();
    bool isDisposed() const { return m_disposed; }

signals:
    void changed();
    // Internal: the one-time read has ended.
    void loadEnded();

private:
    void notify();
    JsonValue recordJson() const;
    QCoro::Task<> write();
    QCoro::Task<> readStored();
    static QList<WebsiteUpdate> merged(const QList<WebsiteUpdate>& fresh, const QList<WebsiteUpdate>& kept);

    std::shared_ptr<PreferencesStore> m_preferences;
    std::shared_ptr<const Clock> m_clock;
    std::unique_ptr<WebsiteFeedClient> m_feeds;
    SerialQueue m_writes;

    QHash<QString, QList<WebsiteUpdate>> m_entries;
    QList<QString> m_entryOrder;
    QHash<QString, Instant> m_checkedAt;
    QList<QString> m_checkedOrder;
    std::optional<Instant> m_refreshedAt;
    QSet<QString> m_failed;
    quint64 m_runToken = 0;
    quint64 m_lastToken = 0;
    std::optional<QString> m_runSiteId;
    bool m_saveFailed = false;
    // The stored record could not be read (the store failed, or the key holds a value of another
    // kind): nothing is written over it.
    bool m_storeUnread = false;
    bool m_disposed = false;
    enum class LoadState { notStarted, reading, done } m_loadState = LoadState::notStarted;
};

} // namespace velk
