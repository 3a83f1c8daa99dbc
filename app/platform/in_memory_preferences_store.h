#pragma once

#include "platform/preferences_store.h"

#include <QHash>
#include <QObject>

#include <memory>
#include <utility>
#include <variant>

namespace velk {

// The preferences store kept in memory, for tests: every operation completes on a later turn of
// the event loop, like the file-backed store, and reads or writes can be made to fail or be held
// open until released, so that queued writes, late results and failed saves can be exercised.
class InMemoryPreferencesStore : public PreferencesStore {
public:
    // A value of a kind neither read accepts (kept as its JSON text), as a file may hold.
    struct Unreadable {
        QString json;
    };
    using Value = std::variant<QString, QStringList, Unreadable>;

    InMemoryPreferencesStore();
    ~InMemoryPreferencesStore() override;

    QCoro::Task<std::optional<QString>> getString(QString key) override;
    QCoro::Task<std::optional<QStringList>> getStringList(QString key) override;
    QCoro::Task<> setString(QString key, QString value) override;
    QCoro::Task<> setStringList(QString key, QStringList value) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<> removeAll(QStringList keys) override;

    // Failure switches: a failing operation throws PreferencesError and changes nothing.
    // They are looked at when the operation completes (after a hold, when it is released).
    void setReadsFail(bool fail);
    void setWritesFail(bool fail);
    // Writes fail as the file store's do when it can tell why.
    void setWritesFail(PreferencesError::Cause cause, const QString& path);

    // Holding: while held, new operations of that kind wait until released. A write takes effect
    // only when it completes, so a held write is not yet visible.
    void setReadsHeld(bool held);
    void setWritesHeld(bool held);
    // Lets every operation now held go on (the hold itself stays as set).
    void releaseReads();
    void releaseWrites();
    int heldReads() const;
    int heldWrites() const;

    // Direct access for arranging and checking a test, synchronous and never failing.
    std::optional<QString> string(const QString& key) const;
    std::optional<QStringList> stringList(const QString& key) const;
    bool contains(const QString& key) const;
    QStringList keys() const;
    void putString(const QString& key, const QString& value);
    void putStringList(const QString& key, const QStringList& value);
    // A value both reads refuse with PreferencesUnreadableError; `json` is what that error carries.
    void putUnreadable(const QString& key, const QString& json);
    // The JSON text of an unreadable value under the key; none for texts, lists and absent keys.
    std::optional<QString> unreadable(const QString& key) const;
    void erase(const QString& key);
    void clear();

    // How many reads and writes completed (successfully or not) so far.
    int readCount() const;
    int writeCount() const;

    // The place a message names for this store; empty unless set.
    void setLocation(QString location) { m_location = std::move(location); }
    QString location() const override { return m_location; }

private:
    struct State;
    // Take the state by plain pointer: the caller's coroutine keeps it alive, and GCC 12 may
    // destroy non-trivial temporaries of a co_await expression twice.
    static QCoro::Task<> passRead(State* state);
    static QCoro::Task<> passWrite(State* state);

    std::shared_ptr<State> m_state;
    QString m_location;
};

namespace detail {
// A one-shot signal source that held operations wait on.
class PreferencesGate : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    int waiting = 0;
    // How many times it was opened: a release before a call reaches the gate lets it through.
    int releases = 0;
signals:
    void opened();
};
} // namespace detail

} // namespace velk
