/*
 * Checks how launch arguments, window configurations and window messages are read from JSON, and
 * how the last two are written back. The launch tests derive records from one valid record by
 * changing a key, and turn each outcome into text so that different failures fit in one table. Bad
 * input shows up differently by reader: a launch or configuration throws, while a message comes
 * back empty. A launch also comes back empty when the arguments do not begin with the marker.
 */
#include "core/desktop_window_kit/window_config.h"
#include "core/desktop_window_kit/window_errors.h"
#include "core/desktop_window_kit/window_launch.h"
#include "core/desktop_window_kit/window_message.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velk {
namespace {

// The rejection cases change one key of this record, so it must itself stay valid; otherwise they
// could pass for another reason.
const char* kValidRecord =
    R"({"type":"notes","title":"Notes","businessId":"n-1","width":640,"height":480,)"
    R"("alwaysNew":false,"arguments":{"path":"a.txt"},"openerWindowId":0,"readyToken":"tok"})";

QString parseError(const QStringList& arguments)
{
    try {
        WindowLaunch::parse(arguments);
    } catch (const WindowFormatError& error) {
        return error.message();
    } catch (const JsonFormatError&) {
        return QStringLiteral("<json>");
    }
    return QStringLiteral("<none>");
}

// The literal is JSON text, so a string value needs its own quotes: "\"1\"" stores a string, while
// 1.5 stores a number. An empty literal drops the key, which is a different case from storing
// null.
QString recordWith(const QString& key, const QString& literal)
{
    JsonValue record = JsonValue::parseOrThrow(QString::fromUtf8(kValidRecord));
    if (literal.isEmpty())
        record.remove(key);
    else
        record.insert(key, JsonValue::parseOrThrow(literal));
    return record.toCompactString();
}

TEST(WindowLaunch, MainWindowWhenNotTheMarker)
{
    // The marker is case-sensitive: "Multi_window" comes with the right argument count, yet its
    // empty record raises no error.
    for (const QStringList& arguments :
         {QStringList{}, QStringList{QStringLiteral("C:\\notes.txt")},
          QStringList{QStringLiteral("Multi_window"), QStringLiteral("2"), QString()}}) {
        EXPECT_FALSE(WindowLaunch::parse(arguments).has_value())
            << arguments.join(QLatin1Char(' ')).toStdString();
    }
}

TEST(WindowLaunch, ParsesAValidRecordIgnoringOtherKeys)
{
    const QString record = recordWith(QStringLiteral("extra"), QStringLiteral("[1,2]"));
    const auto launch = WindowLaunch::parse({QStringLiteral("multi_window"), QStringLiteral("2"), record});
    ASSERT_TRUE(launch.has_value());
    EXPECT_EQ(launch->windowId, 2);
    EXPECT_EQ(launch->openerWindowId, 0);
    EXPECT_EQ(launch->type, QStringLiteral("notes"));
    EXPECT_EQ(launch->businessId, QStringLiteral("n-1"));
    EXPECT_EQ(launch->readyToken, QStringLiteral("tok"));
    EXPECT_EQ(launch->arguments.toCompactString(), QStringLiteral(R"({"path":"a.txt"})"));
}

TEST(WindowLaunch, RejectsMalformedArgumentsWithExactTexts)
{
    const QString entrypoint = QStringLiteral("Invalid desktop window entrypoint");
    const QString launch = QStringLiteral("Invalid desktop window launch");
    const QString record = QString::fromUtf8(kValidRecord);
    const QString marker = QStringLiteral("multi_window");
    struct Case {
        QStringList arguments;
        QString expected;
    };
    // The marker with one, two or four arguments in total gives the entrypoint text; exactly three
    // reach the value checks. There the window id must be a positive whole number, so "0" and
    // "2.0" are refused. "[1]" is well-formed JSON of the wrong kind and gives the launch text,
    // while "{not json" surfaces as the JSON parser's own error type.
    const Case cases[] = {
        {{marker, QStringLiteral("3")}, entrypoint},
        {{marker}, entrypoint},
        {{marker, QStringLiteral("3"), record, QStringLiteral("x")}, entrypoint},
        {{marker, QStringLiteral("0"), record}, launch},
        {{marker, QStringLiteral("-1"), record}, launch},
        {{marker, QStringLiteral("x"), record}, launch},
        {{marker, QStringLiteral("2.0"), record}, launch},
        {{marker, QStringLiteral("2"), recordWith(QStringLiteral("openerWindowId"), QStringLiteral("1.5"))},
         launch},
        {{marker, QStringLiteral("2"), recordWith(QStringLiteral("openerWindowId"), QStringLiteral("\"1\""))},
         launch},
        {{marker, QStringLiteral("2"), recordWith(QStringLiteral("businessId"), QString())}, launch},
        {{marker, QStringLiteral("2"), recordWith(QStringLiteral("type"), QStringLiteral("7"))}, launch},
        {{marker, QStringLiteral("2"), recordWith(QStringLiteral("readyToken"), QStringLiteral("null"))},
         launch},
        {{marker, QStringLiteral("2"), recordWith(QStringLiteral("arguments"), QStringLiteral("[]"))},
         launch},
        {{marker, QStringLiteral("2"), QStringLiteral("[1]")}, launch},
        {{marker, QStringLiteral("2"), QStringLiteral("{not json")}, QStringLiteral("<json>")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseError(c.arguments), c.expected) << c.arguments.join(QLatin1Char(' ')).toStdString();
}

TEST(WindowConfig, WritesKeysInOrderAndReadsBack)
{
    WindowConfig config;
    config.type = QStringLiteral("notes");
    config.title = QStringLiteral("Notes");
    config.businessId = QStringLiteral("n-1");
    config.width = 640;
    config.height = 480.5;
    config.policy = WindowOpenPolicy::alwaysNew;
    // "b" comes before "a" so that output sorted by key would fail the comparison below.
    config.arguments =
        JsonValue::object({{QStringLiteral("b"), 1}, {QStringLiteral("a"), JsonValue::array({true})}});
    const JsonValue json = config.toJson();
    // Width 640 is expected as 640.0 because sizes are written as reals even when whole.
    EXPECT_EQ(
        json.toCompactString(),
        QStringLiteral(R"({"type":"notes","title":"Notes","businessId":"n-1","width":640.0,"height":480.5,)"
                       R"("alwaysNew":true,"arguments":{"b":1,"a":[true]}})"));
    const WindowConfig back = WindowConfig::fromJson(JsonValue::parseOrThrow(json.toCompactString()));
    EXPECT_EQ(back.type, config.type);
    EXPECT_EQ(back.title, config.title);
    EXPECT_EQ(back.businessId, config.businessId);
    EXPECT_EQ(back.width, 640);
    EXPECT_EQ(back.height, 480.5);
    EXPECT_EQ(back.policy, WindowOpenPolicy::alwaysNew);
    EXPECT_EQ(back.arguments, config.arguments);
}

TEST(WindowConfig, PolicyAndTypeRules)
{
    const auto read = [](const QString& text) {
        return WindowConfig::fromJson(JsonValue::parseOrThrow(text));
    };
    // The %1 stands where the alwaysNew entry goes, so inserted text must bring its own trailing
    // comma; an empty string leaves the key out.
    const QString base =
        QStringLiteral(R"({"type":"t","title":"T","businessId":"b","width":1,"height":2,%1"arguments":{}})");
    // Of these four inputs only a JSON true selects alwaysNew; a missing key, "true" in quotes and
    // 1 fall back to reuseByKey without an error.
    EXPECT_EQ(read(base.arg(QString())).policy, WindowOpenPolicy::reuseByKey);
    EXPECT_EQ(read(base.arg(QStringLiteral(R"("alwaysNew":"true",)"))).policy, WindowOpenPolicy::reuseByKey);
    EXPECT_EQ(read(base.arg(QStringLiteral(R"("alwaysNew":1,)"))).policy, WindowOpenPolicy::reuseByKey);
    EXPECT_EQ(read(base.arg(QStringLiteral(R"("alwaysNew":true,)"))).policy, WindowOpenPolicy::alwaysNew);
    // Integers are taken as reals.
    EXPECT_EQ(read(base.arg(QString())).height, 2.0);

    // Unlike the policy, these values have no fallback: a missing type, a quoted width, a null
    // businessId or an array in place of a map throws.
    for (const QString& bad :
         {QStringLiteral(R"({"title":"T","businessId":"b","width":1,"height":2,"arguments":{}})"),
          QStringLiteral(
              R"({"type":"t","title":"T","businessId":"b","width":"1","height":2,"arguments":{}})"),
          QStringLiteral(R"({"type":"t","title":"T","businessId":null,"width":1,"height":2,"arguments":{}})"),
          QStringLiteral(R"({"type":"t","title":"T","businessId":"b","width":1,"height":2,"arguments":[]})"),
          QStringLiteral(R"([])")}) {
        EXPECT_THROW(read(bad), WindowTypeError) << bad.toStdString();
    }
}

TEST(WindowMessage, ReadsOnlyTypedMapsWithMapPayloads)
{
    const auto message =
        WindowMessage::fromJson(JsonValue::parseOrThrow(uR"({"type":"ping","payload":{"n":1}})"));
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->type, QStringLiteral("ping"));
    EXPECT_EQ(message->payload[u"n"].asInteger(), 1);
    EXPECT_EQ(message->toJson().toCompactString(), QStringLiteral(R"({"type":"ping","payload":{"n":1}})"));
    // Each of these texts parses as JSON, so the empty result comes from the check of the
    // message's shape.
    for (const char16_t* bad : {uR"({"type":1,"payload":{}})", uR"({"type":"a","payload":[]})",
                                uR"({"type":"a"})", uR"(["a"])", uR"("a")"}) {
        EXPECT_FALSE(WindowMessage::fromJson(JsonValue::parseOrThrow(bad)).has_value());
    }
}

} // namespace
} // namespace velk
