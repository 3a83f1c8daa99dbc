// Feeds as they are served in other encodings, and feeds made to exhaust the reader.
#include "features/web_directory/domain/website_feed.h"
#include "support/peak_memory.h"

#include <gtest/gtest.h>

using namespace velk;

namespace {

const QUrl feedHostileTestAddress(QStringLiteral("https://news.example.org/rss.xml"));

// Gives the message of the WebsiteFeedFormatError that run throws, or an empty string when run
// finishes normally. A feed that is accepted where it should be refused therefore shows as an
// empty string against the expected message.
std::string feedHostileTestError(const std::function<void()>& run)
{
    try {
        run();
    } catch (const WebsiteFeedFormatError& error) {
        return error.what();
    }
    return {};
}

} // namespace

TEST(WebsiteFeedDecode, ReadsTheDeclaredEncoding)
{
    // "Café à la carte" and "naïve" in each encoding; the bytes come first, then what they say.
    const QString cafe = QString::fromUtf8("Caf\xc3\xa9 \xc3\xa0 la carte");
    // A QByteArray made from a plain literal ends at the first zero byte, so the UTF-16 row passes
    // its length: 2 bytes of mark and 8 characters of 2 bytes make 18. Where a row has a
    // declaration, the expected text still holds it as written, because decoding converts the
    // bytes and leaves the wording alone.
    const struct {
        const char* what;
        QByteArray bytes;
        QByteArray charset;
        QString text;
    } cases[] = {
        {"ISO-8859-1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><t>Caf\xe9 \xe0 la carte</t>",
         "",
         QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><t>") + cafe +
             QStringLiteral("</t>")},
        {"windows-1252 quotes, single quotes and spaces",
         "<?xml  version='1.0'  encoding = 'windows-1252' ?><t>\x93x\x94</t>", "",
         QString::fromUtf8(
             "<?xml  version='1.0'  encoding = 'windows-1252' ?><t>\xe2\x80\x9cx\xe2\x80\x9d</t>")},
        {"the declaration before the HTTP charset",
         "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><t>\xe9</t>", "utf-8",
         QString::fromUtf8("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><t>\xc3\xa9</t>")},
        {"the HTTP charset without a declaration", "<t>\xe9</t>", "latin1",
         QString::fromUtf8("<t>\xc3\xa9</t>")},
        {"a declaration without encoding takes the charset", "<?xml version=\"1.0\"?><t>\xe9</t>",
         "ISO-8859-1", QString::fromUtf8("<?xml version=\"1.0\"?><t>\xc3\xa9</t>")},
        {"GBK", "<?xml version=\"1.0\" encoding=\"gb2312\"?><t>\xd6\xd0\xce\xc4</t>", "",
         QString::fromUtf8("<?xml version=\"1.0\" encoding=\"gb2312\"?><t>\xe4\xb8\xad\xe6\x96\x87</t>")},
        {"undeclared is UTF-8", "<t>\xc3\xa9</t>", "", QString::fromUtf8("<t>\xc3\xa9</t>")},
        {"a UTF-8 mark goes first",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><t>\xc3\xa9</t>", "",
         QString::fromUtf8("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><t>\xc3\xa9</t>")},
        {"only the first mark is one; a second is text", "\xEF\xBB\xBF\xEF\xBB\xBF<t/>", "",
         QString(QChar(0xFEFF)) + QStringLiteral("<t/>")},
        {"UTF-16 by its mark", QByteArray("\xFF\xFE<\0t\0>\0\xe9\0<\0/\0t\0>\0", 18), "",
         QString::fromUtf8("<t>\xc3\xa9</t>")},
        {"UTF-16 declared in single bytes is UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><t/>", "",
         QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><t/>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Together the rows fix the precedence: a byte order mark, then the declared encoding,
        // then the HTTP charset, then UTF-8. In the row with both names, the lone byte E9 is é in
        // ISO-8859-1 but broken in UTF-8, so that feed would be refused if the charset won.
        EXPECT_EQ(decodeWebsiteFeed(c.bytes, c.charset), c.text);
    }
}

TEST(WebsiteFeedDecode, BytesTheEncodingCannotReadAreRefused)
{
    // In UTF-8, E9 opens a three-byte sequence, and the < after it cannot continue one. In GBK, D6
    // needs a second byte, and < is not valid as one. The last two rows are plain ASCII that would
    // read as UTF-8, so an unknown name is an error and no reason to fall back.
    const struct {
        const char* what;
        QByteArray bytes;
        QByteArray charset;
    } cases[] = {
        {"undeclared and not UTF-8", "<t>\xe9</t>", ""},
        {"declared UTF-8 and not UTF-8", "<?xml version=\"1.0\" encoding=\"utf-8\"?><t>\xe9</t>", ""},
        {"GBK with a cut sequence", "<?xml version=\"1.0\" encoding=\"GBK\"?><t>\xd6</t>", ""},
        {"an encoding nobody knows", "<?xml version=\"1.0\" encoding=\"x-made-up\"?><t/>", ""},
        {"an HTTP charset nobody knows", "<t/>", "x-made-up"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(feedHostileTestError([&] { decodeWebsiteFeed(c.bytes, c.charset); }),
                  "Invalid feed encoding");
    }
}

TEST(WebsiteFeedDecode, AnIsoLatinFeedReadsItsEntries)
{
    // The e after \xe9 is written \x65 because a hex escape takes in every hex digit that follows:
    // \xe9e would be one number, too large for a char.
    const QByteArray feed = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><rss version=\"2.0\"><channel>"
                            "<item><title>Cr\xe8me br\xfbl\xe9\x65</title><link>/a</link>"
                            "<description>Une recette \xe0 essayer</description></item>"
                            "<item><title>\xc9t\xe9</title><link>/b</link></item></channel></rss>";
    // The text handed to the parser still declares ISO-8859-1 although it is already decoded, so
    // the accents below come out right only if that declaration is not applied a second time.
    const QList<WebsiteUpdate> updates =
        parseWebsiteFeed(decodeWebsiteFeed(feed, ""), feedHostileTestAddress);
    ASSERT_EQ(updates.size(), 2);
    EXPECT_EQ(updates[0].title, QString::fromUtf8("Cr\xc3\xa8me br\xc3\xbbl\xc3\xa9\x65"));
    EXPECT_EQ(updates[0].summary, QString::fromUtf8("Une recette \xc3\xa0 essayer"));
    EXPECT_EQ(updates[1].title, QString::fromUtf8("\xc3\x89t\xc3\xa9"));
}

TEST(WebsiteFeedParse, AFeedDeclaringEntitiesIsRefusedBeforeAnyExpansion)
{
    // About 100 KB: one entity of 4,000 characters referenced 20,000 times would expand to 80
    // million characters. The document type is read before any content, so nothing expands.
    QString feed = QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY big \"") +
                   QString(4000, u'x') + QStringLiteral("\">]><rss><channel><item><link>/a</link><title>");
    for (int i = 0; i < 20000; ++i)
        feed += QStringLiteral("&big;");
    feed += QStringLiteral("</title></item></channel></rss>");
    // 20,000 references of 5 characters, a value of 4,000 and a short frame come to a little over
    // 104,000 bytes, so the refusal cannot be put down to the size of the feed.
    ASSERT_LT(feed.toUtf8().size(), 110 * 1000);
    EXPECT_EQ(feedHostileTestError([&] { parseWebsiteFeed(feed, feedHostileTestAddress); }),
              "Feed declares entities");

    // Nested declarations and parameter entities are refused the same way.
    const char* declaring[] = {
        "<!DOCTYPE rss [<!ENTITY a \"x\"><!ENTITY b \"&a;&a;\">]><rss/>",
        "<!DOCTYPE rss [<!ENTITY % p \"x\">]><rss/>",
    };
    // Neither document refers to its entities from the content, so the declaration alone has to be
    // enough for the refusal.
    for (const char* text : declaring) {
        SCOPED_TRACE(text);
        EXPECT_EQ(
            feedHostileTestError([&] { parseWebsiteFeed(QString::fromUtf8(text), feedHostileTestAddress); }),
            "Feed declares entities");
    }
}

TEST(WebsiteFeedParse, ADocumentTypeWithoutEntitiesStillReads)
{
    // Old RSS 0.91 feeds name the Netscape document type; it is never fetched.
    const QList<WebsiteUpdate> updates = parseWebsiteFeed(
        u"<?xml version=\"1.0\"?><!DOCTYPE rss PUBLIC \"-//Netscape Communications//DTD RSS 0.91//EN\" "
        u"\"http://my.netscape.com/publish/formats/rss-0.91.dtd\"><rss version=\"0.91\"><channel>"
        u"<item><title>Old &amp; kept</title><link>/a</link></item></channel></rss>",
        feedHostileTestAddress);
    ASSERT_EQ(updates.size(), 1);
    // &amp; is predefined by XML, so it is replaced although the feed declares no entity.
    EXPECT_EQ(updates[0].title, QStringLiteral("Old & kept"));
}

TEST(WebsiteFeedParse, MarkupNestedTensOfThousandsDeepIsFlattened)
{
    // Escaped markup 40,000 elements deep in a title and a summary: read at once, text kept.
    const int depth = 40000;
    QString nested;
    nested.reserve(depth * 20);
    for (int i = 0; i < depth; ++i)
        nested += QStringLiteral("&lt;span&gt;");
    nested += QStringLiteral("deep");
    for (int i = 0; i < depth; ++i)
        nested += QStringLiteral("&lt;/span&gt;");
    // The tags are escaped, so to the XML reader each field is flat text; the 40,000 levels appear
    // only once that text is read as markup. A step that recursed once per level could run out of
    // stack here.
    const QList<WebsiteUpdate> updates =
        parseWebsiteFeed(QStringLiteral("<rss><channel><item><link>/a</link><title>Title ") + nested +
                             QStringLiteral("</title><description>") + nested +
                             QStringLiteral(" summary</description></item></channel></rss>"),
                         feedHostileTestAddress);
    ASSERT_EQ(updates.size(), 1);
    EXPECT_EQ(updates[0].title, QStringLiteral("Title deep"));
    EXPECT_EQ(updates[0].summary, QStringLiteral("deep summary"));
}

TEST(WebsiteFeedParse, AFeedOfTensOfThousandsOfItemsIsReadInAFewTimesItsSize)
{
    // About 30,000 items in the most a fetch downloads (2 MiB), each with a summary in markup:
    // what the reader holds at once stays within a small multiple of that.
    const qsizetype cap = 2 * 1024 * 1024;
    QString feed = QStringLiteral("<rss version=\"2.0\"><channel><title>Many</title>");
    // Stopping 200 characters short leaves room for the last item, about 115 characters with a
    // five-digit number, and for the closing tags, so the feed stays below cap.
    for (int i = 0; feed.size() < cap - 200; ++i)
        feed += QStringLiteral("<item><title>Post %1</title><link>/p/%1</link><description>&lt;p&gt;Text "
                               "%1&lt;/p&gt;</description></item>")
                    .arg(i);
    feed += QStringLiteral("</channel></rss>");
    QList<WebsiteUpdate> updates;
    const std::optional<qint64> growth =
        velk::test::peakMemoryGrowth([&] { updates = parseWebsiteFeed(feed, feedHostileTestAddress); });
    if (!growth)
        GTEST_SKIP() << "this system does not tell the peak memory";
    // No item has a date, so the first eight in document order are kept.
    ASSERT_EQ(updates.size(), 8);
    EXPECT_EQ(updates[0].title, QStringLiteral("Post 0"));
    EXPECT_EQ(updates[0].summary, QStringLiteral("Text 0"));
    // The bound is 32 MiB. The feed takes about 4 MiB as UTF-16 and is built before the
    // measurement starts, so this limits what parsing adds to it.
    EXPECT_LT(*growth, 16 * cap);
}
