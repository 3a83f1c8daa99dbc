#pragma once

#include "features/ai/domain/custom_model.h"

#include <QList>
#include <QString>

#include <optional>

namespace velk {

// Every configured model in the user's order, and which one is the default. The default always
// names a model of the list, or is none exactly when the list is empty.
class ModelSettings {
public:
    // Keeps `defaultId` when a model has it, else takes the first model's id.
    explicit ModelSettings(QList<CustomModel> models = {}, std::optional<QString> defaultId = std::nullopt);

    const QList<CustomModel>& models() const { return m_models; }
    const std::optional<QString>& defaultId() const { return m_defaultId; }
    std::optional<CustomModel> defaultModel() const;

    // Puts the model in place of every entry with its id, or appends it; the default stays (a
    // first model becomes it).
    ModelSettings upsert(const CustomModel& model) const;
    // Drops every model with the id; removing the default makes the first remaining one it.
    ModelSettings remove(const QString& id) const;
    ModelSettings withDefault(const QString& id) const { return ModelSettings(m_models, id); }

    // The stored form: the compact JSON text of {"models": [...], "defaultId": id or null}.
    // Throws JsonWriteError for a request parameter that is not a finite number.
    QString toStoredText() const;
    // Reads the stored form; models are read whether valid or not. Throws ModelRecordError when
    // the text is not JSON, not an object, has no "models" list, a model it cannot read or a
    // "defaultId" that is neither text nor null. The message never quotes the text.
    static ModelSettings fromStoredText(QStringView text);

    friend bool operator==(const ModelSettings&, const ModelSettings&) = default;

private:
    QList<CustomModel> m_models;
    std::optional<QString> m_defaultId;
};

} // namespace velk
