/*
 * Checks how web addresses given as text are accepted, normalised, reduced to an origin and kept
 * as website sources. websiteUri turns text into an optional address, and websiteAddressText turns
 * an accepted one back into the text that is compared or stored. WebsiteSource::restore adds a
 * length limit, a key and cut texts, and its JSON form must restore to an equal source. The table
 * tests run the same expectations over their rows, with SCOPED_TRACE naming the row that failed.
 */
#include "core/text/text_measures.h"
#include "features/web_directory/domain/website_source.h"
#include "features/web_directory/domain/website_uri.h"

#include <gtest/gtest.h>

using namespace velk;

TEST(WebsiteUri, AcceptsWebAddressesAndKeepsTheirEncodedText)
{
    struct Case {
        const char* text;
        const char* stored; // nullptr: refused
    };
    const Case cases[] = {
        {"https://example.com:8443/p?q=1#f", "https://example.com:8443/p?q=1#f"},
        {"https://example.com/a%20b", "https://example.com/a%20b"},
        {"  http://example.com/x  ", "http://example.com/x"},
        {"HTTPS://Example.COM/A", "https://example.com/A"},
        {"https://example.com", "https://example.com"},
        {"mailto:a@b.c", nullptr},
        {"javascript:alert(1)", nullptr},
        {"//example.com/x", nullptr},
        {"file:///x", nullptr},
        {"ftp://example.com/", nullptr},
        {"https:///x", nullptr},
        {"https:example.com", nullptr},
        {"https://user@example.com/", nullptr},
        {"https://user:pw@example.com/", nullptr},
        // An empty user name or password is user information all the same.
        {"http://:@example.com/", nullptr},
        {"http://@example.com/", nullptr},
        {"http://:pw@example.com/", nullptr},
        {"https://example.com/a b", nullptr},
        {"https://example.com/a\tb", nullptr},
        // An ideographic space is white space too; ASCII-only \s would let it through.
        {"https://example.com/a\u3000b", nullptr},
        {"https://example.com/a\u00a0b", nullptr},
        // A '%' that starts no escape would otherwise be quietly turned into "%25".
        {"https://example.com/a%2", nullptr},
        {"https://example.com/%zz", nullptr},
        {"https://example.com:99999/", nullptr},
        {"", nullptr},
        {"   ", nullptr},
        {"not a url", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto url = websiteUri(QString::fromUtf8(c.text));
        // A refused row has no value to read, so the loop must move on before the dereference
        // below.
        if (!c.stored) {
            EXPECT_FALSE(url.has_value());
            continue;
        }
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(websiteAddressText(*url), QString::fromUtf8(c.stored));
        // The stored text passes the rule again unchanged, so a load never drops it.
        const auto again = websiteUri(websiteAddressText(*url));
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(websiteAddressText(*again), websiteAddressText(*url));
    }
}

TEST(WebsiteUri, OriginKeepsSchemeHostAndAPortThatIsNotTheDefault)
{
    const struct {
        const char* address;
        const char* origin;
    } cases[] = {
        {"https://example.com/a/b?c=1#d", "https://example.com"},
        {"https://example.com:443/a", "https://example.com"},
        {"http://example.com:80/a", "http://example.com"},
        {"http://example.com:443/a", "http://example.com:443"},
        {"https://example.com:8443/a", "https://example.com:8443"},
        {"http://127.0.0.1:5000/a/b?c=1#d", "http://127.0.0.1:5000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(websiteAddressText(websiteOrigin(*websiteUri(QString::fromUtf8(c.address)))),
                  QString::fromUtf8(c.origin));
    }
}

TEST(LeftCodePoints, NeverSplitsASurrogatePair)
{
    const QString emoji = QString::fromUtf8("\U0001F600");
    EXPECT_EQ(leftCodePoints(QStringLiteral("abc"), 2), QStringLiteral("ab"));
    EXPECT_EQ(leftCodePoints(QStringLiteral("abc"), 5), QStringLiteral("abc"));
    EXPECT_EQ(leftCodePoints(QStringLiteral("abc"), 0), QStringLiteral(""));
    // The emoji takes two QChars, so this text has 3 code points in 5 QChars. A limit of 2 has to
    // return 3 QChars; cutting at 2 QChars would leave half an emoji.
    EXPECT_EQ(leftCodePoints(QStringLiteral("a") + emoji + emoji, 2), QStringLiteral("a") + emoji);
    // A lone surrogate counts as one code point of its own.
    const QString lone = QString(QChar(0xD800)) + QStringLiteral("b");
    EXPECT_EQ(leftCodePoints(lone, 1), QString(QChar(0xD800)));
}

TEST(WebsiteSource, RestoresFromATextOrAnObject)
{
    EXPECT_FALSE(WebsiteSource::restore(JsonValue(42)).has_value());
    EXPECT_FALSE(WebsiteSource::restore(JsonValue()).has_value());
    // An array is refused even when the address in it is a good one, and so is an object whose
    // "url" is not a text.
    EXPECT_FALSE(WebsiteSource::restore(JsonValue::array({"https://example.com/"})).has_value());
    EXPECT_FALSE(WebsiteSource::restore(JsonValue::object({{"url", 5}})).has_value());

    const auto plain = WebsiteSource::restore(QStringLiteral("https://example.com/a?b=1"));
    ASSERT_TRUE(plain.has_value());
    // The key is the prefix "ai:" plus the address. Without a title the label falls back to the
    // host.
    EXPECT_EQ(plain->key(), QStringLiteral("ai:https://example.com/a?b=1"));
    EXPECT_TRUE(plain->title().isEmpty());
    EXPECT_TRUE(plain->summary().isEmpty());
    EXPECT_EQ(plain->label(), QStringLiteral("example.com"));

    // Unlike websiteUri, which keeps a fragment and an empty path, restoring drops "#top" and
    // writes the empty path as "/".
    const auto bare = WebsiteSource::restore(QStringLiteral("https://example.com#top"));
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(bare->address(), QStringLiteral("https://example.com/"));

    const auto encoded = WebsiteSource::restore(QStringLiteral("https://example.com/a%20b#x"));
    ASSERT_TRUE(encoded.has_value());
    EXPECT_EQ(encoded->key(), QStringLiteral("ai:https://example.com/a%20b"));

    for (const char* refused :
         {"https://example.com/a b", "https://u@example.com/", "https:///x", "ftp://example.com/"}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(WebsiteSource::restore(QString::fromUtf8(refused)).has_value());
    }

    // The prefix is 20 characters, so 2028 letters make exactly 2048, the longest address
    // accepted; one more letter makes 2049 and is refused.
    const QString longAddress = QStringLiteral("https://example.com/") + QString(2048 - 20, u'a');
    EXPECT_TRUE(WebsiteSource::restore(longAddress).has_value());
    EXPECT_FALSE(WebsiteSource::restore(longAddress + QStringLiteral("a")).has_value());
    // Short as given but over the limit once encoded: it would be dropped by the next load.
    const QString wide = QStringLiteral("https://example.com/") + QString(400, QChar(0xE9));
    EXPECT_FALSE(WebsiteSource::restore(wide).has_value());
    EXPECT_TRUE(WebsiteSource::restore(QStringLiteral("https://example.com/") + QString(300, QChar(0xE9)))
                    .has_value());
}

TEST(WebsiteSource, CutsTitleAndSummaryByCodePoints)
{
    const QString emoji = QString::fromUtf8("\U0001F600");
    // This is 501 code points in 503 QChars; the limit of 500 keeps the 499 letters and one whole
    // emoji.
    const QString summary = QString(499, u'a') + emoji + emoji;
    // Trimming comes before the cut: 201 letters remain and are cut to 200. Cutting first would
    // spend two places on the leading spaces and leave 198 letters.
    const QString title = QStringLiteral("  ") + QString(201, u't') + QStringLiteral(" ");
    const auto source = WebsiteSource::restore(
        JsonValue::object({{"url", "https://example.com/"}, {"title", title}, {"summary", summary}}));
    ASSERT_TRUE(source.has_value());
    EXPECT_EQ(source->summary(), QString(499, u'a') + emoji);
    EXPECT_EQ(source->title(), QString(200, u't'));
    EXPECT_EQ(source->label(), QString(200, u't'));

    // A cut text is not trimmed again.
    const auto spaced = WebsiteSource::restore(JsonValue::object(
        {{"url", "https://example.com/"}, {"title", QString(199, u't') + QStringLiteral(" x")}}));
    EXPECT_EQ(spaced->title(), QString(199, u't') + QStringLiteral(" "));
}

TEST(WebsiteSource, TakesTheSnippetOnlyWhenThereIsNoSummary)
{
    // A null summary counts as missing and lets the snippet in, but a summary of the wrong type
    // does not: the number 3 gives an empty summary although a snippet is there. A wrong type in
    // title or summary does not refuse the whole source.
    const struct {
        const char* name;
        JsonValue value;
        const char* summary;
    } cases[] = {
        {"snippet alone", JsonValue::object({{"url", "https://e.com/"}, {"snippet", " s "}}), "s"},
        {"null summary",
         JsonValue::object({{"url", "https://e.com/"}, {"summary", nullptr}, {"snippet", "s"}}), "s"},
        {"both", JsonValue::object({{"url", "https://e.com/"}, {"summary", "m"}, {"snippet", "s"}}), "m"},
        {"summary of another type",
         JsonValue::object({{"url", "https://e.com/"}, {"summary", 3}, {"snippet", "s"}}), ""},
        {"title of another type", JsonValue::object({{"url", "https://e.com/"}, {"title", true}}), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto source = WebsiteSource::restore(c.value);
        ASSERT_TRUE(source.has_value());
        EXPECT_EQ(source->summary(), QString::fromUtf8(c.summary));
        EXPECT_TRUE(source->title().isEmpty());
    }
}

TEST(WebsiteSource, StoredFormReadsBackTheSame)
{
    const auto source = WebsiteSource::restore(
        JsonValue::object({{"url", "https://example.com/a%20b?x=1"}, {"title", "T"}, {"summary", "S"}}));
    ASSERT_TRUE(source.has_value());
    // The exact text is compared, so the member names, their order and the kept "%20" are all part
    // of the stored form.
    EXPECT_EQ(
        source->toJson().toCompactString(),
        QStringLiteral("{\"url\":\"https://example.com/a%20b?x=1\",\"title\":\"T\",\"summary\":\"S\"}"));
    EXPECT_EQ(WebsiteSource::restore(source->toJson()), source);
}
