/*
 * Moves the model settings to and from the secure store as one text; save() checks every model
 * before it touches the store, so a bad one cannot cause a partial write.
 */
#include "features/ai/data/model_settings_store.h"

#include "features/ai/domain/model_record_error.h"
#include "platform/secure_store.h"

namespace velk {

ModelSettingsStore::ModelSettingsStore(std::shared_ptr<SecureStore> secureStore)
    : m_secureStore(std::move(secureStore))
{
}

QCoro::Task<ModelSettings> ModelSettingsStore::load() const
{
    // The coroutine's own pointer keeps the store alive across the await, even if this object is
    // destroyed meanwhile.
    const auto store = m_secureStore;
    auto readTask = store->read(key);
    const std::optional<QString> text = co_await readTask;
    if (!text)
        co_return ModelSettings();
    co_return ModelSettings::fromStoredText(*text);
}

QCoro::Task<> ModelSettingsStore::save(ModelSettings settings) const
{
    for (const CustomModel& model : settings.models()) {
        if (!model.valid())
            throw ModelRecordError("Invalid model configuration");
    }
    const auto store = m_secureStore;
    if (settings.models().isEmpty()) {
        auto removeTask = store->remove(key);
        co_await removeTask;
    } else {
        auto writeTask = store->write(key, settings.toStoredText());
        co_await writeTask;
    }
}

} // namespace velk
