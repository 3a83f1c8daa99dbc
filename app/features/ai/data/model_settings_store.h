#pragma once

#include "features/ai/domain/model_settings.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace velk {

class SecureStore;

// Keeps the model settings, API keys included, as one JSON text in the system keyring. API keys
// live nowhere else, and nothing here logs or repeats the stored text. Stateless: any number of
// these may share one secure store.
class ModelSettingsStore {
public:
    static inline const QString key = QStringLiteral("velk.ai.modelSettings");

    explicit ModelSettingsStore(std::shared_ptr<SecureStore> secureStore);

    // No stored value gives empty settings. Throws ModelRecordError when the stored text cannot
    // be read (the value is then left exactly as it is), SecureStoreError when the keyring fails.
    // Models are loaded whether valid or not.
    QCoro::Task<ModelSettings> load() const;
    // Throws ModelRecordError "Invalid model configuration", writing nothing, when a model is not
    // valid. Empty settings remove the value; otherwise it is replaced whole.
    QCoro::Task<> save(ModelSettings settings) const;

private:
    std::shared_ptr<SecureStore> m_secureStore;
};

} // namespace velk
