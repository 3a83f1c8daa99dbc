/*
 * Checks the RSA signatures of Windows installer releases with OpenSSL functions loaded at run
 * time. fromModulus builds a public key from two numbers, and copies of a ReleaseKey share it.
 * windowsInnoReleaseMessage lays out the signed bytes; verifyWindowsInnoRelease decodes the
 * signature and checks its length before verify() does the RSA work. Failing to load the library
 * or build a key throws, while a signature that does not match is simply false.
 */
#include "features/app_update/domain/release_signature.h"

#include "core/system/lib_crypto.h"

#include "app_update_build_settings.h"
#include "core/json/json_value.h"

#include <openssl/core_names.h>

#include <stdexcept>

namespace velk {

namespace {

// A 384-byte signature takes 512 Base64 characters; the limit bounds the decoding work and leaves
// room for signatures of up to 768 bytes.
constexpr qsizetype kReleaseSignatureMaxCharacters = 1024;

// The library is loaded when first used; without it no key can be made.
const LibCrypto& crypto()
{
    if (const LibCrypto* functions = libCrypto())
        return *functions;
    throw std::runtime_error("the cryptography library is not available");
}

// This deleter and the ones below call libCrypto() without a null test: unique_ptr skips null
// pointers, and any other pointer here was made by the loaded library. crypto() could throw, which
// a destructor must not do.
struct ReleaseSignatureBnFree {
    void operator()(BIGNUM* value) const { libCrypto()->BN_free(value); }
};
struct ReleaseSignatureBldFree {
    void operator()(OSSL_PARAM_BLD* value) const { libCrypto()->OSSL_PARAM_BLD_free(value); }
};
struct ReleaseSignatureParamFree {
    void operator()(OSSL_PARAM* value) const { libCrypto()->OSSL_PARAM_free(value); }
};
struct ReleaseSignatureCtxFree {
    void operator()(EVP_PKEY_CTX* value) const { libCrypto()->EVP_PKEY_CTX_free(value); }
};
struct ReleaseSignatureMdFree {
    void operator()(EVP_MD_CTX* value) const { libCrypto()->EVP_MD_CTX_free(value); }
};

// Only the canonical form: the alphabet, padding where it belongs, nothing left over. Decoding and
// encoding again must give the same text, which rules out stray bits in the last character too.
std::optional<QByteArray> releaseSignatureStrictBase64(const QString& text)
{
    if (text.isEmpty() || text.size() % 4 != 0)
        return std::nullopt;
    for (const QChar c : text) {
        // toLatin1() replaces characters it cannot represent, so anything outside ASCII is refused
        // before the conversion.
        if (c.unicode() > 0x7f)
            return std::nullopt;
    }
    const QByteArray ascii = text.toLatin1();
    auto decoded = QByteArray::fromBase64Encoding(ascii, QByteArray::AbortOnBase64DecodingErrors);
    // "QQ==" decodes to one byte and encodes back to itself. "QR==" carries the same byte with a
    // stray bit set, would come back as "QQ==" and is refused.
    if (!decoded || decoded.decoded.toBase64() != ascii)
        return std::nullopt;
    return decoded.decoded;
}

} // namespace

// Sole owner of the OpenSSL key, which is freed when the last ReleaseKey sharing it goes. It must
// stay behind the shared pointer: a copied Key would free the same key twice.
struct ReleaseKey::Key {
    EVP_PKEY* key = nullptr;
    ~Key() { libCrypto()->EVP_PKEY_free(key); }
};

ReleaseKey ReleaseKey::fromModulus(const QByteArray& modulusHex, unsigned long exponent)
{
    BIGNUM* rawModulus = nullptr;
    // BN_hex2bn stops at the first character that is not hexadecimal and returns how many it used,
    // so "1f0z" gives 3 instead of 4 and is rejected.
    if (modulusHex.isEmpty() || crypto().BN_hex2bn(&rawModulus, modulusHex.constData()) != modulusHex.size())
        throw std::invalid_argument("release key modulus is not hexadecimal");
    std::unique_ptr<BIGNUM, ReleaseSignatureBnFree> modulus(rawModulus);
    std::unique_ptr<BIGNUM, ReleaseSignatureBnFree> publicExponent(crypto().BN_new());
    if (!publicExponent || !crypto().BN_set_word(publicExponent.get(), exponent))
        throw std::invalid_argument("release key exponent is not usable");

    // The builder refers to the two numbers until OSSL_PARAM_BLD_to_param has run, so they must
    // outlive that call.
    std::unique_ptr<OSSL_PARAM_BLD, ReleaseSignatureBldFree> builder(crypto().OSSL_PARAM_BLD_new());
    if (!builder || !crypto().OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_N, modulus.get()) ||
        !crypto().OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_E, publicExponent.get()))
        throw std::invalid_argument("release key parameters could not be built");
    std::unique_ptr<OSSL_PARAM, ReleaseSignatureParamFree> params(
        crypto().OSSL_PARAM_BLD_to_param(builder.get()));
    std::unique_ptr<EVP_PKEY_CTX, ReleaseSignatureCtxFree> context(
        crypto().EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* made = nullptr;
    // Failures of the two allocations above are caught here as well, before either pointer is
    // used. EVP_PKEY_fromdata needs the init call first.
    if (!params || !context || crypto().EVP_PKEY_fromdata_init(context.get()) <= 0 ||
        crypto().EVP_PKEY_fromdata(context.get(), &made, EVP_PKEY_PUBLIC_KEY, params.get()) <= 0 || !made)
        throw std::invalid_argument("release key is not an RSA public key");
    ReleaseKey key;
    key.m_key = std::make_shared<Key>();
    key.m_key->key = made;
    return key;
}

const ReleaseKey& ReleaseKey::builtIn()
{
    // Initialised once, even with several threads. If fromModulus throws, the next call tries
    // again. As the default argument of readAppRelease this also runs for channels without a
    // signature when the caller passes no key.
    static const ReleaseKey key = fromModulus(QByteArray(app_update_build_settings::kReleaseModulusHex),
                                              app_update_build_settings::kReleaseExponent);
    return key;
}

int ReleaseKey::modulusBytes() const
{
    // Rounds up to whole bytes: 3072 bits give 3079 / 8 = 384, and 3073 bits would give 385.
    return (crypto().EVP_PKEY_get_bits(m_key->key) + 7) / 8;
}

bool ReleaseKey::verify(const QByteArray& message, const QByteArray& signature) const
{
    std::unique_ptr<EVP_MD_CTX, ReleaseSignatureMdFree> digest(crypto().EVP_MD_CTX_new());
    EVP_PKEY_CTX* context = nullptr; // owned by the digest context
    // The init call fills in `context`, so the padding can only be set after it.
    if (!digest ||
        crypto().EVP_DigestVerifyInit_ex(digest.get(), &context, "SHA256", nullptr, nullptr, m_key->key,
                                         nullptr) <= 0 ||
        crypto().EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING) <= 0)
        return false;
    // The result is 1 for a match, 0 for a mismatch and may be negative for an error, so a plain
    // truth test would accept errors.
    return crypto().EVP_DigestVerify(
               digest.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
               size_t(signature.size()), reinterpret_cast<const unsigned char*>(message.constData()),
               size_t(message.size())) == 1;
}

QByteArray windowsInnoReleaseLabel()
{
    return QByteArray(app_update_build_settings::kReleaseLabel);
}

// The line order differs from the parameter order: label, version, build, path, size, digest. It
// must match what was signed byte for byte, including the last line feed. readAppRelease passes
// only values whose checked alphabets have no line feed, so one field cannot spill into the next
// line.
QByteArray windowsInnoReleaseMessage(const QString& build, const QString& path, const QString& sha256,
                                     qint64 size, const QString& version)
{
    QByteArray message = windowsInnoReleaseLabel();
    message += '\n';
    message += version.toUtf8() + '\n';
    message += build.toUtf8() + '\n';
    message += path.toUtf8() + '\n';
    message += QByteArray::number(size) + '\n';
    message += sha256.toLower().toUtf8() + '\n';
    return message;
}

bool verifyWindowsInnoRelease(const QByteArray& message, const JsonValue& signature, const ReleaseKey& key)
{
    const std::optional<QString> text = signature.asString();
    if (!text || text->size() > kReleaseSignatureMaxCharacters)
        return false;
    const std::optional<QByteArray> bytes = releaseSignatureStrictBase64(*text);
    // A PKCS#1 signature is as long as the modulus, so another length is refused before any RSA
    // work.
    if (!bytes || bytes->size() != key.modulusBytes())
        return false;
    return key.verify(message, *bytes);
}

} // namespace velk
