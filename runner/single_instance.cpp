#include "runner/single_instance.h"

#include "runner/hand_over.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <functional>
#include <limits>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace velk::runner {

namespace {

Q_LOGGING_CATEGORY(logRunner, "velk.runner")

// The one byte the running program answers once it has taken the arguments.
constexpr char handOverTaken = 'k';
// A connection that has not sent its whole message by then is dropped, so a stuck or hostile
// client cannot hold the listener's memory.
constexpr int handOverReadMs = 5000;
constexpr int maxOpenHandOvers = 8;
// Between tries while the folder's owner is starting (not listening yet) or closing.
constexpr unsigned long retryPauseMs = 50;

#if defined(Q_OS_UNIX)

bool socketAddress(const QString& name, sockaddr_un* address)
{
    const QByteArray path = QFile::encodeName(name);
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, path.constData(), size_t(path.size()));
    return true;
}

int remainingMs(const QDeadlineTimer& deadline)
{
    return int(qBound(qint64(1), deadline.remainingTime(), qint64(60000)));
}

bool waitUntilReady(int fd, short events, const QDeadlineTimer& deadline)
{
    pollfd watched{fd, events, 0};
    for (;;) {
        const int ready = ::poll(&watched, 1, remainingMs(deadline));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR || deadline.hasExpired())
            return false;
    }
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString kindOfFile(mode_t mode)
{
    if (S_ISLNK(mode))
        return QStringLiteral("a link");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a pipe");
    return QStringLiteral("a special file");
}

// Opens the lock file at the path, making it when missing, only when it is a regular file with no
// other name: the process id written into it must never land in a file a link leads to, nor may
// opening a pipe or a device block or disturb it. Anything else is left as it is.
int openLockFile(const QString& path, QString* problem)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) == 0 && !S_ISREG(info.st_mode)) {
        *problem = QStringLiteral("%1 is %2").arg(QDir::toNativeSeparators(path), kindOfFile(info.st_mode));
        return -1;
    }
    // Without following a link, and without waiting on a pipe, put there since the look above.
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY,
                          S_IRUSR | S_IWUSR);
    if (fd < 0) {
        *problem = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), errorText(errno));
        return -1;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1) {
        *problem = QStringLiteral("%1 is not a file of its own").arg(QDir::toNativeSeparators(path));
        ::close(fd);
        return -1;
    }
    return fd;
}

enum class LockTry { Taken, Held, Unusable };

LockTry tryLock(int fd, QString* problem)
{
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return LockTry::Taken;
        if (errno == EINTR)
            continue;
        if (errno == EWOULDBLOCK)
            return LockTry::Held;
        *problem = errorText(errno);
        return LockTry::Unusable;
    }
}

// The owner's process id, for the message a later start may give.
void writeOwner(int fd)
{
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) < 0)
        qCWarning(logRunner, "A lock file could not be written");
}

// The process id the lock's holder wrote, when that process is alive; else 0. A process that took
// the lock without writing (another program) leaves an id that may be long gone.
qint64 livingOwner(int fd)
{
    char text[24] = {};
    const ssize_t bytes = ::pread(fd, text, sizeof text - 1, 0);
    bool read = false;
    const qint64 pid = QByteArray(text, qMax<ssize_t>(0, bytes)).trimmed().toLongLong(&read);
    if (!read || pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return 0;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM ? pid : 0;
}

// Whether the path is a folder of this user's, not a link, open to no one else. Checked on the
// path itself: a link there could be turned to another folder at any time.
bool isPrivateFolder(const QString& path, QString* problem)
{
    const QString shown = QDir::toNativeSeparators(path);
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        *problem = QStringLiteral("%1: %2").arg(shown, errorText(errno));
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        *problem = QStringLiteral("%1 is %2, not a folder").arg(shown, kindOfFile(info.st_mode));
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        *problem = QStringLiteral("%1 belongs to another user").arg(shown);
        return false;
    }
    if ((info.st_mode & 0777) != 0700) {
        *problem = QStringLiteral("%1 has mode %2, not 0700")
                       .arg(shown, QString::number(info.st_mode & 0777, 8).rightJustified(4, u'0'));
        return false;
    }
    return true;
}

// Whether a socket's name in the folder fits the system's small bound for one.
bool socketNameFits(const QString& folder, QString* problem)
{
    const QString name = SingleInstance::serverNameFor(folder, QString());
    if (QFile::encodeName(name).size() < qsizetype(sizeof sockaddr_un::sun_path))
        return true;
    *problem = QStringLiteral("%1 is too long a path for a socket").arg(QDir::toNativeSeparators(folder));
    return false;
}

// The user a connected socket's other end ran as when it connected or began listening.
bool peerIsThisUser(int fd)
{
#if defined(Q_OS_LINUX)
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
#else
    uid_t uid = 0;
    gid_t gid = 0;
    return ::getpeereid(fd, &uid, &gid) == 0 && uid == ::geteuid();
#endif
}

// Sends the frame to a listener of this user's and waits for it to say it took it.
bool deliver(const QString& serverName, const QByteArray& frame, const QDeadlineTimer& deadline)
{
    sockaddr_un address;
    if (!socketAddress(serverName, &address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const auto closeSocket = qScopeGuard([fd] { ::close(fd); });
    // No socket, nobody listening or a full queue: the owner is starting, closing or stuck.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return false;
    // Not a word to a listener of another user's, whatever put its socket under this name.
    if (!peerIsThisUser(fd))
        return false;

    qsizetype sent = 0;
    while (sent < frame.size()) {
        const ssize_t written =
            ::send(fd, frame.constData() + sent, size_t(frame.size() - sent), MSG_NOSIGNAL);
        if (written > 0) {
            sent += written;
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitUntilReady(fd, POLLOUT, deadline))
                return false;
        } else {
            return false;
        }
    }
    for (;;) {
        char answer = 0;
        const ssize_t got = ::recv(fd, &answer, 1, 0);
        if (got == 1)
            return answer == handOverTaken;
        if (got == 0)
            return false;
        if (errno == EINTR)
            continue;
        if ((errno != EAGAIN && errno != EWOULDBLOCK) || !waitUntilReady(fd, POLLIN, deadline))
            return false;
    }
}

// One later start's connection: reads its frame (bounded in size and time), hands the arguments
// on and answers, then closes.
class HandOverConnection : public QObject {
public:
    HandOverConnection(int fd, std::function<void(const QStringList&)> take, QObject* parent)
        : QObject(parent), m_fd(fd), m_take(std::move(take)),
          m_notifier(new QSocketNotifier(fd, QSocketNotifier::Read, this))
    {
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { readAvailable(); });
        QTimer::singleShot(handOverReadMs, this, [this] { finish(); });
    }

    ~HandOverConnection() override
    {
        m_notifier->setEnabled(false);
        ::close(m_fd);
    }

private:
    void readAvailable()
    {
        constexpr qsizetype frameLimit = kHandOverHeaderBytes + kMaxHandOverPayloadBytes;
        char chunk[16384];
        while (!m_finished) {
            // One byte past the limit is enough to know the frame is too long.
            const size_t room =
                size_t(qMin<qsizetype>(qsizetype(sizeof chunk), frameLimit + 1 - m_received.size()));
            const ssize_t got = ::read(m_fd, chunk, room);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            if (got <= 0) {
                finish();
                return;
            }
            m_received.append(chunk, got);
            QStringList arguments;
            switch (readHandOver(m_received, &arguments)) {
            case HandOverRead::Incomplete:
                break;
            case HandOverRead::Invalid:
                finish();
                return;
            case HandOverRead::Complete:
                finish();
                m_take(arguments);
                ::send(m_fd, &handOverTaken, 1, MSG_NOSIGNAL);
                return;
            }
        }
    }

    void finish()
    {
        m_finished = true;
        m_notifier->setEnabled(false);
        deleteLater();
    }

    int m_fd;
    std::function<void(const QStringList&)> m_take;
    QSocketNotifier* m_notifier;
    QByteArray m_received;
    bool m_finished = false;
};

#endif

} // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance()
{
#if defined(Q_OS_UNIX)
    // The listener closes before the locks are let go, so no later start is answered by a program
    // that no longer holds the folder.
    if (m_listener >= 0) {
        if (m_listenerNotifier)
            m_listenerNotifier->setEnabled(false);
        ::close(m_listener);
        QFile::remove(m_serverName);
    }
    // The files stay: removing one could let a start that has it open lock a file no other start sees.
    if (m_socketLockFile >= 0)
        ::close(m_socketLockFile);
    if (m_lockFile >= 0)
        ::close(m_lockFile);
#endif
}

QString SingleInstance::lockFileName()
{
    return QStringLiteral("velk.lock");
}

QString SingleInstance::serverNameFor(const QString& handOverFolder, const QString& canonicalFolder)
{
    const QByteArray hash =
        QCryptographicHash::hash(canonicalFolder.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return QDir(handOverFolder).filePath(QStringLiteral("velk-%1").arg(QString::fromLatin1(hash)));
}

SingleInstance::HandOverFolder SingleInstance::handOverFolder()
{
#if defined(Q_OS_UNIX)
    QString runtimeProblem;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        runtimeProblem = QStringLiteral("XDG_RUNTIME_DIR is not set");
    else if (!QDir::isAbsolutePath(runtime))
        runtimeProblem = QStringLiteral("XDG_RUNTIME_DIR is not an absolute path");
    else if (isPrivateFolder(runtime, &runtimeProblem) && socketNameFits(runtime, &runtimeProblem))
        return {QDir::cleanPath(runtime), {}};

    // In the user's own cache folder, where no other user can make a folder first to keep this
    // one out; one that is there but not private is named, not used.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    QString ownProblem;
    if (cache.isEmpty()) {
        ownProblem = QStringLiteral("there is no cache folder");
    } else {
        const QString own = QDir(cache).filePath(QStringLiteral("velk/hand-over"));
        QDir().mkpath(QFileInfo(own).path());
        ::mkdir(QFile::encodeName(own).constData(), S_IRWXU);
        if (isPrivateFolder(own, &ownProblem) && socketNameFits(own, &ownProblem))
            return {own, {}};
    }
    return {{}, QStringLiteral("%1; %2").arg(runtimeProblem, ownProblem)};
#else
    return {{}, QStringLiteral("no hand-over folder on this system")};
#endif
}

SingleInstance::Claim SingleInstance::claim(const QString& dataFolder, const QStringList& arguments,
                                            std::chrono::milliseconds patience)
{
    m_folder = dataFolder;
#if defined(Q_OS_UNIX)
    const QString folderText = QDir::toNativeSeparators(m_folder);
    const QByteArray frame = encodeHandOver(arguments);
    const QDeadlineTimer deadline(patience);

    QString lockProblem;
    const QString lockPath = QDir(m_folder).filePath(lockFileName());
    if (m_folder.isEmpty() || !QDir().mkpath(m_folder))
        lockProblem = QStringLiteral("it cannot be made");
    else
        m_lockFile = openLockFile(lockPath, &lockProblem);

    const HandOverFolder handOver = handOverFolder();
    if (!handOver.path.isEmpty()) {
        const QFileInfo folder(m_folder);
        m_serverName =
            serverNameFor(handOver.path, folder.exists() ? folder.canonicalFilePath()
                                                         : QDir::cleanPath(folder.absoluteFilePath()));
    }
    const QString socketLockPath =
        m_serverName.isEmpty() ? QString() : m_serverName + QStringLiteral(".lock");

    // Takes the lock, or hands the arguments to the process that holds it. That process may be
    // still starting (not listening yet) or closing (listener gone, lock not yet let go), so both
    // are tried again until the patience ends.
    enum class Wait { Taken, Unusable, HandedOver, TimedOut };
    const auto takeOrHandOver = [&](int fd, QString* problem) {
        for (;;) {
            switch (tryLock(fd, problem)) {
            case LockTry::Taken:
                return Wait::Taken;
            case LockTry::Unusable:
                return Wait::Unusable;
            case LockTry::Held:
                break;
            }
            if (!frame.isEmpty() && !m_serverName.isEmpty() && deliver(m_serverName, frame, deadline))
                return Wait::HandedOver;
            if (deadline.hasExpired())
                return Wait::TimedOut;
            QThread::msleep(retryPauseMs);
        }
    };
    const auto unreachable = [&](int heldFile, const QString& heldPath) {
        const qint64 owner = livingOwner(heldFile);
        if (owner == 0) {
            return Claim{
                Outcome::Unreachable,
                QStringLiteral("the data folder %1 is locked (%2), but by no running Velk this start "
                               "can reach; no second window is opened on it. End the program that "
                               "holds that lock and start again.")
                    .arg(folderText, QDir::toNativeSeparators(heldPath))};
        }
        QString why = QStringLiteral("it does not answer");
        if (frame.isEmpty())
            why = QStringLiteral("the arguments are too long to hand to it");
        else if (m_serverName.isEmpty())
            why = QStringLiteral("this start has no private folder to reach it through (%1)")
                      .arg(handOver.problem);
        return Claim{
            Outcome::Unreachable,
            QStringLiteral("another Velk (process %1) is running with the data folder %2, but %3; no "
                           "second window is opened on it. Close that Velk (or end its process) and "
                           "start again.")
                .arg(QString::number(owner), folderText, why)};
    };

    if (m_lockFile >= 0) {
        switch (takeOrHandOver(m_lockFile, &lockProblem)) {
        case Wait::Taken:
            writeOwner(m_lockFile);
            break;
        case Wait::HandedOver:
            return {Outcome::HandedOver, {}};
        case Wait::TimedOut:
            return unreachable(m_lockFile, lockPath);
        case Wait::Unusable:
            ::close(m_lockFile);
            m_lockFile = -1;
            break;
        }
    }
    const bool folderLocked = m_lockFile >= 0;
    const QString unlocked =
        QStringLiteral("the data folder %1 cannot be locked (%2)").arg(folderText, lockProblem);
    if (m_serverName.isEmpty()) {
        const QString noFolder =
            QStringLiteral("there is no private folder for a hand-over socket (%1)").arg(handOver.problem);
        if (folderLocked) {
            return {Outcome::Primary,
                    QStringLiteral("later starts cannot reach this one (%1); they will say so and end")
                        .arg(noFolder)};
        }
        return {Outcome::Unguarded,
                QStringLiteral("%1, and %2; a second start is not kept out, and two windows "
                               "would write one preferences file")
                    .arg(unlocked, noFolder)};
    }

    // The socket's own lock guards its name: only its holder removes a socket left there or listens,
    // so this is what keeps a second start out when the folder's lock cannot be used.
    QString socketLockProblem;
    m_socketLockFile = openLockFile(socketLockPath, &socketLockProblem);
    if (m_socketLockFile >= 0) {
        switch (takeOrHandOver(m_socketLockFile, &socketLockProblem)) {
        case Wait::Taken:
            writeOwner(m_socketLockFile);
            break;
        case Wait::HandedOver:
            return {Outcome::HandedOver, {}};
        case Wait::TimedOut:
            return unreachable(m_socketLockFile, socketLockPath);
        case Wait::Unusable:
            ::close(m_socketLockFile);
            m_socketLockFile = -1;
            break;
        }
    }
    if (!folderLocked && m_socketLockFile < 0) {
        return {
            Outcome::Unguarded,
            QStringLiteral("%1, and the hand-over socket's lock cannot be used either (%2); a second start "
                           "is not kept out, and two windows would write one preferences file")
                .arg(unlocked, socketLockProblem)};
    }
    // The folder's lock alone still makes this the only owner: a socket left under the name is gone.
    const QString notListening = listen();
    const QString unreached =
        QStringLiteral("later starts cannot reach this one (%1); they will say so and end").arg(notListening);
    if (folderLocked)
        return {Outcome::Primary, notListening.isEmpty() ? QString() : unreached};
    if (notListening.isEmpty())
        return {Outcome::Primary,
                QStringLiteral("%1; a second start is kept out through the hand-over socket alone")
                    .arg(unlocked)};
    return {Outcome::Primary, QStringLiteral("%1, and %2").arg(unlocked, unreached)};
#else
    // No guard is made on this system: the start runs as it always has, with no notice about a
    // guard the user never had.
    Q_UNUSED(arguments);
    Q_UNUSED(patience);
    return {Outcome::Primary, {}};
#endif
}

QString SingleInstance::listen()
{
#if defined(Q_OS_UNIX)
    const auto failed = [this](const char* step) {
        return QStringLiteral("%1 %2: %3")
            .arg(QString::fromLatin1(step), QDir::toNativeSeparators(m_serverName), errorText(errno));
    };
    sockaddr_un address;
    if (!socketAddress(m_serverName, &address)) {
        errno = ENAMETOOLONG;
        return failed("naming");
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return failed("opening");
    // A lock is ours, so a socket left under the name belongs to a program that is gone.
    ::unlink(address.sun_path);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(address.sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(fd, maxOpenHandOvers) != 0) {
        const QString error = failed("listening on");
        ::close(fd);
        return error;
    }
    m_listener = fd;
#endif
    return {};
}

void SingleInstance::serve()
{
    if (m_listener < 0 || m_listenerNotifier)
        return;
    m_listenerNotifier = new QSocketNotifier(m_listener, QSocketNotifier::Read, this);
    connect(m_listenerNotifier, &QSocketNotifier::activated, this, &SingleInstance::acceptConnections);
}

void SingleInstance::acceptConnections()
{
#if defined(Q_OS_UNIX)
    for (;;) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (m_openConnections >= maxOpenHandOvers || !peerIsThisUser(fd)) {
            ::close(fd);
            continue;
        }
        ++m_openConnections;
        auto* connection = new HandOverConnection(
            fd, [this](const QStringList& arguments) { emit argumentsReceived(arguments); }, this);
        connect(connection, &QObject::destroyed, this, [this] { --m_openConnections; });
    }
#endif
}

} // namespace velk::runner
