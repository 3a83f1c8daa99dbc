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
    // The lock file, held locked while this process owns the folder.
    int m_lockFile = -1;
    int m_listener = -1;
    QSocketNotifier* m_listenerNotifier = nullptr;
    int m_openConnections = 0;
};

} // namespace velk::runner
