// Stores a secret in the session's keyring as velk's keychain store writes it, for the benches:
//   keyring_put SERVICE KEY < value
// Needs the session bus of the run (DBUS_SESSION_BUS_ADDRESS) with an unlocked keyring.
#include <QCoreApplication>
#include <QFile>

#include <keychain.h>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: keyring_put SERVICE KEY < value\n");
        return 2;
    }
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return 2;
    QKeychain::WritePasswordJob job(QString::fromLocal8Bit(argv[1]));
    job.setAutoDelete(false);
    job.setKey(QString::fromLocal8Bit(argv[2]));
    job.setTextData(QString::fromUtf8(in.readAll()));
    QObject::connect(&job, &QKeychain::Job::finished, &app, [&app] { app.quit(); });
    job.start();
    app.exec();
    if (job.error() != QKeychain::NoError) {
        std::fprintf(stderr, "keyring_put: %s\n", qPrintable(job.errorString()));
        return 1;
    }
    return 0;
}
