#pragma once

#include <QObject>
#include <QStringList>

#include <chrono>

class QSocketNotifier;

namespace velk::runner {

// One running program per data folder. The first start locks the folder (an advisory lock on a
// file in it, which the system lets go when the process ends, however it ends) and listens on a
// local socket named after it (a Unix socket made here rather than Qt Network's, which the program
// does not load before its first frame); a later start with the same folder hands its arguments to
// that one and ends, so two windows never rewrite one preferences file from what each read at its
// start.
//
// The socket lives only in a folder of the user's own that no one else can open (see
// handOverFolder()), beside a second lock that guards its name. A start that cannot use the data
// folder's lock (a folder or a link in its place, a file system without locks) is kept out through
// that lock and the socket alone.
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
        // Neither the folder's lock nor the hand-over socket's can be had: this start runs, and a
        // second start would run beside it.
        Unguarded,
    };
    struct Claim {
        Outcome outcome = Outcome::Unguarded;
        // What to tell the user on standard error; always set for Unreachable and Unguarded.
        QString message;
    };

    // Where the user's hand-over sockets may live, or why there is no such folder.
    struct HandOverFolder {
        QString path;
        QString problem;
    };

    // How long a later start keeps trying to reach the running one: long enough for one that is
    // still starting or closing, short enough that a frozen one is reported soon.
    static constexpr std::chrono::milliseconds kPatience{5000};

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the folder for this process (making it when missing) or hands the arguments to the
    // process that holds it. Blocks for at most the patience; a round trip to an owner that answers
    // is quick. Needs no event loop nor application object, so it may run on a thread of its own
    // while the application connects to the display; call it once.
    Claim claim(const QString& dataFolder, const QStringList& arguments,
                std::chrono::milliseconds patience = kPatience);
    // Takes later starts' arguments on this object's thread's event loop, after claim() gave Primary.
    void serve();
    // The data folder claim() was given.
    const QString& folder() const { return m_folder; }

    // The user's runtime folder ($XDG_RUNTIME_DIR) when it is a folder of this user's, not a link,
    // open to no one else (mode 0700); else a folder of the program's own in the user's cache
    // folder, made so and checked the same way. Never a shared temporary folder: whoever could
    // make or open the socket's folder could take a later start's arguments or keep it out.
    static HandOverFolder handOverFolder();
    // The local socket's full name in that folder for a data folder: named by a hash of the data
    // folder's canonical path, so any path makes a short name without odd characters.
    static QString serverNameFor(const QString& handOverFolder, const QString& canonicalFolder);
    static QString lockFileName();

signals:
    // A later start handed over its arguments.
    void argumentsReceived(const QStringList& arguments);

private:
    QString listen();
    void acceptConnections();

    QString m_folder;
    QString m_serverName;
    // The data folder's lock file and the socket's, each held locked while this process owns it.
    int m_lockFile = -1;
    int m_socketLockFile = -1;
    int m_listener = -1;
    QSocketNotifier* m_listenerNotifier = nullptr;
    int m_openConnections = 0;
};

} // namespace velk::runner
