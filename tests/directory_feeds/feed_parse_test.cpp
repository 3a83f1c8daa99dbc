/*
 * Checks what parseWebsiteFeed makes of RSS, Atom and RDF text: which items are dropped, which
 * eight are kept and in what order, and how titles, summaries and bodies are cleaned and limited.
 * feedParseItem builds one item and feedParseRss wraps a run of them in a channel and parses it,
 * so a test using them spells out only the part it is about. The tests share just a constant feed
 * address and can run in any order. The last one covers the JSON form in which a WebsiteUpdate is
 * stored and restored.
 */
#include "features/web_directory/domain/website_feed.h"

#include <gtest/gtest.h>

using namespace velk;

namespace {

const QUrl feedParseTestAddress(QStringLiteral("https://news.example.org/rss.xml"));

QList<WebsiteUpdate> feedParseRss(const QString& items)
{
    return parseWebsiteFeed(
        QStringLiteral("<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>T</title>") + items +
            QStringLiteral("</channel></rss>"),
        feedParseTestAddress);
}

// Nothing is escaped: the arguments go in as XML, which lets a test pass CDATA as a title or
// further elements such as pubDate in extra.
QString feedParseItem(const QString& link, const QString& title, const QString& extra = {})
{
    return QStringLiteral("<item><link>") + link + QStringLiteral("</link><title>") + title +
           QStringLiteral("</title>") + extra + QStringLiteral("</item>");
}

} // namespace

TEST(WebsiteFeedParse, EmptyFeedsGiveNoEntriesAndOtherRootsFail)
{
    EXPECT_TRUE(feedParseRss({}).isEmpty());
    EXPECT_TRUE(parseWebsiteFeed(u"<rss version=\"2.0\"/>", feedParseTestAddress).isEmpty());
    // Under an rss root, items count only inside channel; in an RDF feed they stand beside it.
    EXPECT_TRUE(
        parseWebsiteFeed(u"<rss><item><link>/a</link><title>t</title></item></rss>", feedParseTestAddress)
            .isEmpty());
    // In order: well-formed XML with a wrong root, no document at all, text that is not XML, and a
    // feed cut off before its end.
    const char* failing[] = {"<html><body/></html>", "", "not xml", "<rss><channel>"};
    for (const char* text : failing) {
        SCOPED_TRACE(text);
        EXPECT_THROW(parseWebsiteFeed(QString::fromUtf8(text), feedParseTestAddress), WebsiteFeedFormatError);
    }
    try {
        parseWebsiteFeed(u"<html/>", feedParseTestAddress);
    } catch (const WebsiteFeedFormatError& error) {
        EXPECT_STREQ(error.what(), "Invalid feed");
    }
}

TEST(WebsiteFeedParse, LinksResolveAgainstTheFeedAndRepeatsAreDropped)
{
    // Only the first item survives. /posts/2 resolves to the address the second item spells out,
    // so the second is a repeat and the earlier title stays. An empty link would resolve to the
    // feed's own address, so it has to be dropped before that. The long link has 18 + 2,040 =
    // 2,058 characters.
    const QList<WebsiteUpdate> updates = feedParseRss(
        feedParseItem(QStringLiteral("/posts/2"), QStringLiteral("Two")) +
        feedParseItem(QStringLiteral("https://news.example.org/posts/2"), QStringLiteral("Again")) +
        feedParseItem(QStringLiteral("ftp://news.example.org/x"), QStringLiteral("Ftp")) +
        feedParseItem(QStringLiteral(""), QStringLiteral("No link")) +
        feedParseItem(QStringLiteral("https://a.example/") + QString(2040, u'x'),
                      QStringLiteral("Too long")) +
        feedParseItem(QStringLiteral("https://user@news.example.org/"), QStringLiteral("User")));
    ASSERT_EQ(updates.size(), 1);
    EXPECT_EQ(updates[0].address(), QStringLiteral("https://news.example.org/posts/2"));
    EXPECT_EQ(updates[0].title, QStringLiteral("Two"));
    EXPECT_FALSE(updates[0].read);
}

TEST(WebsiteFeedParse, AtomTakesTheFirstAlternateLink)
{
    // A link without rel counts as alternate, so the edit link is passed over and /a wins over the
    // later /b.
    const QList<WebsiteUpdate> updates = parseWebsiteFeed(
        u"<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry><title type=\"html\">A "
        u"&lt;b&gt;x&lt;/b&gt;</title>"
        u"<link rel=\"edit\" href=\"https://blog.example/edit\"/><link href=\"https://blog.example/a\"/>"
        u"<link href=\"https://blog.example/b\"/><updated>2024-01-02T00:00:00Z</updated>"
        u"<content type=\"xhtml\"><div "
        u"xmlns=\"http://www.w3.org/1999/xhtml\"><p>First</p><p>Second</p></div></content>"
        u"</entry></feed>",
        feedParseTestAddress);
    ASSERT_EQ(updates.size(), 1);
    EXPECT_EQ(updates[0].address(), QStringLiteral("https://blog.example/a"));
    EXPECT_EQ(updates[0].title, QStringLiteral("A x"));
    EXPECT_EQ(updates[0].body, QStringLiteral("First\n\nSecond"));
    // Without a summary the body stands in, on one line.
    EXPECT_EQ(updates[0].summary, QStringLiteral("First Second"));
    ASSERT_TRUE(updates[0].published.has_value());
    // The entry has no published element, so updated supplies the date.
    EXPECT_EQ(updates[0].published->toIsoString(), QStringLiteral("2024-01-02T00:00:00.000Z"));
}

TEST(WebsiteFeedParse, ATitleEmptyOnceItsMarkupIsGoneDropsTheEntry)
{
    // CDATA hides the tags from the XML reader, so they are removed afterwards as markup. That
    // leaves the first title a single space, which counts as empty.
    const QList<WebsiteUpdate> updates =
        feedParseRss(feedParseItem(QStringLiteral("/a"), QStringLiteral("<![CDATA[<b> </b>]]>")) +
                     feedParseItem(QStringLiteral("/b"), QStringLiteral("<![CDATA[<b>B</b>]]>")));
    ASSERT_EQ(updates.size(), 1);
    EXPECT_EQ(updates[0].title, QStringLiteral("B"));
}

TEST(WebsiteFeedParse, NineDatedEntriesGiveTheEightNewestAndOneUndatedKeepsDocumentOrder)
{
    QString dated;
    // The day is pasted after a 0, so the loop has to end at 9. Every date says Tue, which is
    // right only for the 2nd and the 9th of January 2024, so a wrong weekday must not make a date
    // unreadable.
    for (int day = 1; day <= 9; ++day)
        dated += feedParseItem(QStringLiteral("/p") + QString::number(day),
                               QStringLiteral("P") + QString::number(day),
                               QStringLiteral("<pubDate>Tue, 0") + QString::number(day) +
                                   QStringLiteral(" Jan 2024 10:00:00 GMT</pubDate>"));
    QList<WebsiteUpdate> updates = feedParseRss(dated);
    ASSERT_EQ(updates.size(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(updates[i].title, QStringLiteral("P") + QString::number(9 - i));

    // One date that cannot be read switches the whole feed to document order: P0 to P7 are kept,
    // and the two newest, P8 and P9, are lost.
    QString oneUndated = feedParseItem(QStringLiteral("/p0"), QStringLiteral("P0"),
                                       QStringLiteral("<pubDate>someday</pubDate>")) +
                         dated;
    updates = feedParseRss(oneUndated);
    ASSERT_EQ(updates.size(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(updates[i].title, QStringLiteral("P") + QString::number(i));
}

TEST(WebsiteFeedParse, TheEightKeptAreTheSameWhereverTheDatesAndRepeatsFall)
{
    // A day of 0 gives an unreadable date. Other days have no weekday or leading zero, as in 5 Jan
    // 2024, a form the reader has to accept too.
    const auto item = [](int link, int day) {
        const QString n = QString::number(link);
        const QString date = day > 0 ? QStringLiteral("<pubDate>%1 Jan 2024 10:00:00 GMT</pubDate>").arg(day)
                                     : QStringLiteral("<pubDate>someday</pubDate>");
        return feedParseItem(QStringLiteral("/p") + n, QStringLiteral("P") + n, date);
    };
    const auto titles = [](std::initializer_list<int> numbers) {
        QStringList list;
        for (const int n : numbers)
            list.append(QStringLiteral("P") + QString::number(n));
        return list;
    };
    QString shuffled;
    // Of the eight newest, 13 to 20, number 13 stands last, so the choice is open until the end of
    // the feed.
    for (const int n : {7, 19, 3, 12, 1, 15, 9, 20, 5, 11, 17, 2, 14, 8, 18, 4, 10, 16, 6, 13})
        shuffled += item(n, n);
    QString sameDay;
    for (int n = 1; n <= 10; ++n)
        sameDay += item(n, 5);
    QString undatedLast;
    for (int n = 1; n <= 12; ++n)
        undatedLast += item(n, n);
    // When this item is read, the eight newest so far are P5 to P12, yet the answer is P1 to P8. A
    // reader that kept only the newest as it went would already have lost P1 to P4.
    undatedLast += item(13, 0);
    QString repeatNewest;
    for (int n = 1; n <= 9; ++n)
        repeatNewest += item(n, n);
    // The repeat is dropped together with its date, so P2 keeps 2 January and comes eighth. If the
    // later date counted, P2 would come first.
    repeatNewest += item(2, 28);
    const struct {
        const char* name;
        QString items;
        QStringList titles;
    } cases[] = {
        {"twenty dated, shuffled", shuffled, titles({20, 19, 18, 17, 16, 15, 14, 13})},
        {"ten on the same day keep document order", sameDay, titles({1, 2, 3, 4, 5, 6, 7, 8})},
        {"an undated entry last", undatedLast, titles({1, 2, 3, 4, 5, 6, 7, 8})},
        {"a newest entry repeating a link", repeatNewest, titles({9, 8, 7, 6, 5, 4, 3, 2})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList got;
        for (const WebsiteUpdate& update : feedParseRss(c.items))
            got.append(update.title);
        EXPECT_EQ(got, c.titles);
    }
}

TEST(WebsiteFeedParse, SummariesAndBodiesKeepTheirLimits)
{
    // The two limits work differently: a summary of 701 characters is cut to 700 and given an
    // ellipsis, while a body of 32,769 is dropped whole.
    const QString longSummary(701, u's');
    const QString longBody(32769, u'b');
    // The frame from feedParseRss declares no namespaces, so content:encoded has to be recognised
    // with its prefix undeclared.
    const QList<WebsiteUpdate> updates = feedParseRss(
        feedParseItem(QStringLiteral("/a"), QStringLiteral("A"),
                      QStringLiteral("<description>") + longSummary +
                          QStringLiteral("</description><content:encoded>") + longBody +
                          QStringLiteral("</content:encoded>")) +
        feedParseItem(
            QStringLiteral("/b"), QStringLiteral("B"),
            QStringLiteral(
                "<description>&lt;p&gt;Short &lt;a href='/x'&gt;READ more&lt;/a&gt;&lt;/p&gt;</description>"
                "<content:encoded><![CDATA[<p>Full</p><p>text</p>]]></content:encoded>")));
    ASSERT_EQ(updates.size(), 2);
    EXPECT_EQ(updates[0].summary, QString(700, u's') + u'…');
    EXPECT_FALSE(updates[0].body.has_value());
    // The closing link is taken out as a "read more" link, even with READ in capitals.
    EXPECT_EQ(updates[1].summary, QStringLiteral("Short"));
    EXPECT_EQ(updates[1].body, QStringLiteral("Full\n\ntext"));
}

TEST(WebsiteFeedParse, ReadsAnRdfFeedWithDublinCoreDates)
{
    const QList<WebsiteUpdate> updates =
        parseWebsiteFeed(u"<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
                         u"xmlns=\"http://purl.org/rss/1.0/\" "
                         u"xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><channel><title>C</title></channel>"
                         u"<item><title>Old</title><link>https://rdf.example/1</"
                         u"link><dc:date>2024-01-01T00:00:00Z</dc:date></item>"
                         u"<item><title>New</title><link>https://rdf.example/2</"
                         u"link><dc:date>2024-02-01T00:00:00Z</dc:date></item>"
                         u"</rdf:RDF>",
                         feedParseTestAddress);
    ASSERT_EQ(updates.size(), 2);
    EXPECT_EQ(updates[0].title, QStringLiteral("New"));
    EXPECT_EQ(updates[1].title, QStringLiteral("Old"));
}

TEST(WebsiteFeedParse, ExternalEntitiesAreNeverLoaded)
{
    // The reader does not fetch or expand an external entity: the feed fails or keeps no text of it.
    const QString text =
        QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>"
                       "<rss><channel><item><link>/a</link><title>T&x;</title></item></channel></rss>");
    try {
        const QList<WebsiteUpdate> updates = parseWebsiteFeed(text, feedParseTestAddress);
        // Failing and reading are both allowed, but any text put in place of &x; would make the
        // title differ from T.
        for (const WebsiteUpdate& update : updates)
            EXPECT_EQ(update.title, QStringLiteral("T"));
    } catch (const WebsiteFeedFormatError&) {
    }
}

TEST(WebsiteUpdateRecord, StoredFormReadsBackWithKeysInOrder)
{
    WebsiteUpdate update;
    update.url = QUrl(QStringLiteral("https://a.example/p%20q"));
    update.title = QStringLiteral("T");
    update.summary = QStringLiteral("S");
    update.body = QStringLiteral("B");
    update.published = Instant::parse(u"2024-03-05T10:00:00+01:00");
    update.read = true;
    const JsonValue json = update.toJson();
    // Compared as text, so the order of the keys, the %20 left encoded and the time turned from
    // 10:00+01:00 into 09:00 UTC are all part of the stored form.
    EXPECT_EQ(json.toCompactString(),
              QStringLiteral(
                  "{\"url\":\"https://a.example/p%20q\",\"title\":\"T\",\"summary\":\"S\",\"body\":\"B\","
                  "\"published\":\"2024-03-05T09:00:00.000Z\",\"read\":true}"));
    EXPECT_EQ(WebsiteUpdate::restore(json), update);

    // A url of another scheme, an empty or missing title, or a value that is not an object leaves
    // nothing to restore.
    const char* dropped[] = {"{\"url\":\"ftp://a.example/\",\"title\":\"T\"}",
                             "{\"url\":\"https://a.example/\",\"title\":\"\"}",
                             "{\"url\":\"https://a.example/\"}", "[]"};
    for (const char* text : dropped) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(WebsiteUpdate::restore(*JsonValue::parse(QString::fromUtf8(text))).has_value());
    }
    // Only url and title are required. Other fields fall back when their value does not fit: a
    // summary of 1 reads as empty, x is no date, and a read of 1 is not a boolean and gives false.
    const auto loose = WebsiteUpdate::restore(*JsonValue::parse(
        u"{\"url\":\"https://a.example/\",\"title\":\"T\",\"summary\":1,\"published\":\"x\",\"read\":1}"));
    ASSERT_TRUE(loose.has_value());
    EXPECT_EQ(loose->summary, QString());
    EXPECT_FALSE(loose->published.has_value());
    EXPECT_FALSE(loose->read);
    EXPECT_FALSE(loose->body.has_value());
}
