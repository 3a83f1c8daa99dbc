/*
 * Builds a small certificate chain in memory with OpenSSL and hands it to Qt as PEM text. The
 * constructor makes the authority first, since its key and name go into the server certificate,
 * then converts both certificates and the server's key. The authority's private key is dropped
 * when the constructor ends, so an instance can't sign anything more. A failed check throws
 * std::runtime_error naming the step, and then no instance exists.
 */
#include "support/test_certificates.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace velk::test {

namespace {

// Deleters that let unique_ptr free OpenSSL objects, also when a check throws halfway.
struct CertPkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertX509Free {
    void operator()(X509* cert) const { X509_free(cert); }
};
struct CertBioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using CertPkey = std::unique_ptr<EVP_PKEY, CertPkeyFree>;
using CertX509 = std::unique_ptr<X509, CertX509Free>;

void certCheck(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("test certificate: ") + what);
}

CertPkey certNewKey()
{
    CertPkey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    certCheck(key != nullptr, "key generation");
    return key;
}

// Builds the extension from OpenSSL's configuration text form. The context gives it the subject
// and issuer certificates, which the key identifier extensions read, so the subject's public key
// must be set before the call.
void certAddExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    certCheck(extension != nullptr, "extension");
    // X509_add_ext stores a copy, so the extension made here is still ours to free. Position -1
    // appends it.
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}

// A certificate for `subjectKey` named `commonName`, signed by `issuerKey` (itself when no issuer):
// an authority when there are no server names, else a server certificate for those names.
CertX509 certMake(EVP_PKEY* subjectKey, const char* commonName, X509* issuer, EVP_PKEY* issuerKey,
                  const QByteArray& serverNames)
{
    CertX509 cert(X509_new());
    certCheck(cert != nullptr, "allocation");
    // The version field counts from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // Clearing the top bit, so that 0xff becomes 0x7f, keeps the serial within 16 bytes in DER,
    // where a set top bit needs an extra leading zero byte to stay positive.
    serial[0] &= 0x7f;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert.get()));
    BN_free(number);
    // Valid from an hour ago until a day from now, 25 hours in all, so a clock that is slightly
    // behind doesn't reject it.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), subjectKey);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Velk tests"),
                               -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName),
                               -1, -1, 0);
    // Without an issuer the certificate is its own signer. Its subject name is already filled in
    // above, so copying the signer's name as issuer works in both cases.
    X509* signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    // The subject key identifier has to come first: "keyid:always" copies the signer's identifier,
    // and for the self-signed authority the signer is this same certificate.
    certAddExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    certAddExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
    if (serverNames.isEmpty()) {
        certAddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        certAddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        certAddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        certAddExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
        certAddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        certAddExtension(cert.get(), signer, NID_subject_alt_name, serverNames.constData());
    }
    // Signing comes last because the signature covers every field and extension set above.
    // X509_sign returns the signature's size, or 0 on failure, hence the comparison.
    certCheck(X509_sign(cert.get(), issuerKey, EVP_sha256()) > 0, "signing");
    return cert;
}

QByteArray certBioText(BIO* bio)
{
    // The pointer leads into the BIO's own buffer. QByteArray copies the bytes, so the text
    // outlives the BIO.
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, size);
}

QSslCertificate certToQt(X509* cert)
{
    std::unique_ptr<BIO, CertBioFree> bio(BIO_new(BIO_s_mem()));
    certCheck(PEM_write_bio_X509(bio.get(), cert) == 1, "certificate PEM");
    QSslCertificate result(certBioText(bio.get()), QSsl::Pem);
    // Qt reports PEM it can't parse with a null object, not an exception, so this turns it into
    // one.
    certCheck(!result.isNull(), "certificate for Qt");
    return result;
}

QSslKey certKeyToQt(EVP_PKEY* key)
{
    std::unique_ptr<BIO, CertBioFree> bio(BIO_new(BIO_s_mem()));
    // No cipher and no passphrase: the PEM is unencrypted, so Qt can load it without asking for a
    // password.
    certCheck(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
              "key PEM");
    // Qt has to be told the algorithm. QSsl::Ec matches the P-256 keys of certNewKey(), and the
    // two must change together.
    QSslKey result(certBioText(bio.get()), QSsl::Ec, QSsl::Pem, QSsl::PrivateKey);
    certCheck(!result.isNull(), "key for Qt");
    return result;
}

} // namespace

TestCertificates::TestCertificates(const QByteArray& serverNames)
{
    CertPkey authorityKey = certNewKey();
    CertX509 authority = certMake(authorityKey.get(), "Velk test authority", nullptr, authorityKey.get(), {});
    CertPkey serverKey = certNewKey();
    CertX509 server =
        certMake(serverKey.get(), "Velk test server", authority.get(), authorityKey.get(), serverNames);
    m_authority = certToQt(authority.get());
    m_server = certToQt(server.get());
    m_serverKey = certKeyToQt(serverKey.get());
}

QSslConfiguration TestCertificates::serverConfiguration() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // The server's own certificate must come first, followed by its issuer.
    configuration.setLocalCertificateChain({m_server, m_authority});
    configuration.setPrivateKey(m_serverKey);
    // The server asks clients for no certificate; clients still verify the server by their own
    // settings.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

} // namespace velk::test
