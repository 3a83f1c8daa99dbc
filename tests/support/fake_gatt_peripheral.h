/*
 * Plays a GATT peripheral in memory, between the code under test and a test acting as the
 * centrals. Each read or write emits a request with a fresh id; the code answers by that id, and
 * the test looks the answer up with it. Requests take their characteristic from the stored
 * services by default, so a service should be added first.
 */
#pragma once

#include "platform/bluetooth/gatt_peripheral.h"

#include <QCoroSignal>
#include <QHash>
#include <QList>

#include <optional>

namespace velk::test {

// A scripted Bluetooth LE peripheral: the test sets the adapter state, makes adding a service
// fail or hang, plays centrals' reads and writes and looks at the answers they got.
class FakeGattPeripheral : public GattPeripheral {
    Q_OBJECT
public:
    struct Answer {
        quint8 code = GattAtt::success;
        QByteArray value;
    };

    explicit FakeGattPeripheral(BleCentralState state = BleCentralState::poweredOn) : m_state(state) {}

    BleCentralState state() const override { return m_state; }
    void setState(BleCentralState state)
    {
        m_state = state;
        emit stateChanged(state);
    }

    QCoro::Task<> addService(QUuid service, QUuid characteristic) override
    {
        ++addCalls;
        // The flag is read once and a release does not clear it: a release emitted before the wait
        // begins is lost, and a later add waits again.
        if (holdAdd) {
            auto releasing = qCoro(this, &FakeGattPeripheral::addReleased);
            co_await releasing;
        }
        // Checked after the wait, so a test can choose failure while the add hangs; a refused
        // service is counted but not stored.
        if (failAdd)
            throw GattPeripheralError("service refused");
        services.insert(service, characteristic);
    }
    QCoro::Task<> removeService(QUuid service) override
    {
        ++removeCalls;
        // The service stays listed during the wait, so requests can still be played against it.
        if (holdRemove) {
            auto releasing = qCoro(this, &FakeGattPeripheral::removeReleased);
            co_await releasing;
        }
        services.remove(service);
    }
    QCoro::Task<> answerWrite(quint64 request, quint8 attError) override
    {
        answers.insert(request, Answer{attError, {}});
        co_return;
    }
    QCoro::Task<> answerRead(quint64 request, quint8 attError, QByteArray value) override
    {
        answers.insert(request, Answer{attError, attError == GattAtt::success ? value : QByteArray()});
        co_return;
    }

    void releaseAdd() { emit addReleased(); }
    void releaseRemove() { emit removeReleased(); }

    quint64 write(const QString& central, const QByteArray& value, int offset = 0,
                  std::optional<QUuid> characteristic = std::nullopt)
    {
        GattWriteRequest request{m_nextId++, characteristic.value_or(onlyCharacteristic()), central, offset,
                                 value};
        emit writeRequested(request);
        return request.id;
    }
    quint64 read(const QString& central, int offset = 0)
    {
        GattReadRequest request{m_nextId++, onlyCharacteristic(), central, offset};
        emit readRequested(request);
        return request.id;
    }
    // An empty result means not answered yet, as opposed to answered with an error code.
    std::optional<Answer> answer(quint64 request) const
    {
        const auto it = answers.find(request);
        return it == answers.end() ? std::nullopt : std::optional<Answer>(*it);
    }

    // With several services the pick follows hash order, so tests that rely on it should keep one.
    QUuid onlyCharacteristic() const { return services.isEmpty() ? QUuid() : services.cbegin().value(); }

    bool holdAdd = false;
    bool failAdd = false;
    bool holdRemove = false;
    int addCalls = 0;
    int removeCalls = 0;
    QHash<QUuid, QUuid> services;
    QHash<quint64, Answer> answers;

signals:
    void addReleased();
    void removeReleased();

private:
    BleCentralState m_state;
    // Reads and writes share this counter, so their answers cannot collide in one table.
    quint64 m_nextId = 1;
};

} // namespace velk::test
