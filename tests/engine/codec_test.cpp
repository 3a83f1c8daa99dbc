/*
 * Checks StandardCodec by encoding values and decoding them again, and by giving it bytes it has
 * to refuse. A refused message yields an empty optional, and decode() also fills in an error text.
 * Method calls and reply envelopes have their own pairs of functions on top of the plain values.
 * Empty input shows the difference: as a value it is incomplete, as an envelope it means "not
 * implemented".
 */
#include "engine/standard_codec.h"

#include <gtest/gtest.h>

#include <limits>

using namespace velk::engine;

namespace {

// The keys are a text, a number, a bool and a null, since a map key may be more than text. The
// byte array is given its length because it begins with a zero byte, where a plain C string would
// end.
EncodableValue sampleMap()
{
    return EncodableMap{
        {EncodableValue("text"), EncodableValue("héllo ✓")},
        {EncodableValue(std::int32_t(7)), EncodableValue(true)},
        {EncodableValue(false), EncodableValue(EncodableList{EncodableValue(), EncodableValue(1.5)})},
        {EncodableValue(), EncodableValue(QByteArray("\x00\xff", 2))},
    };
}

} // namespace

TEST(StandardCodec, RoundTripsEveryType)
{
    // The values sit at the edges of each form. 300 times é makes 600 bytes of UTF-8, too long for
    // a one-byte size, and 70000 is above 65535, the most that two bytes can count.
    const std::vector<EncodableValue> values = {
        EncodableValue(),
        EncodableValue(true),
        EncodableValue(false),
        EncodableValue(std::int32_t(0)),
        EncodableValue(std::numeric_limits<std::int32_t>::min()),
        EncodableValue(std::numeric_limits<std::int32_t>::max()),
        EncodableValue(std::numeric_limits<std::int64_t>::min()),
        EncodableValue(std::int64_t(1) << 40),
        EncodableValue(0.1),
        EncodableValue(-0.0),
        EncodableValue(std::numeric_limits<double>::infinity()),
        EncodableValue(""),
        EncodableValue(QString(300, QChar(u'é'))), // two-byte size prefix
        EncodableValue(QByteArray(70000, 'x')),    // four-byte size prefix
        EncodableValue(QByteArray()),
        EncodableValue(EncodableList{}),
        EncodableValue(EncodableList{EncodableValue(std::int32_t(1)), EncodableValue("two"), sampleMap()}),
        sampleMap(),
    };
    for (const auto& value : values) {
        QString error;
        const auto decoded = StandardCodec::decode(StandardCodec::encode(value), &error);
        ASSERT_TRUE(decoded.has_value()) << value.debugString().toStdString() << ": " << error.toStdString();
        EXPECT_EQ(*decoded, value) << value.debugString().toStdString();
    }
}

TEST(StandardCodec, KeepsIntegerWidthsAndMapOrder)
{
    // "b" stands before "a" so that a decoder which sorted its keys would be caught. Both values
    // are 1, so only the stored type can tell the 32-bit integer from the 64-bit one.
    const EncodableValue map = EncodableMap{{EncodableValue("b"), EncodableValue(std::int32_t(1))},
                                            {EncodableValue("a"), EncodableValue(std::int64_t(1))}};
    const auto decoded = StandardCodec::decode(StandardCodec::encode(map));
    ASSERT_TRUE(decoded);
    const auto& entries = decoded->as<EncodableMap>();
    EXPECT_EQ(entries[0].first.as<QString>(), "b");
    EXPECT_TRUE(entries[0].second.is<std::int32_t>());
    EXPECT_TRUE(entries[1].second.is<std::int64_t>());
}

TEST(StandardCodec, RealsAreAlignedWithinTheMessage)
{
    const QByteArray bytes = StandardCodec::encode(EncodableList{EncodableValue(2.5)});
    // list tag, size, real tag, then padding up to the next multiple of 8.
    ASSERT_EQ(bytes.size(), 16);
    // The list tag is at offset 0, its size at 1 and the tag of the real at 2. Five bytes of
    // padding move the number to offset 8, and its eight bytes end the message at 16.
    EXPECT_EQ(bytes.at(2), char(6));
}

TEST(StandardCodec, RejectsMalformedBytesWithoutReadingPastTheEnd)
{
    const QByteArray full = StandardCodec::encode(sampleMap());
    // Every strict prefix of a valid message is incomplete.
    for (qsizetype n = 0; n < full.size(); ++n) {
        // Declared inside the loop, so a text left by an earlier prefix cannot satisfy the check
        // for this one.
        QString error;
        EXPECT_FALSE(StandardCodec::decode(full.left(n), &error)) << "prefix of " << n;
        EXPECT_FALSE(error.isEmpty());
    }

    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The lengths are explicit because some of the messages contain zero bytes, at which a
    // QByteArray built from a plain C string would stop. In the size and count cases the announced
    // amount is more than the bytes that are left, so it must not be believed before it is
    // compared with them.
    const Case cases[] = {
        {"unknown tag", QByteArray("\x63", 1)},
        {"string longer than the message", QByteArray("\x07\x05"
                                                      "ab",
                                                      4)},
        {"four-byte size past the end", QByteArray("\x08\xff\xff\xff\xff\x7f", 6)},
        {"list count beyond remaining bytes", QByteArray("\x0c\xfe\xff\xff", 4)},
        {"map count beyond remaining bytes", QByteArray("\x0d\x05\x00\x00", 4)},
        {"invalid UTF-8 text", QByteArray("\x07\x02\xc3\x28", 4)},
        {"trailing bytes", QByteArray("\x00\x00", 2)},
        {"truncated int64", QByteArray("\x04\x01\x02\x03", 4)},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(StandardCodec::decode(c.bytes, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
}

TEST(StandardCodec, RefusesNestingBeyondTheLimitInsteadOfOverflowingTheStack)
{
    QByteArray deep;
    // Each turn opens a list with one element, which is the next list, so 200000 bytes give 100000
    // levels.
    for (int i = 0; i < 100000; ++i)
        deep.append("\x0c\x01", 2);
    // The innermost value completes the message. Its depth is then the only reason to refuse it,
    // which the check of the error text confirms.
    deep.append('\x00');
    QString error;
    EXPECT_FALSE(StandardCodec::decode(deep, &error));
    EXPECT_TRUE(error.contains("nesting")) << error.toStdString();
}

TEST(StandardCodec, MethodCallsAndEnvelopes)
{
    const MethodCall call{"openFiles",
                          EncodableMap{{EncodableValue("suggestedName"), EncodableValue("a.txt")}}};
    const auto decoded = StandardCodec::decodeMethodCall(StandardCodec::encodeMethodCall(call));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->method, "openFiles");
    EXPECT_EQ(decoded->arguments, call.arguments);

    // A well-formed value is not yet a method call: a lone number has no method name.
    EXPECT_FALSE(StandardCodec::decodeMethodCall(StandardCodec::encode(EncodableValue(std::int32_t(3)))));

    const auto success =
        StandardCodec::decodeEnvelope(StandardCodec::encodeSuccessEnvelope(EncodableValue(true)));
    ASSERT_TRUE(success);
    EXPECT_EQ(success->kind, MethodReply::Kind::Success);
    EXPECT_EQ(success->value, EncodableValue(true));

    const auto error = StandardCodec::decodeEnvelope(
        StandardCodec::encodeErrorEnvelope("dialog_show_failed", "Failed to show IFileOpenDialog.", {}));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, MethodReply::Kind::Error);
    EXPECT_EQ(error->errorCode, "dialog_show_failed");
    EXPECT_EQ(error->errorMessage, "Failed to show IFileOpenDialog.");
    EXPECT_TRUE(error->errorDetails.isNull());

    // No bytes at all is a valid envelope, the one a caller gets when nobody handled the call.
    const auto none = StandardCodec::decodeEnvelope(QByteArray());
    ASSERT_TRUE(none);
    EXPECT_EQ(none->kind, MethodReply::Kind::NotImplemented);

    // Any other input has to form a whole envelope. These two do not, and they must give no reply
    // at all rather than pass for one of the three kinds.
    EXPECT_FALSE(StandardCodec::decodeEnvelope(QByteArray("\x02", 1)));
    EXPECT_FALSE(StandardCodec::decodeEnvelope(QByteArray("\x01\x03\x01\x00\x00\x00\x00\x00", 8)));
}
