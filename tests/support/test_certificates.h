#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>

namespace velk::test {

// A throw-away certificate authority made at test time with OpenSSL, and a server certificate it
// signed for the given names (OpenSSL's subjectAltName form; by default 127.0.0.1 and localhost). Nothing is
// written to disk; every instance makes new keys. Trusting `authority()` is what makes the test server
// trusted; without it the server's chain ends in a self-signed root nobody trusts.
class TestCertificates {
public:
    explicit TestCertificates(const QByteArray& serverNames = "IP:127.0.0.1,DNS:localhost");

    const QSslCertificate& authority() const { return m_authority; }
    const QSslCertificate& serverCertificate() const { return m_server; }
    const QSslKey& serverKey() const { return m_serverKey; }
    // What a TLS server presents: the server certificate, its key, and the authority as chain.
    QSslConfiguration serverConfiguration() const;

private:
    QSslCertificate m_authority;
    QSslCertificate m_server;
    QSslKey m_serverKey;
};

} // namespace velk::test
