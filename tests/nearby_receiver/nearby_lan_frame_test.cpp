/*
 * Checks the LAN framing in both directions: a four-byte length, highest byte first, then 1 to
 * 65536 payload bytes. The reader is fed chunks as a socket might deliver them and goes from
 * reading to complete or failed, after which later chunks change nothing. The encoder throws for
 * payload sizes the reader would refuse.
 */
#include "features/product_discovery/domain/nearby/nearby_lan_frame.h"

#include <QByteArray>
#include <QList>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace velk;
using State = NearbyLanFrameReader::State;

TEST(NearbyLanFrameReader, DecidesOnceByThePrefix)
{
    struct Case {
        const char* name;
        QList<QByteArray> chunks;
        State state;
        // The payload when complete, the message when failed; not compared while the frame is
        // still being read.
        QByteArray payloadOrError;
    };
    const QByteArray largest = QByteArray::fromHex("00010000") + QByteArray(65536, 'p');
    // Chunk borders matter. With length 1, a later chunk is ignored once the frame is complete;
    // with length 2, "bc" after "a" brings one byte too many in the chunk that completes the
    // frame, and that fails.
    const Case cases[] = {
        {"whole", {QByteArray::fromHex("00000003") + "abc"}, State::complete, "abc"},
        {"prefix split",
         {QByteArray::fromHex("0000"), QByteArray::fromHex("0003") + "a", "bc"},
         State::complete,
         "abc"},
        {"after completion ignored", {QByteArray::fromHex("00000001") + "a", "more"}, State::complete, "a"},
        {"largest", {largest}, State::complete, QByteArray(65536, 'p')},
        {"unfinished", {QByteArray::fromHex("00000003") + "ab"}, State::reading, ""},
        {"prefix only", {QByteArray::fromHex("000000")}, State::reading, ""},
        {"zero", {QByteArray::fromHex("00000000")}, State::failed, "Invalid nearby frame length"},
        {"65537", {QByteArray::fromHex("00010001")}, State::failed, "Invalid nearby frame length"},
        {"extra with last bytes",
         {QByteArray::fromHex("00000002") + "a", "bc"},
         State::failed,
         "Invalid nearby frame length"},
        {"too large", {largest + "x"}, State::failed, "Nearby frame is too large"},
        {"huge prefix", {QByteArray::fromHex("ffffffff")}, State::failed, "Invalid nearby frame length"},
    };
    for (const Case& c : cases) {
        NearbyLanFrameReader reader;
        for (const QByteArray& chunk : c.chunks)
            reader.feed(chunk);
        EXPECT_EQ(reader.state(), c.state) << c.name;
        if (c.state == State::complete) {
            EXPECT_EQ(reader.payload(), c.payloadOrError) << c.name;
        } else {
            // Partial data, such as the "ab" of a three-byte frame, is not handed out.
            EXPECT_TRUE(reader.payload().isEmpty()) << c.name;
        }
        if (c.state == State::failed) {
            EXPECT_EQ(reader.error(), QString::fromLatin1(c.payloadOrError)) << c.name;
        }
    }
}

TEST(NearbyLanFrameReader, AFailureStaysAFailure)
{
    NearbyLanFrameReader reader;
    EXPECT_EQ(reader.feed(QByteArray::fromHex("00000000")), State::failed);
    // A valid frame by itself, but the reader does not start over after a failure.
    EXPECT_EQ(reader.feed(QByteArray::fromHex("00000001") + "a"), State::failed);
    EXPECT_TRUE(reader.payload().isEmpty());
}

TEST(NearbyLanFrame, EncodesOnlyPayloadsInRange)
{
    EXPECT_EQ(encodeNearbyLanFrame("abc"), QByteArray::fromHex("00000003") + "abc");
    EXPECT_EQ(encodeNearbyLanFrame(QByteArray(65536, 'x')).left(4), QByteArray::fromHex("00010000"));
    // Zero and 65537 lie just outside the range; 65536 above is its upper end.
    EXPECT_THROW(encodeNearbyLanFrame(QByteArray()), std::invalid_argument);
    EXPECT_THROW(encodeNearbyLanFrame(QByteArray(65537, 'x')), std::invalid_argument);
}
