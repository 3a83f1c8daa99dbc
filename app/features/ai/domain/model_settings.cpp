/*
 * Holds the configured models with their default and converts both to and from stored JSON text.
 * Each change builds a new list and hands it, with the wished default, to the constructor, the one
 * place that settles which id is the default. Loading ends there too, so a stored default that
 * matches no model is replaced, while data of the wrong shape throws.
 */
#include "features/ai/domain/model_settings.h"

#include "features/ai/domain/model_record_error.h"

#include <algorithm>

namespace velk {

ModelSettings::ModelSettings(QList<CustomModel> models, std::optional<QString> defaultId)
    : m_models(std::move(models))
{
    // Without models a given `defaultId` is dropped.
    if (m_models.isEmpty())
        return;
    const bool known =
        defaultId && std::any_of(m_models.cbegin(), m_models.cend(),
                                 [&](const CustomModel& model) { return model.id == *defaultId; });
    m_defaultId = known ? *defaultId : m_models.first().id;
}

std::optional<CustomModel> ModelSettings::defaultModel() const
{
    for (const CustomModel& model : m_models) {
        if (m_defaultId && model.id == *m_defaultId)
            return model;
    }
    return std::nullopt;
}

ModelSettings ModelSettings::upsert(const CustomModel& model) const
{
    QList<CustomModel> models = m_models;
    bool replaced = false;
    // The loop goes on after a match because the constructor does not remove repeated ids;
    // stopping early would leave an old copy behind.
    for (CustomModel& entry : models) {
        if (entry.id == model.id) {
            entry = model;
            replaced = true;
        }
    }
    if (!replaced)
        models.append(model);
    return ModelSettings(std::move(models), m_defaultId);
}

ModelSettings ModelSettings::remove(const QString& id) const
{
    QList<CustomModel> models;
    for (const CustomModel& entry : m_models) {
        if (entry.id != id)
            models.append(entry);
    }
    // The old default is passed on even if it was just removed. With a, b, c and default b,
    // removing b hands over a, c and b, and the constructor settles on a.
    return ModelSettings(std::move(models), m_defaultId);
}

QString ModelSettings::toStoredText() const
{
    JsonValue models = JsonValue::array();
    for (const CustomModel& model : m_models)
        models.append(model.toJson());
    const JsonValue defaultId = m_defaultId ? JsonValue(*m_defaultId) : JsonValue();
    return JsonValue::object({{QStringLiteral("models"), models}, {QStringLiteral("defaultId"), defaultId}})
        .toCompactString();
}

ModelSettings ModelSettings::fromStoredText(QStringView text)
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
    // Null is accepted because an empty list is stored that way; with models present the first one
    // then becomes the default.
    const JsonValue& defaultId = (*value)["defaultId"];
    if (!defaultId.isNull() && !defaultId.isString())
        throw ModelRecordError("The stored model settings' \"defaultId\" must be a text or null");
    QList<CustomModel> list;
    list.reserve(models.size());
    // A model that cannot be read throws out of the loop, so the whole load fails rather than
    // losing that model silently.
    for (const JsonValue& model : models.values())
        list.append(CustomModel::fromJson(model));
    return ModelSettings(std::move(list), defaultId.asString());
}

} // namespace velk
