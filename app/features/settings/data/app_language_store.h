#pragma once

#include "core/localization/app_language.h"
#include "platform/preferences_store.h"

#include <QCoroTask>

namespace velk {

// Keeps the UI language choice between runs under "velk.ui.languageTag" as the language tag of the
// member's locale ("pt-BR", "zh-Hant"); the key is absent while the device decides.
class AppLanguageStore {
public:
    static inline const QString key = QStringLiteral("velk.ui.languageTag");

    explicit AppLanguageStore(PreferencesStore& store) : m_store(&store) {}

    // Never fails: an absent key, an unknown tag or an unreadable store give `system`.
    QCoro::Task<AppLanguage> load() const;
    // Stores the choice, or removes the key for `system`; a store failure is rethrown to the caller.
    QCoro::Task<> save(AppLanguage language) const;

private:
    PreferencesStore* m_store;
};

} // namespace velk
