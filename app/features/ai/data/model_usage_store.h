#pragma once

#include "features/ai/domain/model_usage_record.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>

namespace velk {

class PreferencesStore;

// The usage records, newest first and without a cap, as one list of compact JSON texts in the
// preferences store.
//
// The one thing shared: every store object in the process appends through a single chain, so two
// clients appending at once (the assistant and the model editor) never read the same old list and
// lose each other's record.
class ModelUsageStore {
public:
    static inline const QString key = QStringLiteral("velk.ai.modelUsage.v1");

    explicit ModelUsageStore(std::shared_ptr<PreferencesStore> preferences);

    // Puts the record in front of the stored list, after every append started before it has
    // ended. Throws PreferencesError when the store fails or the key holds something other than
    // a list of texts (PreferencesUnreadableError); the stored value is then unchanged and the
    // next append runs as usual.
    QCoro::Task<> append(ModelUsageRecord record) const;
    // The records, newest first, after the append pending now (not later ones) has ended.
    // Items that cannot be read are skipped; throws PreferencesError when the store fails.
    QCoro::Task<QList<ModelUsageRecord>> load() const;

    // Appends started and not yet ended, in the whole process.
    static int pendingAppends();

    const std::shared_ptr<PreferencesStore>& preferences() const { return m_preferences; }

private:
    std::shared_ptr<PreferencesStore> m_preferences;
};

} // namespace velk
