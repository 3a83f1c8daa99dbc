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
    const auto store = m_secureStore;
    const std::optional<QString> text = co_await store->read(key);
    if (!text)
        co_return ModelSettings();
    co_return decode(*text);
}

QCoro::Task<> ModelSettingsStore::save(ModelSettings settings) const
{
    for (const CustomModel& model : settings.models()) {
        if (!model.valid())
            throw ModelRecordError("Invalid model configuration");
    }
    const auto store = m_secureStore;
    if (settings.models().isEmpty())
        co_await store->remove(key);
    else
        co_await store->write(key, encode(settings));
}

QString ModelSettingsStore::encode(const ModelSettings& settings)
{
    JsonValue models = JsonValue::array();
    for (const CustomModel& model : settings.models())
        models.append(model.toJson());
    const JsonValue defaultId = settings.defaultId() ? JsonValue(*settings.defaultId()) : JsonValue();
    return JsonValue::object({{QStringLiteral("models"), models}, {QStringLiteral("defaultId"), defaultId}})
        .toCompactString();
}

ModelSettings ModelSettingsStore::decode(QStringView text)
{
    // The parser's message is not passed on: it could quote the stored text.
    const auto value = JsonValue::parse(text);
    if (!value)
        throw ModelRecordError("The stored model settings are not valid JSON");
    if (!value->isObject())
        throw ModelRecordError("The stored model settings are not an object");
    const JsonValue& models = (*value)["models"];
    if (!models.isArray())
        throw ModelRecordError("The stored model settings have no \"models\" list");
    const JsonValue& defaultId = (*value)["defaultId"];
    if (!defaultId.isNull() && !defaultId.isString())
        throw ModelRecordError("The stored model settings' \"defaultId\" must be a text or null");
    QList<CustomModel> list;
    list.reserve(models.size());
    for (const JsonValue& model : models.values())
        list.append(CustomModel::fromJson(model));
    return ModelSettings(std::move(list), defaultId.asString());
}

} // namespace velk
