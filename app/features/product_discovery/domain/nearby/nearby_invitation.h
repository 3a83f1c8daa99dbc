#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace velk {

// The transport a receiver listens on; the member name is the invitation's path.
enum class NearbyMethod { lan, bluetooth };

QString nearbyMethodName(NearbyMethod method);

// True for a private or link-local IPv4 address in dotted-decimal form (10/8, 172.16/12,
// 192.168/16, 169.254/16): four groups of one to three digits, each 0 to 255, nothing else.
bool isNearbyAddress(QStringView text);

// The pairing code a receiver shows (as a QR code and as text) so a phone can reach it: the
// transport, the computer's name, the 32-byte pairing key and where to connect. The code holds
// the key in clear, so it is shown to the user and kept in the keyring only, never logged.
class NearbyInvitation {
public:
    static constexpr qsizetype maxCodeLength = 1024; // UTF-16 code units
    static constexpr qsizetype maxDeviceNameCodePoints = 64;
    static constexpr qsizetype keyBytes = 32;
    static constexpr qsizetype maxAddresses = 4;
    static constexpr int minPort = 1024;
    static constexpr int maxPort = 65535;
    static inline const QString scheme = QStringLiteral("velk-nearby");
    static inline const QString host = QStringLiteral("v1");

    // Takes the values as they are; `decode` is the checking reader.
    NearbyInvitation(NearbyMethod method, QString deviceName, QByteArray key, QStringList addresses = {},
                     std::optional<int> port = std::nullopt, std::optional<QString> service = std::nullopt);

    NearbyMethod method() const { return m_method; }
    const QString& deviceName() const { return m_deviceName; }
    const QByteArray& key() const { return m_key; }
    const QStringList& addresses() const { return m_addresses; }
    const std::optional<int>& port() const { return m_port; }
    const std::optional<QString>& service() const { return m_service; }

    // "velk-nearby://v1/lan?device=…&key=…&port=…&ip=…" or ".../bluetooth?device=…&key=…&service=…",
    // the key in URL-safe Base64 with padding; "port", "ip" and "service" only when set.
    QString encode() const;

    // Reads a pairing code; white space around it is ignored. Throws NearbyFormatError:
    // "Pairing code is too long" (over 1024 UTF-16 units), "Invalid pairing code" (not a URI of
    // this scheme and host), "Invalid pairing parameters" (unknown path, bad name, key, port,
    // addresses or service), or "Invalid Base64 key" for a key that is not strict URL-safe Base64.
    static NearbyInvitation decode(QStringView text);

    friend bool operator==(const NearbyInvitation&, const NearbyInvitation&) = default;

private:
    NearbyMethod m_method;
    QString m_deviceName;
    QByteArray m_key;
    QStringList m_addresses;
    std::optional<int> m_port;
    std::optional<QString> m_service;
};

} // namespace velk
