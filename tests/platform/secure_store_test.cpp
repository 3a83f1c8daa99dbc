/*
 * Checks the keychain-backed store against a real session keyring, its failures without a session
 * bus, and the in-memory double used in its place. The keyring tests skip themselves when there is
 * no bus. For the failure cases one test starts this same program again with a broken bus address
 * and a marker variable, and the child runs only the suite meant for it. In both processes finish
 * runs a store task to its end and gives its value or its error.
 */
#include "platform/keychain_secure_store.h"

#include "platform_tasks.h"
#include "support/in_memory_secure_store.h"

#include <QCoreApplication>
#include <QProcess>
#include <QUuid>

#include <gtest/gtest.h>

using namespace velk;
using namespace velk::test;

namespace {

// The child run of this program reads with the session bus address pointing nowhere.
constexpr const char* kNoBusChild = "VELK_SECURE_STORE_NO_BUS_CHILD";

// Entries of these tests live under their own service, never the application's.
QString testService()
{
    return QStringLiteral("velk-test");
}

// The random part keeps runs that share a keyring apart, and lets a test count on its key being
// absent at first. A key looks like velk.test.roundTrip. followed by a UUID without braces.
QString uniqueKey(const char* name)
{
    return QStringLiteral("velk.test.%1.%2")
        .arg(QLatin1String(name), QUuid::createUuid().toString(QUuid::WithoutBraces));
}

// The marker is checked too, because the child does have a bus address set, only one that leads
// nowhere.
bool haveSessionBus()
{
    return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") &&
           qEnvironmentVariableIsEmpty(kNoBusChild);
}

} // namespace

// CTest runs this program on a private session bus with an unlocked keyring
// (tests/support/with_session_keyring.sh).
TEST(KeychainSecureStore, RoundTripsThroughTheSystemKeyring)
{
    if (!haveSessionBus())
        GTEST_SKIP() << "needs a session bus with a keyring (CTest runs it on one)";
    KeychainSecureStore store(testService());
    const QString key = uniqueKey("roundTrip");
    // Non-Latin letters, a character outside the 16-bit range, a line break, a tab and quotes show
    // that the text comes back unchanged through whatever encoding the store uses.
    const QString secret = QStringLiteral("sk-тест-🔑\nline two\t\"quoted\"");

    const auto absent = finish(store.read(key));
    ASSERT_FALSE(absent.error) << errorMessage(absent.error);
    // There are two layers: the outer optional says the task gave a result, the inner one whether
    // an entry exists. An absent entry is thus a successful read with an empty inner value.
    EXPECT_FALSE(absent.value->has_value());

    const auto written = finish(store.write(key, secret));
    ASSERT_FALSE(written.error) << errorMessage(written.error);
    const auto read = finish(store.read(key));
    ASSERT_FALSE(read.error) << errorMessage(read.error);
    EXPECT_EQ(read.value->value_or(QString()), secret);

    // Writing to a key that exists replaces its value.
    ASSERT_FALSE(finish(store.write(key, QStringLiteral("second"))).error);
    EXPECT_EQ(finish(store.read(key)).value->value_or(QString()), QStringLiteral("second"));

    // An empty text is a value of its own, told apart from no entry.
    ASSERT_FALSE(finish(store.write(key, QString())).error);
    const auto empty = finish(store.read(key));
    ASSERT_FALSE(empty.error);
    ASSERT_TRUE(empty.value->has_value());
    EXPECT_TRUE(empty.value->value().isEmpty());

    ASSERT_FALSE(finish(store.remove(key)).error);
    const auto removed = finish(store.read(key));
    ASSERT_FALSE(removed.error);
    EXPECT_FALSE(removed.value->has_value());
    // Removing what is not there is no failure.
    EXPECT_FALSE(finish(store.remove(key)).error);
}

TEST(KeychainSecureStore, KeepsEntriesOfTwoServicesApart)
{
    if (!haveSessionBus())
        GTEST_SKIP() << "needs a session bus with a keyring (CTest runs it on one)";
    KeychainSecureStore first(testService());
    // Same key, other service name: the read below must find nothing although the first store has
    // just written it.
    KeychainSecureStore second(testService() + QStringLiteral("-other"));
    const QString key = uniqueKey("services");
    ASSERT_FALSE(finish(first.write(key, QStringLiteral("one"))).error);
    const auto other = finish(second.read(key));
    ASSERT_FALSE(other.error) << errorMessage(other.error);
    EXPECT_FALSE(other.value->has_value());
    // Removes the entry so that the run leaves nothing behind in the keyring.
    EXPECT_FALSE(finish(first.remove(key)).error);
}

// Without a session bus there is no keyring: reading must fail, never give an empty secret.
TEST(KeychainSecureStore, ReadingWithoutASessionBusFails)
{
    // A separate process gets the broken address, so the environment of this one stays as it is
    // for the other tests.
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kNoBusChild), QStringLiteral("1"));
    environment.insert(
        QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
        QStringLiteral("unix:path=/nonexistent/velk-no-bus-%1").arg(QCoreApplication::applicationPid()));
    child.setProcessEnvironment(environment);
    // Merging the channels puts error output into the text that is printed when a check below
    // fails.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=KeychainSecureStoreWithoutBus.*")});
    ASSERT_TRUE(child.waitForStarted());
    // As long as the child runs, however busy the machine (CTest's timeout ends a hang).
    ASSERT_TRUE(child.waitForFinished(-1));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // An exit code of 0 is not enough, since skipped tests or a filter that matches nothing also
    // give 0. Three tests must have passed: read, write and remove. A test added to the child
    // suite changes this number.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 3 tests"))) << output.toStdString();
}

// Runs only as the child of the test above.
TEST(KeychainSecureStoreWithoutBus, ReadFails)
{
    // In an ordinary run the marker is not set and the test skips, so the bus of the normal
    // session is never used for it.
    if (qEnvironmentVariableIsEmpty(kNoBusChild))
        GTEST_SKIP() << "runs in a child process without a session bus";
    KeychainSecureStore store(testService());
    const auto read = finish(store.read(QStringLiteral("velk.test.noBus")));
    ASSERT_TRUE(read.done);
    ASSERT_TRUE(raised<SecureStoreError>(read.error)) << errorMessage(read.error);
    // An error comes with no value at all, so a caller cannot take the failure for an absent
    // entry.
    EXPECT_FALSE(read.value.has_value());
    try {
        // The outcome carries the error as an exception pointer; throwing it again is the way to
        // reach its failure kind.
        std::rethrow_exception(read.error);
    } catch (const SecureStoreError& error) {
        EXPECT_EQ(error.failure(), SecureStoreFailure::unavailable) << error.what();
    }
}

TEST(KeychainSecureStoreWithoutBus, WriteFails)
{
    if (qEnvironmentVariableIsEmpty(kNoBusChild))
        GTEST_SKIP() << "runs in a child process without a session bus";
    KeychainSecureStore store(testService());
    const auto written = finish(store.write(QStringLiteral("velk.test.noBus"), QStringLiteral("secret")));
    ASSERT_TRUE(written.done);
    EXPECT_TRUE(raised<SecureStoreError>(written.error)) << errorMessage(written.error);
    // The message names the operation and the entry, never the value.
    EXPECT_EQ(errorMessage(written.error).find("secret\""), std::string::npos);
}

TEST(KeychainSecureStoreWithoutBus, RemoveFails)
{
    if (qEnvironmentVariableIsEmpty(kNoBusChild))
        GTEST_SKIP() << "runs in a child process without a session bus";
    KeychainSecureStore store(testService());
    const auto removed = finish(store.remove(QStringLiteral("velk.test.noBus")));
    ASSERT_TRUE(removed.done);
    // Removing an absent entry succeeds when there is a keyring, but without a bus it is an error,
    // as nothing can be known about the entry.
    EXPECT_TRUE(raised<SecureStoreError>(removed.error)) << errorMessage(removed.error);
}

TEST(InMemorySecureStore, FailsWithTheChosenKindAndChangesNothing)
{
    InMemorySecureStore store;
    // Puts the entry in directly, without a write task, before failures are switched on.
    store.put(QStringLiteral("k"), QStringLiteral("kept"));
    store.setAllFail(SecureStoreFailure::accessDenied);

    const auto read = finish(store.read(QStringLiteral("k")));
    ASSERT_TRUE(raised<SecureStoreError>(read.error));
    try {
        std::rethrow_exception(read.error);
    } catch (const SecureStoreError& error) {
        EXPECT_EQ(error.failure(), SecureStoreFailure::accessDenied);
    }
    EXPECT_TRUE(
        raised<SecureStoreError>(finish(store.write(QStringLiteral("k"), QStringLiteral("new"))).error));
    EXPECT_TRUE(raised<SecureStoreError>(finish(store.remove(QStringLiteral("k"))).error));
    // The stored value is looked up directly, which works while reads fail, and shows that neither
    // the refused write nor the refused removal touched it.
    EXPECT_EQ(store.value(QStringLiteral("k")), QStringLiteral("kept"));

    // Clears the failure for reads, after which the same entry can be read again.
    store.setReadFailure(std::nullopt);
    EXPECT_EQ(*finish(store.read(QStringLiteral("k"))).value, QStringLiteral("kept"));
}

TEST(InMemorySecureStore, AHeldWriteIsInvisibleUntilReleased)
{
    InMemorySecureStore store;
    store.setHeld(true);
    // Starts the write without waiting for it, because it cannot end before release is called
    // further down.
    auto write = startTask(store.write(QStringLiteral("k"), QStringLiteral("v")));
    // The write must have reached the hold first; otherwise the checks below could pass merely
    // because it had not begun.
    ASSERT_TRUE(waitUntil([&] { return store.heldOperations() == 1; }));
    EXPECT_FALSE(write->done);
    EXPECT_FALSE(store.contains(QStringLiteral("k")));
    store.release();
    ASSERT_TRUE(waitUntil([&] { return write->done; }));
    EXPECT_FALSE(write->error);
    EXPECT_EQ(store.value(QStringLiteral("k")), QStringLiteral("v"));
    EXPECT_EQ(store.writeCount(), 1);
}
