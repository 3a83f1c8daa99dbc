#pragma once

#include "core/json/json_value.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace velk {

class SecureRandom;

// Fresh bytes for pairing keys and nonces, from a source that fails closed (throws
// SecureRandomError rather than handing out weak bytes).
QByteArray nearbyRandomBytes(qsizetype count, SecureRandom& source);
// The same from OpenSSL's generator.
QByteArray nearbyRandomBytes(qsizetype count);

// Seals and opens the messages of one pairing: AES-256-GCM under the pairing key, a fresh
// 12-byte nonce in front of every message and the tag behind it. The associated data binds a
// message to its direction and a reply to the request it answers, so neither can be replayed as
// the other. Holds nothing but the key (and the random source), so one instance serves every
// request of a pairing.
class NearbyCipher {
public:
    static constexpr qsizetype nonceBytes = 12;
    static constexpr qsizetype tagBytes = 16;
    static constexpr qsizetype minSealedBytes = nonceBytes + tagBytes;
    static constexpr qsizetype maxSealedBytes = 65536;
    // The fixed 14-byte label every sender and receiver puts first in the associated data.
    static inline const QByteArray associatedLabel = QByteArrayLiteral("velk-nearby-v1");

    // A key of 32 bytes (std::invalid_argument otherwise). Nonces come from `random`, which must
    // outlive the cipher; tests hand in a fixed source.
    explicit NearbyCipher(QByteArray key);
    NearbyCipher(QByteArray key, SecureRandom& random);

    // The sealed bytes of the object's compact UTF-8 JSON text: as a request without `request`,
    // as the reply to `request` (its sealed bytes) with it. Throws NearbyFormatError "Nearby
    // message exceeds size limit" when the result would pass 65536 bytes, "Invalid nearby
    // message" for a value that is not an object.
    QByteArray seal(const JsonValue& message, const std::optional<QByteArray>& request = std::nullopt) const;

    // The object in sealed bytes, in the same two directions. Throws NearbyFormatError "Invalid
    // nearby frame" (under 28 or over 65536 bytes), AesGcmAuthenticationError (wrong key,
    // direction or request, or changed bytes: nothing of the plaintext is used), the parser's
    // JsonFormatError, or NearbyFormatError "Invalid nearby message" for JSON that is not an object.
    JsonValue open(const QByteArray& sealed, const std::optional<QByteArray>& request = std::nullopt) const;

    // The nonce of sealed bytes in URL-safe Base64 without padding (16 characters): the name of
    // one request, for spotting a replay. Throws NearbyFormatError "Invalid nearby frame" for
    // fewer than 12 bytes.
    static QString requestId(const QByteArray& sealed);

    // The associated data of a message: the label, the direction byte (0 for a request, 1 for a
    // reply) and, for a reply, the nonce of its request.
    static QByteArray associatedData(const std::optional<QByteArray>& request);

private:
    QByteArray m_key;
    SecureRandom* m_random;
};

} // namespace velk
