#pragma once

#include "platform/bluetooth/gatt_peripheral.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QPointer>

#include <memory>

namespace velk {

// The Bluetooth LE peripheral of BlueZ, over its D-Bus API on an injected bus (the system bus in
// the application, a private one in tests). Each added service is a small GATT application of its
// own (an object manager over one service and one characteristic) registered with the adapter's
// GattManager1 and advertised through LEAdvertisingManager1. Reads and writes arrive as
// GattCharacteristic1 calls; their replies wait until answered. BlueZ turns the error names into
// ATT codes: NotPermitted is Read Not Permitted (0x02), a name it does not know Unlikely Error
// (0x0E). Needs bluetoothd; nothing here needs special capabilities.
class BluezGattPeripheral : public GattPeripheral {
    Q_OBJECT
public:
    static inline const QString bluezService = QStringLiteral("org.bluez");
    static inline const QString readRefusal = QStringLiteral("org.bluez.Error.NotPermitted");
    static inline const QString writeRefusal = QStringLiteral("org.velk.Error.UnlikelyError");

    // `objectRoot` is where this process exports its applications.
    explicit BluezGattPeripheral(QDBusConnection bus, QString adapterPath = QStringLiteral("/org/bluez/hci0"),
                                 QString objectRoot = QStringLiteral("/org/velk/nearby"),
                                 QObject* parent = nullptr);
    ~BluezGattPeripheral() override;

    BleCentralState state() const override { return m_state; }
    QCoro::Task<> addService(QUuid service, QUuid characteristic) override;
    QCoro::Task<> removeService(QUuid service) override;
    QCoro::Task<> answerWrite(quint64 request, quint8 attError) override;
    QCoro::Task<> answerRead(quint64 request, quint8 attError, QByteArray value) override;

    // The central's identifier from a device object path ("…/dev_AA_BB_…" gives "AA:BB:…").
    static QString centralFromDevicePath(const QString& path);

    class Application;

private slots:
    void onAdapterProperties(const QString& interface, const QVariantMap& changed,
                             const QStringList& invalidated);

private:
    QCoro::Task<> readState();
    void setState(BleCentralState state);
    friend class Application;
    bool handleCall(Application& application, const QDBusMessage& message);

    QDBusConnection m_bus;
    QString m_adapterPath;
    QString m_objectRoot;
    BleCentralState m_state = BleCentralState::unknown;
    QHash<QUuid, Application*> m_applications;
    QHash<quint64, QDBusMessage> m_pending;
    quint64 m_nextRequest = 1;
    int m_nextApplication = 0;
};

// The process's peripheral on the system bus, made on first use and kept until the application
// object goes. Without bluetoothd it reads as unsupported.
GattPeripheral* systemGattPeripheral();

} // namespace velk
