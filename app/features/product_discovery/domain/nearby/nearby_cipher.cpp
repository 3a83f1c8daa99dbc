/*
 * Turns JSON objects into sealed messages and back. seal writes the object as compact text, draws
 * a nonce and encrypts under the pairing key; open checks the size, decrypts and only then parses.
 * Both build the associated data with the same function, so a message opens only when the opener
 * passes the same request, or the same absence of one, as the sealer did. The plaintext buffer in
 * each is wiped on every way out, exceptions included.
 */
#include "features/product_discovery/domain/nearby/nearby_cipher.h"

#include "core/system/lib_crypto.h"
#include "core/system/secure_random.h"
#include "features/product_discovery/domain/nearby/aes_gcm.h"
#include "features/product_discovery/domain/nearby/nearby_errors.h"

namespace velk {

namespace {

[[noreturn]] void nearbyCipherFails(const char* message)
{
    throw NearbyFormatError(QString::fromLatin1(message));
}

// Wipes the plaintext when it goes out of scope, however the scope is left.
struct NearbyPlaintextWipe {
    // A reference, so the array must be declared before the wipe: locals are destroyed in reverse
    // order, and the bytes must still exist when the destructor runs.
    QByteArray& bytes;
    ~NearbyPlaintextWipe()
    {
        if (bytes.isEmpty())
            return;
        if (const LibCrypto* crypto = libCrypto()) {
            crypto->OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
            return;
        }
        // Without the library nothing was sealed; the stores through volatile are not optimised away.
        volatile char* byte = bytes.data();
        for (qsizetype i = 0; i < bytes.size(); ++i)
            byte[i] = 0;
    }
};

} // namespace

QByteArray nearbyRandomBytes(qsizetype count, SecureRandom& source)
{
    return source.bytes(count);
}

QByteArray nearbyRandomBytes(qsizetype count)
{
    return nearbyRandomBytes(count, openSslSecureRandom());
}

NearbyCipher::NearbyCipher(QByteArray key) : NearbyCipher(std::move(key), openSslSecureRandom()) {}

NearbyCipher::NearbyCipher(QByteArray key, SecureRandom& random) : m_key(std::move(key)), m_random(&random)
{
    // Checked here so that a wrong key fails when the cipher is made and not at the first message.
    if (m_key.size() != aesGcm::keyBytes)
        throw std::invalid_argument("A nearby key has 32 bytes");
}

QByteArray NearbyCipher::associatedData(const std::optional<QByteArray>& request)
{
    QByteArray data = associatedLabel;
    // A request has 14 + 1 = 15 bytes of associated data, a reply 14 + 1 + 12 = 27.
    data.append(char(request ? 1 : 0));
    if (request) {
        if (request->size() < nonceBytes)
            nearbyCipherFails("Invalid nearby frame");
        data.append(request->left(nonceBytes));
    }
    return data;
}

QByteArray NearbyCipher::seal(const JsonValue& message, const std::optional<QByteArray>& request) const
{
    if (!message.isObject())
        nearbyCipherFails("Invalid nearby message");
    QByteArray plaintext = message.toCompactUtf8();
    // Set up before the size check, so the throw below wipes the text too. With 28 bytes of
    // overhead the JSON text may have at most 65508 bytes.
    const NearbyPlaintextWipe wipe{plaintext};
    // GCM adds exactly the tag, so the size is known before anything is encrypted.
    if (nonceBytes + plaintext.size() + tagBytes > maxSealedBytes)
        nearbyCipherFails("Nearby message exceeds size limit");
    const QByteArray data = associatedData(request);
    // GCM loses its protection when a nonce repeats under one key, so each message draws its own.
    const QByteArray nonce = nearbyRandomBytes(nonceBytes, *m_random);
    if (nonce.size() != nonceBytes)
        throw SecureRandomError("The random source gave a short nonce");
    return nonce + aesGcm::seal(m_key, nonce, data, plaintext);
}

JsonValue NearbyCipher::open(const QByteArray& sealed, const std::optional<QByteArray>& request) const
{
    // Also guarantees that the split below finds a whole nonce and at least a tag's worth of bytes
    // behind it.
    if (sealed.size() < minSealedBytes || sealed.size() > maxSealedBytes)
        nearbyCipherFails("Invalid nearby frame");
    const QByteArray data = associatedData(request);
    // Throws before any parsing when the tag does not match, so the parser sees only authenticated
    // text.
    QByteArray plaintext = aesGcm::open(m_key, sealed.left(nonceBytes), data, sealed.mid(nonceBytes));
    const NearbyPlaintextWipe wipe{plaintext};
    JsonParseError error;
    std::optional<JsonValue> value = JsonValue::parseUtf8(plaintext, &error);
    if (!value)
        throw JsonFormatError(error);
    if (!value->isObject())
        nearbyCipherFails("Invalid nearby message");
    return std::move(*value);
}

QString NearbyCipher::requestId(const QByteArray& sealed)
{
    if (sealed.size() < nonceBytes)
        nearbyCipherFails("Invalid nearby frame");
    // Twelve bytes are four groups of three, which gives 16 characters.
    return QString::fromLatin1(
        sealed.left(nonceBytes).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace velk
