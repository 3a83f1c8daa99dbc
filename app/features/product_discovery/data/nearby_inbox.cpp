#include "features/product_discovery/data/nearby_inbox.h"

#include "core/json/json_error.h"
#include "core/json/json_value.h"
#include "core/system/serial_queue.h"
#include "features/product_discovery/domain/development/development_errors.h"
#include "platform/preferences_store.h"

#include <QSet>

#include <functional>

namespace velk {

namespace {

// One stored text as read: the entry shown for it, or none when its task does not read. Texts of
// entries no change touched are written back as they were read.
struct NearbyInboxItem {
    QString text;
    std::optional<NearbyInboxEntry> entry;
};

using NearbyInboxChange = std::function<void(QList<NearbyInboxItem>&)>;
// Runs on the stored texts before they are read, to refuse a change early; may throw.
using NearbyInboxPrecheck = std::function<void(const QStringList&)>;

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

QCoro::Task<QList<NearbyInboxItem>> nearbyInboxRead(std::shared_ptr<PreferencesStore> preferences)
{
    auto reading = nearbyInboxTexts(preferences);
    const QStringList texts = co_await reading;
    co_return nearbyInboxItems(texts);
}

QCoro::Task<QList<NearbyInboxEntry>> nearbyInboxLoad(std::shared_ptr<PreferencesStore> preferences)
{
    auto reading = nearbyInboxRead(std::move(preferences));
    const QList<NearbyInboxItem> items = co_await reading;
    co_return nearbyInboxEntries(items);
}

QCoro::Task<QList<NearbyInboxEntry>> nearbyInboxWriteStep(std::shared_ptr<PreferencesStore> preferences,
                                                          NearbyInboxChange change,
                                                          NearbyInboxPrecheck precheck)
{
    auto reading = nearbyInboxTexts(preferences);
    const QStringList stored = co_await reading;
    if (precheck)
        precheck(stored);
    QList<NearbyInboxItem> items = nearbyInboxItems(stored);
    // A change that throws ends the step before anything is written.
    change(items);
    QStringList texts;
    texts.reserve(items.size());
    for (const NearbyInboxItem& item : items)
        texts.append(item.text);
    auto writing = preferences->setStringList(NearbyInbox::key, std::move(texts));
    co_await writing;
    co_return nearbyInboxEntries(items);
}

QCoro::Task<QList<NearbyInboxEntry>> nearbyInboxWrite(std::shared_ptr<PreferencesStore> preferences,
                                                      NearbyInboxChange change,
                                                      NearbyInboxPrecheck precheck = {})
{
    // Not a coroutine: the step is queued at the call, so writes keep the order they were started in.
    return nearbyInboxChain().run(
        [preferences = std::move(preferences), change = std::move(change), precheck = std::move(precheck)]() {
            return nearbyInboxWriteStep(preferences, change, precheck);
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
    // A full inbox is refused before its entries are read, so a sender that keeps sending costs
    // little. A stored copy of the task holds its file's very Base64 text (only the canonical
    // form reads), so a task already there is never refused.
    NearbyInboxPrecheck refuseWhenFull =
        [encoded = QString::fromLatin1(task.encode().toBase64())](const QStringList& texts) {
            if (texts.size() < capacity)
                return;
            for (const QString& text : texts)
                if (text.contains(encoded))
                    return;
            throw NearbyInboxFullError();
        };
    return nearbyInboxWrite(
        m_preferences,
        [task = std::move(task)](QList<NearbyInboxItem>& items) {
            for (const NearbyInboxItem& item : items) {
                if (item.entry && item.entry->task.id() == task.id())
                    return;
            }
            if (items.size() >= capacity)
                throw NearbyInboxFullError();
            NearbyInboxEntry entry{task, std::nullopt};
            items.prepend(NearbyInboxItem{entry.toStoredText(), entry});
        },
        std::move(refuseWhenFull));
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
