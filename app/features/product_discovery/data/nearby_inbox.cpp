#include "features/product_discovery/data/nearby_inbox.h"

#include "core/json/json_error.h"
#include "core/json/json_value.h"
#include "core/system/serial_queue.h"
#include "features/product_discovery/domain/development/development_errors.h"
#include "platform/preferences_store.h"

#include <QCoroFuture>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <functional>

namespace velk {

namespace {

// One stored text as read: the entry shown for it, or none when its task does not read. Texts of
// entries no change touched are written back as they were read.
struct NearbyInboxItem {
    QString text;
    std::optional<NearbyInboxEntry> entry;
};

// Runs on a worker thread, so it holds only values of its own; may throw to refuse the change.
using NearbyInboxChange = std::function<void(QList<NearbyInboxItem>&)>;

// One chain for the whole process. Never destroyed: a late write at exit must not find it gone.
SerialQueue& nearbyInboxChain()
{
    static SerialQueue* chain = new SerialQueue();
    return *chain;
}

// The entry of a text whose report does not read: its task without the report.
std::optional<NearbyInboxEntry> nearbyInboxTaskOnly(const QString& text)
{
    std::optional<JsonValue> value = JsonValue::parse(text);
    if (!value || !value->isObject() || (*value)["report"].isNull())
        return std::nullopt;
    value->insert(QStringLiteral("report"), JsonValue());
    try {
        return NearbyInboxEntry::fromStoredText(value->toCompactString());
    } catch (const JsonFormatError&) {
    } catch (const DevelopmentFormatError&) {
    }
    return std::nullopt;
}

NearbyInboxItem nearbyInboxItem(const QString& text)
{
    // Only format errors count as unreadable; any other failure ends the read.
    try {
        return {text, NearbyInboxEntry::fromStoredText(text)};
    } catch (const JsonFormatError&) {
        return {text, std::nullopt};
    } catch (const DevelopmentFormatError&) {
        return {text, nearbyInboxTaskOnly(text)};
    }
}

// The entries shown: each task once, at its first place (a second copy can only be damage).
QList<NearbyInboxEntry> nearbyInboxEntries(const QList<NearbyInboxItem>& items)
{
    QList<NearbyInboxEntry> entries;
    entries.reserve(items.size());
    QSet<QString> shown;
    for (const NearbyInboxItem& item : items) {
        if (item.entry && !shown.contains(item.entry->task.id())) {
            shown.insert(item.entry->task.id());
            entries.append(*item.entry);
        }
    }
    return entries;
}

QList<NearbyInboxItem> nearbyInboxItems(const QStringList& texts)
{
    QList<NearbyInboxItem> items;
    items.reserve(texts.size());
    for (const QString& text : texts)
        items.append(nearbyInboxItem(text));
    return items;
}

QCoro::Task<QStringList> nearbyInboxTexts(std::shared_ptr<PreferencesStore> preferences)
{
    auto reading = preferences->getStringList(NearbyInbox::key);
    std::optional<QStringList> stored = co_await reading;
    co_return stored.value_or(QStringList());
}

// What a change worked out on a worker: the texts to write and the entries after the change, or
// what the change threw.
struct NearbyInboxWorked {
    QStringList texts;
    QList<NearbyInboxEntry> entries;
    std::exception_ptr error;
};

// Reading every stored task is the cost that grows with the inbox (a thousand full tasks take tens
// of milliseconds), so it runs off the UI thread; the file itself is written on the store's worker.
QFuture<NearbyInboxWorked> nearbyInboxWork(QStringList stored, NearbyInboxChange change)
{
    return QtConcurrent::run([stored = std::move(stored), change = std::move(change)] {
        NearbyInboxWorked worked;
        try {
            QList<NearbyInboxItem> items = nearbyInboxItems(stored);
            if (change)
                change(items);
            if (change) {
                worked.texts.reserve(items.size());
                for (const NearbyInboxItem& item : items)
                    worked.texts.append(item.text);
            }
            worked.entries = nearbyInboxEntries(items);
        } catch (...) {
            worked.error = std::current_exception();
        }
        return worked;
    });
}

QCoro::Task<QList<NearbyInboxEntry>> nearbyInboxLoad(std::shared_ptr<PreferencesStore> preferences)
{
    auto reading = nearbyInboxTexts(std::move(preferences));
    QStringList texts = co_await reading;
    QFuture<NearbyInboxWorked> working = nearbyInboxWork(std::move(texts), {});
    NearbyInboxWorked worked = co_await working;
    if (worked.error)
        std::rethrow_exception(worked.error);
    co_return std::move(worked.entries);
}

QCoro::Task<QList<NearbyInboxEntry>> nearbyInboxWriteStep(std::shared_ptr<PreferencesStore> preferences,
                                                          NearbyInboxChange change)
{
    auto reading = nearbyInboxTexts(preferences);
    QStringList stored = co_await reading;
    // A change that throws ends the step before anything is written.
    QFuture<NearbyInboxWorked> working = nearbyInboxWork(std::move(stored), std::move(change));
    NearbyInboxWorked worked = co_await working;
    if (worked.error)
        std::rethrow_exception(worked.error);
    auto writing = preferences->setStringList(NearbyInbox::key, std::move(worked.texts));
    co_await writing;
    co_return std::move(worked.entries);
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

NearbyInbox::NearbyInbox(std::shared_ptr<PreferencesStore> preferences)
    : m_preferences(std::move(preferences))
{
}

QCoro::Task<QList<NearbyInboxEntry>> NearbyInbox::load() const
{
    auto preferences = m_preferences;
    // An empty step ends once the writes queued so far have; later ones are not waited for.
    if (nearbyInboxChain().pending() > 0) {
        auto previous = nearbyInboxChain().run([]() { return nearbyInboxNothing(); });
        co_await previous;
    }
    auto loading = nearbyInboxLoad(preferences);
    co_return co_await loading;
}

QCoro::Task<QList<NearbyInboxEntry>> NearbyInbox::receive(DevelopmentTask task) const
{
    return nearbyInboxWrite(m_preferences, [task = std::move(task)](QList<NearbyInboxItem>& items) {
        for (const NearbyInboxItem& item : items) {
            if (item.entry && item.entry->task.id() == task.id())
                return;
        }
        NearbyInboxEntry entry{task, std::nullopt};
        items.prepend(NearbyInboxItem{entry.toStoredText(), entry});
    });
}

QCoro::Task<QList<NearbyInboxEntry>> NearbyInbox::saveReport(DevelopmentReport report) const
{
    return nearbyInboxWrite(m_preferences, [report = std::move(report)](QList<NearbyInboxItem>& items) {
        for (NearbyInboxItem& item : items) {
            if (!item.entry || item.entry->task.id() != report.taskId())
                continue;
            // A stored report that did not read is replaced: nothing shows it, and this one is news.
            if (item.entry->report && report.updatedAt() <= item.entry->report->updatedAt())
                throw DevelopmentStateError(QStringLiteral("Report is already up to date"));
            item.entry->report = report;
            item.text = item.entry->toStoredText();
            return;
        }
        throw DevelopmentStateError(QStringLiteral("Report has no matching received task"));
    });
}

int NearbyInbox::pendingWrites()
{
    return nearbyInboxChain().pending();
}

} // namespace velk
