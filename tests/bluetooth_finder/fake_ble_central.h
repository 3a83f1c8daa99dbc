#pragma once

#include "platform/bluetooth/ble_central.h"

#include <QCoroSignal>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <vector>

namespace velk::test {

// A 16-bit service id in the long form advertisements carry: on the Bluetooth Base UUID.
inline QUuid bleShortUuid(quint16 id)
{
    return QUuid(id, 0x0000, 0x1000, 0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB);
}

// Opens once; a held central call waits on it.
class FakeBleGate : public QObject {
    Q_OBJECT
public:
    bool isOpen() const { return m_open; }
    bool succeeded() const { return m_ok; }
    void open(bool ok)
    {
        if (m_open)
            return;
        m_open = true;
        m_ok = ok;
        emit opened();
    }

signals:
    void opened();

private:
    bool m_open = false;
    bool m_ok = true;
};

// A central the test scripts: its state, how start and stop answer (at once, with a failure, or
// only when released) and the advertisements it hears. It records every call in order.
class FakeBleCentral : public BleCentral {
    Q_OBJECT
public:
    enum class Answer { succeed, fail, hold };

    BleCentralState currentState = BleCentralState::poweredOn;
    Answer startAnswer = Answer::succeed;
    Answer stopAnswer = Answer::succeed;
    bool permissionAskable = false;
    bool grantPermission = true;
    // "start" and "stop" as the calls came in.
    QStringList calls;
    // Whether discovery is on as far as the platform goes.
    bool discovering = false;

    BleCentralState state() const override { return currentState; }
    bool canRequestPermission() const override { return permissionAskable; }

    QCoro::Task<> startDiscovery() override
    {
        calls.append(QStringLiteral("start"));
        auto gate = gateFor(startAnswer);
        if (!gate->isOpen()) {
            auto opened = qCoro(gate.get(), &FakeBleGate::opened);
            co_await opened;
        }
        if (!gate->succeeded())
            throw BleCentralError("start refused");
        discovering = true;
    }

    QCoro::Task<> stopDiscovery() override
    {
        calls.append(QStringLiteral("stop"));
        auto gate = gateFor(stopAnswer);
        if (!gate->isOpen()) {
            auto opened = qCoro(gate.get(), &FakeBleGate::opened);
            co_await opened;
        }
        if (!gate->succeeded())
            throw BleCentralError("stop refused");
        discovering = false;
    }

    QCoro::Task<bool> requestPermission() override
    {
        ++permissionRequests;
        if (!permissionAskable)
            throw BleCentralError("cannot ask");
        // The state is left as it was: platforms may report the old one for a while.
        co_return grantPermission;
    }

    void setState(BleCentralState state)
    {
        currentState = state;
        emit stateChanged(state);
    }

    void advertise(const QString& id, int rssi, std::optional<QString> name = std::nullopt,
                   QList<QUuid> services = {})
    {
        emit advertised(BleAdvertisement{id, rssi, std::move(name), std::move(services)});
    }

    // Answers the oldest held call.
    void releaseHeld(bool ok = true)
    {
        for (auto& gate : m_held) {
            if (!gate->isOpen()) {
                gate->open(ok);
                return;
            }
        }
    }
    int heldCount() const
    {
        int count = 0;
        for (const auto& gate : m_held)
            count += gate->isOpen() ? 0 : 1;
        return count;
    }

    int permissionRequests = 0;

private:
    std::shared_ptr<FakeBleGate> gateFor(Answer answer)
    {
        auto gate = std::make_shared<FakeBleGate>();
        if (answer == Answer::hold)
            m_held.push_back(gate);
        else
            gate->open(answer == Answer::succeed);
        return gate;
    }

    std::vector<std::shared_ptr<FakeBleGate>> m_held;
};

} // namespace velk::test
