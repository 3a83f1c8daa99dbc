#include "features/ai/data/model_usage_store.h"

#include "core/system/serial_queue.h"
#include "platform/preferences_store.h"

namespace velk {

namespace {

// One chain for the whole process. Never destroyed: a late append at exit must not find it gone.
SerialQueue& usageAppendChain()
{
    static SerialQueue* chain = new SerialQueue();
    return *chain;
}

QCoro::Task<> usageAppendStep(std::shared_ptr<PreferencesStore> preferences, QString item)
{
    auto getStringListTask = preferences->getStringList(ModelUsageStore::key);
    const std::optional<QStringList> stored = co_await getStringListTask;
    QStringList items = stored.value_or(QStringList());
    items.prepend(item);
    auto setStringListTask = preferences->setStringList(ModelUsageStore::key, std::move(items));
    co_await setStringListTask;
}

QCoro::Task<> usageNothing()
{
    co_return;
}

} // namespace

ModelUsageStore::ModelUsageStore(std::shared_ptr<PreferencesStore> preferences)
    : m_preferences(std::move(preferences))
{
}

QCoro::Task<> ModelUsageStore::append(ModelUsageRecord record) const
{
    // Not a coroutine itself: the step is queued at the call, so appends keep the order they were started in.
    QString item = record.toStoredItem();
    return usageAppendChain().run([preferences = m_preferences, item = std::move(item)]() {
        return usageAppendStep(preferences, item);
    });
}

QCoro::Task<QList<ModelUsageRecord>> ModelUsageStore::load() const
{
    auto preferences = m_preferences;
    // An empty step ends once the appends queued so far have; later ones queue behind it and
    // are not waited for.
    if (usageAppendChain().pending() > 0) {
        auto previous = usageAppendChain().run([]() { return usageNothing(); });
        co_await std::move(previous);
    }
    auto getStringListTask = preferences->getStringList(key);
    const std::optional<QStringList> stored = co_await getStringListTask;
    QList<ModelUsageRecord> records;
    for (const QString& item : stored.value_or(QStringList())) {
        if (auto record = ModelUsageRecord::fromStoredItem(item))
            records.append(std::move(*record));
    }
    co_return records;
}

int ModelUsageStore::pendingAppends()
{
    return usageAppendChain().pending();
}

} // namespace velk
