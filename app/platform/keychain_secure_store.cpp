#include "platform/keychain_secure_store.h"

#include <QCoroSignal>
#include <QDBusConnection>
#include <QThreadPool>

#include <qt6keychain/keychain.h>

#include <dlfcn.h>

#include <atomic>
#include <memory>

namespace velk {

namespace {

SecureStoreFailure keychainFailureKind(QKeychain::Error error)
{
    // The Secret Service backend reports a missing session bus as a plain error.
    if (error == QKeychain::OtherError && !QDBusConnection::sessionBus().isConnected())
        return SecureStoreFailure::unavailable;
    switch (error) {
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return SecureStoreFailure::unavailable;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return SecureStoreFailure::accessDenied;
    default:
        return SecureStoreFailure::other;
    }
}

QString keychainFailureName(SecureStoreFailure failure)
{
    switch (failure) {
    case SecureStoreFailure::unavailable:
        return QStringLiteral("no keyring available");
    case SecureStoreFailure::accessDenied:
        return QStringLiteral("access denied");
    case SecureStoreFailure::other:
        break;
    }
    return QStringLiteral("keyring error");
}

// The job's own text is left out: it can quote whatever the keyring service answered.
SecureStoreError keychainError(const char* operation, const QString& key, QKeychain::Error error)
{
    const SecureStoreFailure kind = keychainFailureKind(error);
    return SecureStoreError(kind, QStringLiteral("Secure store %1 of \"%2\" failed: %3 (%4)")
                                      .arg(QLatin1String(operation), key, keychainFailureName(kind))
                                      .arg(int(error)));
}

// Owned here rather than deleted by the job itself, so the job outlives the queued resumption
// of the coroutine that waits for its finished signal.
void deleteKeychainJobLater(QKeychain::Job* job)
{
    job->deleteLater();
}
// A plain function pointer as deleter: the coroutine frames holding the job then hold no type
// private to this file.
template <typename J> using KeychainJob = std::unique_ptr<J, void (*)(QKeychain::Job*)>;

template <typename J> KeychainJob<J> makeKeychainJob(const QString& service, const QString& key)
{
    KeychainJob<J> job(new J(service), &deleteKeychainJobLater);
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

QCoro::Task<> runKeychainJob(QKeychain::Job* job)
{
    // A backend may finish inside start(); the flag catches that before the wait is set up.
    auto finished = std::make_shared<bool>(false);
    QObject::connect(job, &QKeychain::Job::finished, job, [finished] { *finished = true; });
    job->start();
    if (!*finished) {
        auto finishedSignal = qCoro(job, &QKeychain::Job::finished);
        co_await finishedSignal;
    }
}

} // namespace

KeychainSecureStore::KeychainSecureStore() : m_service(QString::fromLatin1(serviceName)) {}

KeychainSecureStore::KeychainSecureStore(QString service) : m_service(std::move(service)) {}

KeychainSecureStore::~KeychainSecureStore() = default;

void KeychainSecureStore::prepare()
{
#ifdef Q_OS_LINUX
    static std::atomic<bool> started{false};
    if (started.exchange(true))
        return;
    // Kept loaded for the run, as the backend keeps it; a missing library is the backend's to report.
    QThreadPool::globalInstance()->start([] { dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL); });
    // The keyring library's calls run on GLib's shared worker threads, which wait 15 s for more work
    // before ending: a wake-up well after the work, while the window may be idle. End them after 2 s,
    // as the application's own pools do. GLib is already loaded by Qt's event loop when present.
    using SetMaxIdleTime = void (*)(unsigned);
    if (auto set = reinterpret_cast<SetMaxIdleTime>(dlsym(RTLD_DEFAULT, "g_thread_pool_set_max_idle_time")))
        set(2000);
#endif
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    auto job = makeKeychainJob<QKeychain::ReadPasswordJob>(m_service, key);
    auto runKeychainJobTask = runKeychainJob(job.get());
    co_await runKeychainJobTask;
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        throw keychainError("read", key, job->error());
    co_return job->textData();
}

QCoro::Task<> KeychainSecureStore::write(QString key, QString value)
{
    auto job = makeKeychainJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(value);
    auto runKeychainJobTask = runKeychainJob(job.get());
    co_await runKeychainJobTask;
    if (job->error() != QKeychain::NoError)
        throw keychainError("write", key, job->error());
}

QCoro::Task<> KeychainSecureStore::remove(QString key)
{
    auto job = makeKeychainJob<QKeychain::DeletePasswordJob>(m_service, key);
    auto runKeychainJobTask = runKeychainJob(job.get());
    co_await runKeychainJobTask;
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw keychainError("removal", key, job->error());
}

} // namespace velk
