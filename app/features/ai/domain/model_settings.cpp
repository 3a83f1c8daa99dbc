#include "features/ai/domain/model_settings.h"

#include <algorithm>

namespace velk {

ModelSettings::ModelSettings(QList<CustomModel> models, std::optional<QString> defaultId)
    : m_models(std::move(models))
{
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
    return ModelSettings(std::move(models), m_defaultId);
}

} // namespace velk
