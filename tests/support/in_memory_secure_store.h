#pragma once

#include "core/system/serial_queue.h"
#include "platform/secure_store.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QHash>

#include <chrono>
#include <memory>
#include <optional>

namespace velk::test {

// The secure store kept in memory, for tests: every operation completes on a later turn of the
// event loop, reads and writes (removals count as writes) can be made to fail with a chosen
// kind, and operations can be held open until released, to exercise failures, late results and
// a keyring that takes its time.
class InMemorySecureStore : public SecureStore {
public:
    InMemorySecureStore() : m_state(std::make_shared<State>()) {}

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        auto state = m_state;
        auto passTask = pass(state.get(), state->readFailure, "read", key);
        co_await passTask;
        const auto it = state->values.constFind(key);
        if (it == state->values.constEnd())
            co_return std::nullopt;
        co_return *it;
    }

    QCoro::Task<> write(QString key, QString value) override
    {
        auto state = m_state;
        auto passTask = pass(state.get(), state->writeFailure, "write", key);
        co_await passTask;
        state->values.insert(key, value);
    }

    QCoro::Task<> remove(QString key) override
    {
        auto state = m_state;
        auto passTask = pass(state.get(), state->writeFailure, "removal", key);
        co_await passTask;
        state->values.remove(key);
    }

    // A failing operation throws SecureStoreError of that kind and changes nothing. Looked at
    // when the operation completes (after a hold, when it is released). None: no failure.
    void setReadFailure(std::optional<SecureStoreFailure> failure) { m_state->readFailure = failure; }
    void setWriteFailure(std::optional<SecureStoreFailure> failure) { m_state->writeFailure = failure; }
    void setAllFail(SecureStoreFailure failure)
    {
        setReadFailure(failure);
        setWriteFailure(failure);
    }

    // While held, new operations wait until released; a held write is not yet visible.
    void setHeld(bool held) { m_state->held = held; }
    // Lets every operation now held go on (the hold itself stays as set).
    void release()
    {
        auto opened = std::exchange(m_state->gate, std::make_shared<velk::detail::SerialTurn>());
        opened->end();
    }
    int heldOperations() const { return m_state->waiting; }

    // Direct access for arranging and checking a test, synchronous and never failing.
    std::optional<QString> value(const QString& key) const
    {
        const auto it = m_state->values.constFind(key);
        return it == m_state->values.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
    bool contains(const QString& key) const { return m_state->values.contains(key); }
    void put(const QString& key, const QString& value) { m_state->values.insert(key, value); }
    void erase(const QString& key) { m_state->values.remove(key); }
    // Operations completed (successfully or not) so far.
    int readCount() const { return m_state->reads; }
    int writeCount() const { return m_state->writes; }

private:
    struct State {
        QHash<QString, QString> values;
        std::optional<SecureStoreFailure> readFailure;
        std::optional<SecureStoreFailure> writeFailure;
        bool held = false;
        int waiting = 0;
        int reads = 0;
        int writes = 0;
        std::shared_ptr<velk::detail::SerialTurn> gate = std::make_shared<velk::detail::SerialTurn>();
    };

    // The failure is read by reference after the wait, so a switch flipped meanwhile counts.
    static QCoro::Task<> pass(State* state, const std::optional<SecureStoreFailure>& failure,
                              const char* operation, QString key)
    {
        auto sleepForTask = QCoro::sleepFor(std::chrono::milliseconds(0));
        co_await sleepForTask;
        if (state->held) {
            const auto gate = state->gate;
            ++state->waiting;
            auto endedSignal = qCoro(gate.get(), &velk::detail::SerialTurn::ended);
            co_await endedSignal;
            --state->waiting;
        }
        if (std::string_view(operation) == "read")
            ++state->reads;
        else
            ++state->writes;
        if (failure)
            throw SecureStoreError(*failure, QStringLiteral("Secure store %1 of \"%2\" failed (test double)")
                                                 .arg(QLatin1String(operation), key));
    }

    std::shared_ptr<State> m_state;
};

} // namespace velk::test
