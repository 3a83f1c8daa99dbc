/*
 * Keeps the feed updates of websites with their read marks and check times, fetches new ones in
 * slices and stores everything as one JSON text in the preferences. A refresh first loads the
 * stored record, then fetches, merges the results into the kept lists and writes. The run token
 * ties this together: zero means no run, and a run that wakes to a token other than its own stops
 * without merging. Coroutines can also outlive the object, so after a wait they test a QPointer
 * before touching members. Writes pass through a queue.
 */
#include "features/web_directory/application/website_updates.h"

#include "features/web_directory/domain/website_updates_record.h"
#include "features/web_directory/domain/website_uri.h"
#include "platform/preferences_store.h"

#include <QCoroSignal>
#include <QPointer>

namespace velk {

namespace {

// Starts out as a failure, so a fetch that throws or has no usable address needs no further
// bookkeeping. A success with an empty list is still a success.
struct WebsiteUpdatesOutcome {
    bool succeeded = false;
    QList<WebsiteUpdate> updates;
};

// One fetch of a slice; any failure, a bad address included, is that site's failure alone.
QCoro::Task<> websiteUpdatesFetchOne(WebsiteFeedClient* feeds, QString address,
                                     std::shared_ptr<QList<WebsiteUpdatesOutcome>> outcomes, qsizetype index,
                                     std::shared_ptr<detail::WebsiteUpdatesLatch> latch)
{
    try {
        const QUrl url(address, QUrl::StrictMode);
        if (url.isValid() && !url.isRelative()) {
            auto fetching = feeds->fetch(url);
            QList<WebsiteUpdate> updates = co_await std::move(fetching);
            (*outcomes)[index] = {true, std::move(updates)};
        }
    } catch (...) {
    }
    // Reached on each path, exceptions included, because refresh() waits until the whole slice has
    // arrived.
    latch->arrive();
}

// Turns a throwing store into false, so write() gets a plain result from the queue.
QCoro::Task<bool> websiteUpdatesStore(std::shared_ptr<PreferencesStore> preferences, QString text)
{
    try {
        auto writing = preferences->setString(WebsiteUpdates::key, text);
        co_await std::move(writing);
        co_return true;
    } catch (...) {
        co_return false;
    }
}

} // namespace

WebsiteUpdates::WebsiteUpdates(std::shared_ptr<PreferencesStore> preferences,
                               std::shared_ptr<const Clock> clock, std::unique_ptr<WebsiteFeedClient> feeds,
                               QObject* parent)
    : QObject(parent), m_preferences(std::move(preferences)), m_clock(std::move(clock)),
      m_feeds(std::move(feeds))
{
}

WebsiteUpdates::~WebsiteUpdates()
{
    // Set before the fetches are cancelled, so that a run woken by the cancelling finds its token
    // gone and notify() silent.
    m_disposed = true;
    m_runToken = 0;
    m_feeds->cancel();
}

void WebsiteUpdates::notify()
{
    if (!m_disposed)
        emit changed();
}

QCoro::Task<> WebsiteUpdates::load()
{
    if (m_loadState == LoadState::done)
        co_return;
    QPointer<WebsiteUpdates> self(this);
    // A second caller waits for the read already under way instead of starting another.
    if (m_loadState == LoadState::reading) {
        auto ending = qCoro(this, &WebsiteUpdates::loadEnded);
        co_await std::move(ending);
        co_return;
    }
    m_loadState = LoadState::reading;
    std::optional<QString> text;
    try {
        auto reading = m_preferences->getString(key);
        text = co_await std::move(reading);
    } catch (...) {
        // What could not be read may still be there: this run keeps its checks in memory only.
        if (self)
            m_storeUnread = true;
    }
    if (!self)
        co_return;
    // After disposal the text is dropped, but the state still moves to done and loadEnded goes
    // out, so waiting callers finish.
    if (text && !m_disposed) {
        // What reads is kept; what does not is skipped.
        const WebsiteUpdatesRecord record = WebsiteUpdatesRecord::decode(*text, maxEntries);
        if (record.refreshedAt)
            m_refreshedAt = record.refreshedAt;
        for (const auto& [siteId, kept] : record.entries) {
            // Tested before the insert, which keeps each id once in the order list. A stored list
            // replaces one in memory for the same site.
            if (!m_entries.contains(siteId))
                m_entryOrder.append(siteId);
            m_entries.insert(siteId, kept);
        }
        for (const auto& [siteId, at] : record.checkedAt) {
            if (!m_checkedAt.contains(siteId))
                m_checkedOrder.append(siteId);
            m_checkedAt.insert(siteId, at);
        }
    }
    m_loadState = LoadState::done;
    emit loadEnded();
    notify();
}

QCoro::Task<> WebsiteUpdates::refresh(QList<Website> sites, std::optional<QString> siteId)
{
    // One run at a time: a call during a run returns at once and is not queued.
    if (m_runToken != 0 || m_disposed)
        co_return;
    QList<std::pair<QString, QString>> feedSites;
    for (const Website& site : sites) {
        if (site.feedUrl)
            feedSites.append({site.id, *site.feedUrl});
    }
    if (feedSites.isEmpty())
        co_return;
    // Tokens are not reused. If run 1 is cancelled and run 2 starts before run 1 wakes, run 1
    // compares 2 with its own 1 and stops.
    const quint64 token = ++m_lastToken;
    m_runToken = token;
    m_runSiteId = siteId;
    notify();
    QPointer<WebsiteUpdates> self(this);
    auto loading = load();
    co_await std::move(loading);
    if (!self)
        co_return;

    QList<QString> failures;
    QList<std::pair<QString, QList<WebsiteUpdate>>> results;
    for (qsizetype start = 0; start < feedSites.size(); start += fetchesAtOnce) {
        if (m_runToken != token)
            co_return;
        // The last slice may be shorter: were fetchesAtOnce 4, ten sites would go as 4, 4 and 2.
        const qsizetype count = std::min<qsizetype>(fetchesAtOnce, feedSites.size() - start);
        // Shared with the fetches, so one that ends after this run has given up still writes into
        // live memory.
        auto outcomes = std::make_shared<QList<WebsiteUpdatesOutcome>>(count);
        auto latch = std::make_shared<detail::WebsiteUpdatesLatch>();
        // Set before the first fetch starts, since a bad address arrives at the latch without ever
        // suspending.
        latch->pending = int(count);
        for (qsizetype i = 0; i < count; ++i)
            websiteUpdatesFetchOne(m_feeds.get(), feedSites[start + i].second, outcomes, i, latch);
        // If all have arrived already, the signal is past and waiting for it would not end.
        if (latch->pending > 0) {
            auto opening = qCoro(latch.get(), &detail::WebsiteUpdatesLatch::opened);
            co_await std::move(opening);
        }
        // The pointer is tested first, as the token is a member of the object.
        if (!self || m_runToken != token)
            co_return;
        for (qsizetype i = 0; i < count; ++i) {
            const QString& id = feedSites[start + i].first;
            if ((*outcomes)[i].succeeded)
                results.append({id, (*outcomes)[i].updates});
            else
                failures.append(id);
        }
    }
    // The run ends before the merge and the write, so cancel() no longer affects results that are
    // already in.
    m_runToken = 0;
    m_runSiteId.reset();
    // Only this run's sites have their failure marks renewed; other sites keep theirs.
    for (const auto& site : feedSites)
        m_failed.remove(site.first);
    for (const QString& id : failures)
        m_failed.insert(id);
    if (!results.isEmpty()) {
        const Instant now = m_clock->now().toLocal();
        // A refresh of a single feed moves that site's check time but not the overall one. A run
        // in which all fetches failed moves neither.
        if (feedSites.size() > 1)
            m_refreshedAt = now;
        for (const auto& [id, fresh] : results) {
            if (!m_checkedAt.contains(id))
                m_checkedOrder.append(id);
            m_checkedAt.insert(id, now);
            if (!m_entries.contains(id))
                m_entryOrder.append(id);
            m_entries.insert(id, merged(fresh, m_entries.value(id)));
        }
        auto writing = write();
        co_await std::move(writing);
        if (!self)
            co_return;
    }
    notify();
}

// Fresh updates come first and take over the read mark of a kept one with the same address; kept
// ones missing from the feed follow. With A (read) and B kept and C and A fresh, the result is C,
// A (read), B. The cut to maxEntries falls on the end, so older kept ones go first.
QList<WebsiteUpdate> WebsiteUpdates::merged(const QList<WebsiteUpdate>& fresh,
                                            const QList<WebsiteUpdate>& kept)
{
    QSet<QString> readAddresses;
    for (const WebsiteUpdate& update : kept) {
        if (update.read)
            readAddresses.insert(update.address());
    }
    QList<WebsiteUpdate> result;
    QSet<QString> freshAddresses;
    for (WebsiteUpdate update : fresh) {
        update.read = readAddresses.contains(update.address());
        freshAddresses.insert(update.address());
        result.append(update);
    }
    for (const WebsiteUpdate& update : kept) {
        if (!freshAddresses.contains(update.address()))
            result.append(update);
    }
    if (result.size() > maxEntries)
        result.resize(maxEntries);
    return result;
}

void WebsiteUpdates::cancel(std::optional<QString> siteId)
{
    if (m_runToken == 0)
        return;
    // A site id stops only a run started for that site; a run without one needs a call without an
    // id. No id stops whichever run is active.
    if (siteId && siteId != m_runSiteId)
        return;
    m_runToken = 0;
    m_runSiteId.reset();
    m_feeds->cancel();
    notify();
}

int WebsiteUpdates::unreadCount(const QString& siteId) const
{
    int unread = 0;
    for (const WebsiteUpdate& update : m_entries.value(siteId))
        unread += update.read ? 0 : 1;
    return unread;
}

std::optional<Instant> WebsiteUpdates::checkedAt(const QString& siteId) const
{
    const auto found = m_checkedAt.constFind(siteId);
    return found == m_checkedAt.cend() ? std::nullopt : std::optional<Instant>(*found);
}

std::optional<Instant> WebsiteUpdates::lastChecked(const QList<Website>& sites) const
{
    std::optional<Instant> latest;
    for (const Website& site : sites) {
        const std::optional<Instant> at = checkedAt(site.id);
        if (at && (!latest || *at > *latest))
            latest = at;
    }
    return latest;
}

bool WebsiteUpdates::failedFor(const QList<Website>& sites) const
{
    return std::any_of(sites.cbegin(), sites.cend(),
                       [this](const Website& site) { return m_failed.contains(site.id); });
}

QCoro::Task<> WebsiteUpdates::markRead(QString siteId, QUrl url)
{
    const QString address = websiteAddressText(url);
    QList<WebsiteUpdate> list = m_entries.value(siteId);
    for (WebsiteUpdate& update : list) {
        if (update.address() == address)
            update.read = true;
    }
    if (!m_entries.contains(siteId))
        m_entryOrder.append(siteId);
    m_entries.insert(siteId, list);
    // Shows the read mark at once; the second notice, after the write, lets listeners see whether
    // saving failed.
    notify();
    QPointer<WebsiteUpdates> self(this);
    auto writing = write();
    co_await std::move(writing);
    if (self)
        notify();
}

JsonValue WebsiteUpdates::recordJson() const
{
    JsonValue checked = JsonValue::object();
    // The order lists fix the sequence of the ids in the text, whatever order the lookup
    // containers have.
    for (const QString& id : m_checkedOrder)
        checked.insert(id, m_checkedAt.value(id).toLocal().toIsoString());
    JsonValue entries = JsonValue::object();
    for (const QString& id : m_entryOrder) {
        JsonValue list = JsonValue::array();
        for (const WebsiteUpdate& update : m_entries.value(id))
            list.append(update.toJson());
        entries.insert(id, list);
    }
    JsonValue record = JsonValue::object();
    record.insert(QStringLiteral("refreshedAt"),
                  m_refreshedAt ? JsonValue(m_refreshedAt->toLocal().toIsoString()) : JsonValue());
    record.insert(QStringLiteral("checkedAt"), checked);
    record.insert(QStringLiteral("entries"), entries);
    return record;
}

QCoro::Task<> WebsiteUpdates::write()
{
    // Writing now would replace a stored record that was never read, so the save is reported as
    // failed instead.
    if (m_storeUnread) {
        m_saveFailed = true;
        co_return;
    }
    // The text is taken now; the queue keeps writes in the order they were asked for.
    const QString text = recordJson().toCompactString();
    std::shared_ptr<PreferencesStore> preferences = m_preferences;
    QPointer<WebsiteUpdates> self(this);
    // The job holds its own copies of the store and the text, so a queued write does not need this
    // object.
    auto queued = m_writes.run([preferences, text]() { return websiteUpdatesStore(preferences, text); });
    const bool written = co_await std::move(queued);
    if (self)
        m_saveFailed = !written;
}

// Ends the work while the object itself lives on: later refreshes return at once, and listeners of
// changed are cut off.
void WebsiteUpdates::dispose()
{
    m_disposed = true;
    m_runToken = 0;
    m_runSiteId.reset();
    m_feeds->cancel();
    disconnect(this, &WebsiteUpdates::changed, nullptr, nullptr);
}

} // namespace velk
