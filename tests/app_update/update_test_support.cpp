/*
 * Makes signed release entries and feeds for the update tests. One RSA key pair is created on
 * first use and shared: its public half goes to the code under test as a ReleaseKey, and its
 * private half signs the entries. An entry is filled from a file's bytes, signed when it is turned
 * into JSON, and then wrapped in a feed.
 */
#include "update_test_support.h"

#include <QCryptographicHash>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <stdexcept>

namespace velk::test {

const TestReleaseSigner& TestReleaseSigner::instance()
{
    // A function-local static is built on the first call only, which spares later tests the slow
    // key generation.
    static const TestReleaseSigner signer;
    return signer;
}

TestReleaseSigner::TestReleaseSigner()
{
    EVP_PKEY* pair = EVP_RSA_gen(3072);
    if (!pair)
        throw std::runtime_error("no test key pair");
    m_pair = std::shared_ptr<void>(pair, [](void* key) { EVP_PKEY_free(static_cast<EVP_PKEY*>(key)); });
    BIGNUM* modulus = nullptr;
    // With a null pointer passed in, OpenSSL allocates the number, so it is freed below together
    // with its hex text.
    EVP_PKEY_get_bn_param(pair, OSSL_PKEY_PARAM_RSA_N, &modulus);
    char* hex = BN_bn2hex(modulus);
    m_key = ReleaseKey::fromModulus(QByteArray(hex), 65537);
    OPENSSL_free(hex);
    BN_free(modulus);
}

QString TestReleaseSigner::sign(const QByteArray& message) const
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // Belongs to the digest context and is released with it, so it is not freed separately.
    EVP_PKEY_CTX* keyContext = nullptr;
    EVP_DigestSignInit_ex(context, &keyContext, "SHA256", nullptr, nullptr,
                          static_cast<EVP_PKEY*>(m_pair.get()), nullptr);
    EVP_PKEY_CTX_set_rsa_padding(keyContext, RSA_PKCS1_PADDING);
    size_t length = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(message.constData());
    // Without a buffer this call only reports the room needed, 384 bytes for a 3072-bit key; the
    // second call signs and sets the real length.
    EVP_DigestSign(context, nullptr, &length, data, size_t(message.size()));
    QByteArray signature(qsizetype(length), '\0');
    EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length, data,
                   size_t(message.size()));
    EVP_MD_CTX_free(context);
    signature.resize(qsizetype(length));
    return QString::fromLatin1(signature.toBase64());
}

InnoEntry InnoEntry::forFile(const QByteArray& bytes)
{
    InnoEntry entry;
    entry.size = bytes.size();
    entry.sha256 = sha256Hex(bytes);
    return entry;
}

JsonValue InnoEntry::json() const
{
    // Signed from the current field values, so a field changed before this call still gets a
    // matching signature.
    const QByteArray message = windowsInnoReleaseMessage(build, path, sha256, size, version);
    return JsonValue::object({{"version", version},
                              {"build", build},
                              {"path", path},
                              {"size", size},
                              {"sha256", sha256},
                              {"signature", TestReleaseSigner::instance().sign(message)}});
}

QByteArray updateFeedWith(const QString& key, const JsonValue& entry)
{
    return JsonValue::object({{"schema", 1}, {"releases", JsonValue::object({{key, entry}})}})
        .toCompactUtf8();
}

QString sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace velk::test
