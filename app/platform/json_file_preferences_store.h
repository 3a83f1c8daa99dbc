#pragma once

#include "platform/preferences_store.h"

#include <memory>

namespace velk {

// The preferences store over one JSON file (an object of strings and string arrays, keys exactly
// as given). The file is read once, on first use, and every change replaces it whole through
// QSaveFile, so a crash or a failed write never leaves a half-written file and the cached
// values change only after the file was written. File work runs on a worker thread, one
// operation after another in the order asked for; every failure reaches the caller as
// PreferencesError. Stores made for the same file share one cache and one queue.
//
// A file that exists but is not such JSON reads as an empty store; the first write moves it aside
// to "<name>.unreadable" (or "<name>.unreadable.N" when an earlier copy is kept there) and then
// writes a fresh file, so every setting and record saves again and nothing is lost silently.
// The application moves it at start instead (keepUnreadableAside) to tell the user where it went.
//
// Anything else in the file's place (a pipe, a socket, a device, a folder) is never opened, moved
// or replaced: every operation fails with the cause notAFile. A write that fails for a read-only
// folder or a full disk says so through PreferencesError::cause().
//
// A key holding a value that is not a text or a list of texts fails its read with
// PreferencesUnreadableError (null reads as absent); writes of other keys keep it as it is, and
// numbers beyond a double's range are written back as they were read.
class JsonFilePreferencesStore : public PreferencesStore {
public:
    // "preferences.json" in the application data folder.
    JsonFilePreferencesStore();
    explicit JsonFilePreferencesStore(const QString& filePath);
    ~JsonFilePreferencesStore() override;

    static QString defaultFilePath();
    QString filePath() const;

    QCoro::Task<std::optional<QString>> getString(QString key) override;
    QCoro::Task<std::optional<QStringList>> getStringList(QString key) override;
    QCoro::Task<> setString(QString key, QString value) override;
    QCoro::Task<> setStringList(QString key, QStringList value) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<> removeAll(QStringList keys) override;
    // The file's path in the system's own form.
    QString location() const override;

    // When the file did not read, moves it aside now, as the first write would, and gives the
    // name it is kept under; none when the file read, was absent or was already moved. Throws
    // PreferencesError when it cannot be moved (it then stays where it is).
    QCoro::Task<std::optional<QString>> keepUnreadableAside();

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace velk
