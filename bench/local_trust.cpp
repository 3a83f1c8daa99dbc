// Loaded by the stall walk into velk once velk has loaded Qt Network itself (never before: this
// library links it): trusts the bench's certificate authority in the whole process, as a system
// whose store holds it would. Call velkBenchTrust(path to a PEM file).
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>

extern "C" __attribute__((visibility("default"))) int velkBenchTrust(const char* pemPath)
{
    const QList<QSslCertificate> authorities = QSslCertificate::fromPath(QString::fromLocal8Bit(pemPath));
    if (authorities.isEmpty())
        return 0;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(authorities);
    QSslConfiguration::setDefaultConfiguration(tls);
    return int(authorities.size());
}
