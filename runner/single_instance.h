#pragma once

#include <QLockFile>
#include <QObject>
#include <QStringList>

#include <chrono>

class QSocketNotifier;

namespace velk::runner {

// One running program per data folder. The first start locks the folder (a lock file in it) and
// listens on a local socket named after it (a Unix socket made here rather than Qt Network's, which
// the program does not load before its first frame); a later start with the same folder hands its
// arguments to that one and ends, so two windows never rewrite one preferences file from what
// each read at its start. A lock left by a process that is gone is taken over.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        // This process holds the folder and takes later starts' arguments.
        Primary,
        // The running program took the arguments: this start ends.
        HandedOver,
        // A live process holds the folder but did not take the arguments in time.
        Unreachable,
        // The folder cannot be locked (it cannot be made or written): this start runs unguarded.
        Unguarded,
    };
    struct Claim {
        Outcome outcome = Outcome::Unguarded;
        // What to tell the user for Unreachable and Unguarded.
        QString message;
    };

    // How long a later start keeps trying to reach the running one: long enough for one that is
    // still starting or closing, short enough that a frozen one is reported soon.
    static constexpr std::chrono::milliseconds kPatience{5000};

    explicit SingleInstance(QString dataFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the folder for this process or hands the arguments to the process that holds it.
    // Blocks for at most the patience (and each local round trip is quick when the owner answers).
    Claim claim(const QStringList& arguments, std::chrono::milliseconds patience = kPatience);

    // The local socket's full name for a folder: in the user's private runtime folder, named by a
    // hash of the folder's canonical path, so any path makes a short name without odd characters.
    static QString serverNameFor(const QString& canonicalFolder);
    static QString lockFileName();

signals:
    // A later start handed over its arguments.
    void argumentsReceived(const QStringList& arguments);

private:
    QString listen();
    void acceptConnections();

    QString m_folder;
    QString m_serverName;
    QLockFile m_lock;
    int m_listener = -1;
    QSocketNotifier* m_listenerNotifier = nullptr;
    int m_openConnections = 0;
};

} // namespace velk::runner
