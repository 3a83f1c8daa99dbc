#include "features/product_discovery/data/nearby_inbox.h"

#include "core/json/json_error.h"
#include "core/system/serial_queue.h"
#include "features/product_discovery/domain/development/development_errors.h"
#include "platform/preferences_store.h"

#include <functional>

namespace velk {

namespace {

using NearbyInboxChange = std::function<void(QList<NearbyInboxEntry>&)>;

// One chain for the whole process. Never destroyed: a late write at exit must not find it gone.
SerialQueue& nearbyInboxChain()
{
    static SerialQueue* chain = new SerialQueue();
    return *chain;
}

QCoro::Task<QList<NearbyInboxEntry>> nearbyInboxRead(std::shared_ptr<PreferencesStore> preferences)
{
    auto reading = preferences->getStringList(NearbyInbox::key);
    const std::optional<QStringList> stored = co_await reading;
    QList<NearbyInboxEntry> entries;
    for (const QString& text : stored.value_or(QStringList())) {
        // A text that no longer reads is skipped whole; any other failure ends the read.
        try {
            entries.append(NearbyInboxEntry::fromStoredText(text));
        } catch (const JsonFormatError&) {
        } catch (const DevelopmentFormatError&) {
        }
    }
    co_return entries;
}

QCoro::Task<QList<NearbyInboxEntry>> nearbyInboxWriteStep(std::shared_ptr<PreferencesStore> preferences,
                                                          NearbyInboxChange change)
{
    auto reading = nearbyInboxRead(preferences);
    QList<NearbyInboxEntry> entries = co_await reading;
    // A change that throws ends the step before anything is written.
    change(entries);
    QStringList texts;
    texts.reserve(entries.size());
    for (const NearbyInboxEntry& entry : entries)
        texts.append(entry.toStoredText());
    auto writing = preferences->setStringList(NearbyInbox::key, std::move(texts));
    co_await writing;
    co_return entries;
}

QCoro::Task<QList<NearbyInboxEntry>> nearbyInboxWrite(std::shared_ptr<PreferencesStore> preferences,
                                                      NearbyInboxChange change)
{
    // Not a coroutine: the step is queued at the call, so writes keep the order they were started in.
    return nearbyInboxChain().run([preferences = std::move(preferences), change = std::move(change)]() {
        return nearbyInboxWriteStep(preferences, change);
    });
}

QCoro::Task<> nearbyInboxNothing()
{
    co_return;
}

} // namespace

NearbyInbox::NearbyInbox(std::shared_ptr<PreferencesStore> preferences) : m_preferences(std::move(preferences)) {}

QCoro::Task<QList<NearbyInboxEntry>> NearbyInbox::load() const
{
    auto preferences = m_preferences;
    // An empty step ends once the writes queued so far have; later ones are not waited for.
    if (nearbyInboxChain().pending() > 0) {
        auto previous = nearbyInboxChain().run([]() { return nearbyInboxNothing(); });
        co_await previous;
    }
    auto reading = nearbyInboxRead(preferences);
    co_return co_await reading;
}

QCoro::Task<QList<NearbyInboxEntry>> NearbyInbox::receive(DevelopmentTask task) const
{
    return nearbyInboxWrite(m_preferences, [task = std::move(task)](QList<NearbyInboxEntry>& entries) {
        for (const NearbyInboxEntry& entry : entries) {
            if (entry.task.id() == task.id())
                return;
        }
        entries.prepend(NearbyInboxEntry{task, std::nullopt});
    });
}

QCoro::Task<QList<NearbyInboxEntry>> NearbyInbox::saveReport(DevelopmentReport report) const
{
    return nearbyInboxWrite(m_preferences, [report = std::move(report)](QList<NearbyInboxEntry>& entries) {
        for (NearbyInboxEntry& entry : entries) {
            if (entry.task.id() != report.taskId())
                continue;
            if (entry.report && report.updatedAt() <= entry.report->updatedAt())
                throw DevelopmentStateError(QStringLiteral("Report is already up to date"));
            entry.report = report;
            return;
        }
        throw DevelopmentStateError(QStringLiteral("Report has no matching received task"));
    });
}

int NearbyInbox::pendingWrites() { return nearbyInboxChain().pending(); }

} // namespace velk
