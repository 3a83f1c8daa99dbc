/*
 * Checks how a dropped content URI is read through the method channel, with a scripted native end
 * in place of the platform. Each test scripts replies per method, opens a stream with openPng(),
 * runs it to its end with readStream() and then compares the chunks, the failure and the recorded
 * calls. Two ways of reading are covered: a native stream that is opened, read and closed, and
 * byte ranges when opening a stream is not implemented. The order and number of calls matter as
 * much as the data, because a stream that was opened must be closed exactly once.
 */
#include "tarvel/presentation/drop_byte_stream.h"
#include "tarvel/presentation/drop_channel_call.h"
#include "tarvel/presentation/drop_items.h"

#include "drop_test_support.h"

#include <gtest/gtest.h>

#include <deque>

using namespace velk;
using namespace velk::tarvel;
using namespace velk::tarvel::test;

namespace {

// What a stream gave: its chunks, and how it ended.
struct StreamOutcome {
    std::vector<QByteArray> chunks;
    // Empty when the stream ended normally. Chunks that came before a failure are kept.
    QString failure;
    bool done = false;
};

// Reads up to `limit` chunks (all when negative), then drops the stream.
std::shared_ptr<StreamOutcome> readStream(DropByteStream stream, int limit = -1)
{
    auto outcome = std::make_shared<StreamOutcome>();
    // The lambda captures nothing and takes all it needs as parameters. Those are moved into the
    // coroutine's frame, while captures would die with this temporary lambda at the first
    // suspension.
    [](DropByteStream s, int max, std::shared_ptr<StreamOutcome> out) -> QCoro::Task<> {
        try {
            // The limit is tested before each read, so a limit of 1 takes one chunk and never asks
            // for a second. The stream is then dropped with the coroutine's frame, which is how
            // the tests cancel.
            while (max < 0 || int(out->chunks.size()) < max) {
                auto next = s.next();
                std::optional<QByteArray> chunk = co_await next;
                if (!chunk)
                    break;
                out->chunks.push_back(*chunk);
            }
        } catch (const std::exception& error) {
            out->failure = QString::fromUtf8(error.what());
        }
        // Set after a failure too, or the wait below would never end.
        out->done = true;
    }(std::move(stream), limit, outcome);
    velk::test::waitUntil([outcome] { return outcome->done; });
    return outcome;
}

std::vector<qsizetype> sizes(const std::vector<QByteArray>& chunks)
{
    std::vector<qsizetype> out;
    for (const QByteArray& c : chunks)
        out.push_back(c.size());
    return out;
}

QByteArray bytes(qsizetype size, char fill)
{
    return QByteArray(size, fill);
}

} // namespace

class ContentStreamTest : public ::testing::Test {
protected:
    // Goes through parseDropItems(), so the stream is made the way a real drop makes it. The first
    // test relies on this calling nothing native yet.
    DropByteStream openPng()
    {
        const DropItems items =
            parseDropItems(map({{"items", list({map({{"uri", "content://media/photo.png"}})})}}), channel);
        return items.at(0)->openRead();
    }

    // Scripts replies in order for one method.
    void queue(const QString& method, std::vector<MethodReply> replies)
    {
        // Shared, so the handler can take replies off the queue although its own captures are
        // const. Once the queue is empty, further calls get an empty success.
        auto pending = std::make_shared<std::deque<MethodReply>>(replies.begin(), replies.end());
        native.answers[method] = [pending](const EncodableValue&) {
            if (pending->empty())
                return MethodReply::success({});
            MethodReply next = pending->front();
            pending->pop_front();
            return next;
        };
    }

    // The hub comes first because the native end and the channel are built from its two sides.
    // Members are destroyed in reverse order, so it also outlives them.
    engine::MessengerHub hub;
    ScriptedNativeEnd native{hub.platform()};
    std::shared_ptr<engine::MethodChannel> channel =
        std::make_shared<engine::MethodChannel>(hub.application(), QStringLiteral("com.corvalent.tarvel"));
};

TEST_F(ContentStreamTest, ChunksOfANativeStreamThenOneClose)
{
    native.answers["openContentStream"] = [](const EncodableValue&) {
        return MethodReply::success("stream-1");
    };
    // Two full chunks of 262144 bytes and a short one of 10. The short one ends the stream: the
    // expected calls hold three reads and no fourth.
    queue("readContentStreamChunk",
          {MethodReply::success(bytes(262144, 'a')), MethodReply::success(bytes(262144, 'b')),
           MethodReply::success(bytes(10, 'c'))});
    native.answers["closeContentStream"] = [](const EncodableValue&) { return MethodReply::success({}); };

    DropByteStream stream = openPng();
    // Gives any call that was wrongly queued on opening the chance to show up before the check.
    velk::test::drainEvents();
    EXPECT_TRUE(native.calls.empty()) << "nothing is called before the first read";

    const auto outcome = readStream(std::move(stream));
    EXPECT_TRUE(outcome->failure.isEmpty()) << outcome->failure.toStdString();
    EXPECT_EQ(sizes(outcome->chunks), (std::vector<qsizetype>{262144, 262144, 10}));
    EXPECT_EQ(native.methods(),
              (std::vector<QString>{"openContentStream", "readContentStreamChunk", "readContentStreamChunk",
                                    "readContentStreamChunk", "closeContentStream"}));
    EXPECT_EQ(native.calls[0].arguments,
              map({{"uri", "content://media/photo.png"}, {"start", std::int32_t(0)}}));
    // The id returned by the open call is passed on to every read and to the close.
    EXPECT_EQ(native.calls[1].arguments, map({{"streamId", "stream-1"}, {"length", std::int32_t(262144)}}));
    EXPECT_EQ(native.calls[4].arguments, map({{"streamId", "stream-1"}}));
}

TEST_F(ContentStreamTest, ACancelAfterOneChunkClosesOnce)
{
    native.answers["openContentStream"] = [](const EncodableValue&) { return MethodReply::success("s"); };
    // The second chunk is there to be had, so only the cancel can explain why it isn't read.
    queue("readContentStreamChunk",
          {MethodReply::success(bytes(262144, 'a')), MethodReply::success(bytes(262144, 'b'))});
    const auto outcome = readStream(openPng(), 1);
    ASSERT_EQ(outcome->chunks.size(), 1u);
    // The close may arrive after readStream() has returned, so this waits for the third call.
    // Draining afterwards would bring out a second close.
    ASSERT_TRUE(velk::test::waitUntil([this] { return native.calls.size() == 3; }));
    velk::test::drainEvents();
    EXPECT_EQ(native.methods(),
              (std::vector<QString>{"openContentStream", "readContentStreamChunk", "closeContentStream"}));
}

// The stream closes after a failed read in both cases. The read's error is reported when the close
// is merely not implemented, but a close that fails with its own error replaces it.
TEST_F(ContentStreamTest, AFailedReadClosesAndFailsTheStream)
{
    struct Case {
        const char* what;
        std::optional<MethodReply> close; // none: not implemented
        const char* failure;
    };
    const Case cases[] = {
        {"close not implemented", std::nullopt, "read_failed"},
        {"close fails too", MethodReply::error("close_failed"), "close_failed"},
    };
    for (const Case& c : cases) {
        // The cases share one fixture, so calls and answers of the previous case must go first.
        native.calls.clear();
        native.answers.clear();
        native.answers["openContentStream"] = [](const EncodableValue&) { return MethodReply::success("s"); };
        native.answers["readContentStreamChunk"] = [](const EncodableValue&) {
            return MethodReply::error("read_failed");
        };
        if (c.close)
            native.answers["closeContentStream"] = [r = *c.close](const EncodableValue&) { return r; };
        const auto outcome = readStream(openPng());
        EXPECT_TRUE(outcome->failure.contains(QLatin1String(c.failure)))
            << c.what << ": " << outcome->failure.toStdString();
        EXPECT_EQ(native.methods(),
                  (std::vector<QString>{"openContentStream", "readContentStreamChunk", "closeContentStream"}))
            << c.what;
    }
}

// Nothing answers openContentStream here, so each case starts with that one unanswered call and
// then falls back to readContentUri.
TEST_F(ContentStreamTest, WithoutANativeStreamRangesAreRead)
{
    struct Case {
        const char* what;
        std::vector<MethodReply> replies;
        std::vector<qsizetype> chunks;
        bool fails;
        // Counts the readContentUri calls only; the attempt to open comes on top, hence 1 +
        // c.calls below.
        int calls;
    };
    // A range shorter than 262144 bytes ends the stream, as the 5 bytes do. A full one may have
    // more behind it, so it takes another call, and an empty reply then means the end. A reply of
    // 300000 bytes, more than was asked for, is taken as the whole content after one call. An
    // error keeps the chunk already delivered.
    const Case cases[] = {
        {"two ranges",
         {MethodReply::success(bytes(262144, 'a')), MethodReply::success(bytes(5, 'b'))},
         {262144, 5},
         false,
         2},
        {"an empty reply ends it",
         {MethodReply::success(bytes(262144, 'a')), MethodReply::success({})},
         {262144},
         false,
         2},
        {"the whole content at once", {MethodReply::success(bytes(300000, 'a'))}, {300000}, false, 1},
        {"not implemented fails", {MethodReply::notImplemented()}, {}, true, 1},
        {"an error fails",
         {MethodReply::success(bytes(262144, 'a')), MethodReply::error("io")},
         {262144},
         true,
         2},
    };
    for (const Case& c : cases) {
        native.calls.clear();
        native.answers.clear();
        queue("readContentUri", c.replies);
        const auto outcome = readStream(openPng());
        EXPECT_EQ(sizes(outcome->chunks), c.chunks) << c.what;
        EXPECT_EQ(!outcome->failure.isEmpty(), c.fails) << c.what << ": " << outcome->failure.toStdString();
        // Fatal on a mismatch, because the lines below index into the calls.
        ASSERT_EQ(int(native.calls.size()), 1 + c.calls) << c.what;
        EXPECT_EQ(native.calls[0].method, "openContentStream");
        EXPECT_EQ(native.calls[1].arguments, map({{"uri", "content://media/photo.png"},
                                                  {"start", std::int32_t(0)},
                                                  {"end", std::int32_t(262144)}}));
        // The end is exclusive, so the second range starts where the first stopped: 262144 to
        // 524288, which is twice the chunk size.
        if (c.calls > 1) {
            EXPECT_EQ(native.calls[2].arguments, map({{"uri", "content://media/photo.png"},
                                                      {"start", std::int32_t(262144)},
                                                      {"end", std::int32_t(524288)}}));
        }
    }
}

// An error on opening is final, unlike a method that is not implemented: no ranges are tried, and
// nothing is closed since no stream id was given.
TEST_F(ContentStreamTest, AFailedOpenEndsTheStream)
{
    native.answers["openContentStream"] = [](const EncodableValue&) {
        return MethodReply::error("denied", "no access");
    };
    const auto outcome = readStream(openPng());
    EXPECT_TRUE(outcome->chunks.empty());
    EXPECT_TRUE(outcome->failure.contains(QLatin1String("denied"))) << outcome->failure.toStdString();
    EXPECT_EQ(native.methods(), (std::vector<QString>{"openContentStream"}));
}
