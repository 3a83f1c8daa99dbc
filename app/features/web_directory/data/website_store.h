#pragma once

#include "features/web_directory/domain/website_preferences.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace velk {

class PreferencesStore;

// Keeps the favourites and custom sites as one JSON text, "favorites" first. Stateless: writes
// go out at once, unqueued (the directory page never starts a second save while one runs).
class WebsiteStore {
public:
    static inline const QString key = QStringLiteral("velk.directory.v1");

    explicit WebsiteStore(std::shared_ptr<PreferencesStore> preferences);

    // The stored value, or the empty value when nothing is stored. Non-text favourites and
    // repeated ones are dropped, malformed custom sites too; a custom site whose id repeats an
    // earlier one gets a fresh id, so editing or deleting by id never touches two sites. Throws
    // WebsiteStoreFormatError for a value of the wrong shape, PreferencesError when reading fails.
    QCoro::Task<WebsitePreferences> load() const;
    // Throws PreferencesError when the write fails; the stored value then stays as it was.
    QCoro::Task<> save(WebsitePreferences preferences) const;

    static QString encode(const WebsitePreferences& preferences);
    // Throws WebsiteStoreFormatError.
    static WebsitePreferences decode(QStringView text);

private:
    std::shared_ptr<PreferencesStore> m_preferences;
};

} // namespace velk
