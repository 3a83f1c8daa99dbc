#include "runner/single_instance.h"

#include "runner/hand_over.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <functional>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <poll.h>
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

// Sends the frame and waits for the running program to say it took it.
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

bool peerIsThisUser(int fd)
{
#if defined(Q_OS_LINUX)
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
#else
    uid_t uid = 0;
    gid_t gid = 0;
    return ::getpeereid(fd, &uid, &gid) == 0 && uid == ::getuid();
#endif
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
    // The listener closes before the lock is let go, so no later start is answered by a program
    // that no longer holds the folder.
    if (m_listener >= 0) {
        if (m_listenerNotifier)
            m_listenerNotifier->setEnabled(false);
        ::close(m_listener);
        QFile::remove(m_serverName);
    }
    // The file stays: removing it could let a start that has it open lock a file no other start sees.
    if (m_lockFile >= 0)
        ::close(m_lockFile);
#endif
}

QString SingleInstance::lockFileName()
{
    return QStringLiteral("velk.lock");
}

QString SingleInstance::serverNameFor(const QString& canonicalFolder)
{
    const QByteArray hash =
        QCryptographicHash::hash(canonicalFolder.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    const QString name = QStringLiteral("velk-%1").arg(QString::fromLatin1(hash));
    // The runtime folder is the user's own (mode 0700); the socket's own mode and a check of each
    // caller's user keep others out as well.
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    return QDir(runtime).filePath(name);
}

SingleInstance::Claim SingleInstance::claim(const QString& dataFolder, const QStringList& arguments,
                                            std::chrono::milliseconds patience)
{
    m_folder = dataFolder;
#if defined(Q_OS_UNIX)
    if (m_folder.isEmpty() || !QDir().mkpath(m_folder)) {
        return {Outcome::Unguarded,
                QStringLiteral("the data folder %1 cannot be made; a second start is not kept out")
                    .arg(QDir::toNativeSeparators(m_folder))};
    }
    m_serverName = serverNameFor(QFileInfo(m_folder).canonicalFilePath());
    const QByteArray frame = encodeHandOver(arguments);

    const QByteArray lockPath = QFile::encodeName(QDir(m_folder).filePath(lockFileName()));
    m_lockFile = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    const auto cannotLock = [this] {
        return Claim{
            Outcome::Unguarded,
            QStringLiteral("the data folder %1 cannot be locked (%2); a second start is not kept out")
                .arg(QDir::toNativeSeparators(m_folder), QString::fromLocal8Bit(std::strerror(errno)))};
    };
    if (m_lockFile < 0)
        return cannotLock();

    const QDeadlineTimer deadline(patience);
    do {
        if (::flock(m_lockFile, LOCK_EX | LOCK_NB) == 0) {
            // The owner's process id, for the message a later start may give.
            const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
            if (::ftruncate(m_lockFile, 0) != 0 ||
                ::pwrite(m_lockFile, pid.constData(), size_t(pid.size()), 0) < 0)
                qWarning("The data folder's lock file could not be written");
            return {Outcome::Primary, listen()};
        }
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return cannotLock();
        // Held by a live process: it may be still starting (not listening yet) or closing
        // (listener gone, lock not yet let go), so both are tried again until the patience ends.
        if (!frame.isEmpty() && deliver(m_serverName, frame, deadline))
            return {Outcome::HandedOver, {}};
        if (!deadline.hasExpired())
            QThread::msleep(retryPauseMs);
    } while (!deadline.hasExpired());

    char pidText[24] = {};
    const ssize_t pidBytes = ::pread(m_lockFile, pidText, sizeof pidText - 1, 0);
    bool pidRead = false;
    const qint64 pid = QByteArray(pidText, qMax<ssize_t>(0, pidBytes)).trimmed().toLongLong(&pidRead);
    const QString owner = pidRead && pid > 0 ? QStringLiteral("another Velk (process %1)").arg(pid)
                                             : QStringLiteral("another Velk");
    const QString why = frame.isEmpty() ? QStringLiteral("the arguments are too long to hand to it")
                                        : QStringLiteral("it does not answer");
    return {Outcome::Unreachable,
            QStringLiteral("%1 is running with the data folder %2, but %3; no second window is opened on "
                           "it. Close that Velk (or end its process) and start again.")
                .arg(owner, QDir::toNativeSeparators(m_folder), why)};
#else
    Q_UNUSED(arguments);
    Q_UNUSED(patience);
    return {Outcome::Unguarded, {}};
#endif
}

QString SingleInstance::listen()
{
#if defined(Q_OS_UNIX)
    const auto failed = [this](const char* step) {
        return QStringLiteral("later starts cannot reach this one (%1 %2: %3); they will say so and end")
            .arg(QString::fromLatin1(step), QDir::toNativeSeparators(m_serverName),
                 QString::fromLocal8Bit(std::strerror(errno)));
    };
    sockaddr_un address;
    if (!socketAddress(m_serverName, &address)) {
        errno = ENAMETOOLONG;
        return failed("naming");
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return failed("opening");
    // The lock is ours, so a socket left under the name belongs to a program that is gone.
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
