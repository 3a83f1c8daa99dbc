#include "features/web_directory/domain/website_feed_date.h"

#include <gtest/gtest.h>

using namespace velk;

namespace {

std::optional<QString> feedDateTestUtc(const char* text)
{
    const std::optional<Instant> read = websiteFeedDate(QString::fromUtf8(text));
    if (!read)
        return std::nullopt;
    return read->toUtc().toIsoString();
}

} // namespace

TEST(WebsiteFeedDate, ReadsTheIsoSubsetAndTheThreeHttpForms)
{
    const struct {
        const char* text;
        const char* utc;
    } cases[] = {
        {"2024-03-05 10:00:00.5Z", "2024-03-05T10:00:00.500Z"},
        {"2024-03-05T10:00:00+08:00", "2024-03-05T02:00:00.000Z"},
        {"Sun, 06 Nov 1994 08:49:37 GMT", "1994-11-06T08:49:37.000Z"},
        {"Sunday, 06-Nov-94 08:49:37 GMT", "1994-11-06T08:49:37.000Z"},
        {"Sun Nov  6 08:49:37 1994", "1994-11-06T08:49:37.000Z"},
        {"Sun Nov 16 08:49:37 1994", "1994-11-16T08:49:37.000Z"},
        // A numeric zone stands in for "GMT" and moves the time to UTC.
        {"Tue, 05 Mar 2024 10:00:00 +0800", "2024-03-05T02:00:00.000Z"},
        {"Tue, 05 Mar 2024 10:00:00 -0130", "2024-03-05T11:30:00.000Z"},
        {"Tue, 05 Mar 2024 10:00:00 GMT", "2024-03-05T10:00:00.000Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<QString> read = feedDateTestUtc(c.text);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, QString::fromUtf8(c.utc));
    }
}

TEST(WebsiteFeedDate, AnythingOutsideTheFormsGivesNoTime)
{
    const char* cases[] = {
        "",
        "Tue, 15 nov 1994 08:12:31 GMT",     // month in lower case
        "Tuesday, 15 Nov 1994 08:12:31 GMT", // full weekday without the dashed date
        "Tue, 15 Nov 1994 08:12:31 MEZ",     // a zone name feeds do not use
        "Tue, 15 Nov 1994 08:12:31 utc",
        "Tue, 15 Nov 1994 08:12:31 Etc/GMT+5", // the sign of these zones reads both ways
        "Tue, 15 Nov 1994 08:12:31 GMT+1",
        "Tue, 15 Nov 1994 08:12:31 -01:1",
        "Tue, 15 Nov 1994 08:12:31 -01:60",
        "Tue, 15 Nov 1994 08:12:31 est",
        "Tue, 15 Nov 1994 08:12:31 A",     // military letters other than Z carry no offset
        "Tue, 15 Nov 1994 08:12:31",       // no zone
        "Tue, 15 Nov 1994 08:12:31 +0860", // offset minutes past 59
        "Tue, 15 Nov 1994 08:12 +08",
        "Tue, 015 Nov 1994 08:12:31 GMT",
        "Tue, 15 Nov 199 08:12:31 GMT", // three-digit year
        "Tue, 15 Nov 1994 08:1:31 GMT",
        "Tue, 15 Nov 1994 08:12:31.5 GMT",
        "Tue 15 Nov 1994 08:12:31 GMT", // weekday without its comma
        "15 Nov 1994 08:12",            // a time without a zone
        "Tue,   5 Nov 1994 08:12:31 GMT",
        "Tue, 15 Nov, 94, 08:12:31 GMT",
        "Tue, 15 november 1994 08:12:31 GMT",
        "Sun Jul 15 01:16:00 +0000 12", // asctime with a two-digit year
        "Sun Jul 15 01:16 +0000 2012",
        "2004-07-08 -00:20",           // an ISO date with a zone but no time
        "2004-07-08T23:56:58Z -00:20", // two zones
        "0000-07-08 23:56:58 -00:20",
        "Sun, 06 Nov 0000 08:49:37 GMT", // no year 0
        "Sunday, 06-Nov-0000 08:49:37 GMT",
        "Sun Nov  6 08:49:37 0000",
        "0000-01-01T00:00:00Z",
        "-000001-01-01T00:00:00Z",
        "0000",
        "2003-13",
        "2003-1",
        "20031",
        "2003-12-1",
        "Tue, 31 Feb 1994 08:12:31 GMT",
        "Tue, 15 Nov 1994 24:00:00 GMT",
        "Tue, 15 Nov 1994 08:12:60 GMT",
        "Tue,  15 Nov 1994 08:12:31 GMT",
        "Tue, 15 Nov 1994 08:12:31 +08000",
        "Tue, 15 Nov 1994 8:12:31 GMT",
        "tue, 15 Nov 1994 08:12:31 GMT",
        "yesterday",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(websiteFeedDate(QString::fromUtf8(text)).has_value());
    }
}

TEST(WebsiteFeedDate, ReadsTheDatesRealFeedsWrite)
{
    // Written as RSS and Atom generators write them: RFC 822 dates as RFC 2822 reads them, W3C
    // dates of every precision.
    const struct {
        const char* text;
        const char* utc;
    } cases[] = {
        {"Tue, 05 Mar 2024 10:00:00 UT", "2024-03-05T10:00:00.000Z"},
        {"Tue, 05 Mar 2024 10:00:00 Z", "2024-03-05T10:00:00.000Z"},
        {"Tue, 05 Mar 2024 10:00:00 EST", "2024-03-05T15:00:00.000Z"},
        {"Tue, 05 Mar 2024 10:00:00 EDT", "2024-03-05T14:00:00.000Z"},
        {"Tue, 05 Mar 2024 10:00:00 CST", "2024-03-05T16:00:00.000Z"},
        {"Tue, 05 Mar 2024 10:00:00 CDT", "2024-03-05T15:00:00.000Z"},
        {"Tue, 05 Mar 2024 10:00:00 MST", "2024-03-05T17:00:00.000Z"},
        {"Tue, 05 Mar 2024 10:00:00 MDT", "2024-03-05T16:00:00.000Z"},
        {"Tue, 05 Mar 2024 10:00:00 PST", "2024-03-05T18:00:00.000Z"},
        {"Tue, 05 Mar 2024 10:00:00 PDT", "2024-03-05T17:00:00.000Z"},
        {"Tue, 05 Mar 2024 10:00:00 +0000", "2024-03-05T10:00:00.000Z"},
        {"Tue, 05 Mar 2024 10:00:00 -0000", "2024-03-05T10:00:00.000Z"},
        {"Tue, 05 Mar 2024 00:30:00 +0530", "2024-03-04T19:00:00.000Z"},
        {"Tue, 5 Mar 2024 10:00:00 GMT", "2024-03-05T10:00:00.000Z"}, // one-digit day
        {"5 Mar 2024 10:00:00 GMT", "2024-03-05T10:00:00.000Z"},      // no weekday
        {"05 Mar 2024 10:00:00 +0100", "2024-03-05T09:00:00.000Z"},
        {"Tue, 05 Mar 2024 10:00 GMT", "2024-03-05T10:00:00.000Z"}, // no seconds
        {"Tue, 5 Mar 2024 10:00 -0800", "2024-03-05T18:00:00.000Z"},
        {"Tue, 05 Mar 24 10:00:00 GMT", "2024-03-05T10:00:00.000Z"}, // two-digit years
        {"Thu, 05 Mar 49 10:00:00 GMT", "2049-03-05T10:00:00.000Z"},
        {"Sun, 05 Mar 50 10:00:00 GMT", "1950-03-05T10:00:00.000Z"},
        {"Fri, 05 Mar 99 10:00:00 EST", "1999-03-05T15:00:00.000Z"},
        {"Sat, 29 Feb 2020 23:59:59 GMT", "2020-02-29T23:59:59.000Z"},
        {"Sun, 31 Dec 2023 23:30:00 -0100", "2024-01-01T00:30:00.000Z"},
        {"Sunday, 06-Nov-94 08:49:37 +0100", "1994-11-06T07:49:37.000Z"}, // RFC 850 with an offset
        {"2003-12-13T18:30:02Z", "2003-12-13T18:30:02.000Z"},
        {"2003-12-13T18:30:02.25Z", "2003-12-13T18:30:02.250Z"},
        {"2003-12-13T18:30+01:00", "2003-12-13T17:30:00.000Z"}, // W3C without seconds
        {"2003-12-13T18:30:02-05:00", "2003-12-13T23:30:02.000Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<QString> read = feedDateTestUtc(c.text);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, QString::fromUtf8(c.utc));
    }
    // W3C dates of reduced precision are local wall times, like an ISO date without time.
    const struct {
        const char* text;
        const char* local;
    } reduced[] = {
        {"2003", "2003-01-01T00:00:00.000"},
        {"2003-12", "2003-12-01T00:00:00.000"},
        {"2003-12-13", "2003-12-13T00:00:00.000"},
        {"0001", "0001-01-01T00:00:00.000"},
    };
    for (const auto& c : reduced) {
        SCOPED_TRACE(c.text);
        const std::optional<Instant> read = websiteFeedDate(QString::fromUtf8(c.text));
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->zone(), Instant::Local);
        EXPECT_EQ(read->toIsoString(), QString::fromUtf8(c.local));
    }
}

TEST(WebsiteFeedDate, HttpDatesStartAtYearOne)
{
    // Found by fuzzing: year 0 was read and could not be written back in the preferred form.
    EXPECT_FALSE(httpDate(u"Sun, 06 Nov 0000 08:49:37 GMT").has_value());
    EXPECT_FALSE(httpDate(u"Sun Nov  6 08:49:37 0000").has_value());
    const std::optional<Instant> first = httpDate(u"Mon, 01 Jan 0001 00:00:00 GMT");
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->toIsoString(), QStringLiteral("0001-01-01T00:00:00.000Z"));
}

TEST(WebsiteFeedDate, AnIsoTimeWithoutZoneIsLocal)
{
    const std::optional<Instant> read = websiteFeedDate(u"2024-03-05T10:00:00");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->zone(), Instant::Local);
    EXPECT_EQ(read->toIsoString(), QStringLiteral("2024-03-05T10:00:00.000"));
}

TEST(WebsiteFeedDate, AYearPastTheInstantRangeGivesNoTime)
{
    // Found by fuzzing: the microsecond count of such a year overflowed.
    for (const char* text : {"+884645-02-03", "+884645-02-03T00:00Z", "-884645-02-03T00:00:00"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(websiteFeedDate(QString::fromUtf8(text)).has_value());
    }
}

TEST(WebsiteFeedDate, ReadsWhatLenientFeedReadersRead)
{
    // Forms public feeds write beyond the standards, each read the one way it can be read.
    const struct {
        const char* text;
        const char* utc;
    } cases[] = {
        {"Tue, 05 Mar 2024 10:00:00 UTC", "2024-03-05T10:00:00.000Z"},
        {"Tue, 05 Mar 2024 10:00:00 Etc/GMT", "2024-03-05T10:00:00.000Z"},
        {"Tue, 05 Mar 2024 10:00:00 Etc/UTC", "2024-03-05T10:00:00.000Z"},
        {"Tue, 05 Mar 2024 10:00:00 MET", "2024-03-05T09:00:00.000Z"},
        {"Tue, 05 Mar 2024 10:00:00 MEST", "2024-03-05T08:00:00.000Z"},
        {"Tue, 05 Mar 2024 10:00:00 ET", "2024-03-05T15:00:00.000Z"},
        {"Tue, 05 Mar 2024 10:00:00 CT", "2024-03-05T16:00:00.000Z"},
        {"Tue, 05 Mar 2024 10:00:00 MT", "2024-03-05T17:00:00.000Z"},
        {"Tue, 05 Mar 2024 10:00:00 PT", "2024-03-05T18:00:00.000Z"},
        {"Tue, 05 Mar 2024 10:00:00 -01:01", "2024-03-05T11:01:00.000Z"},
        {"Tue, 05 Mar 2024 10:00:00 +05:30", "2024-03-05T04:30:00.000Z"},
        {"Tue, 05 Mar 2024 10:00:00 GMT-01:01", "2024-03-05T11:01:00.000Z"},
        {"Tue, 05 Mar 2024 10:00:00 GMT+0200", "2024-03-05T08:00:00.000Z"},
        {"Tue, 05 Mar 2024 10:00:00 UTC+02:00", "2024-03-05T08:00:00.000Z"},
        {"Tue,  5 Mar 2024 10:00:00 GMT", "2024-03-05T10:00:00.000Z"}, // two blanks, one-digit day
        {"Tue,05 Mar 2024 10:00:00 GMT", "2024-03-05T10:00:00.000Z"},  // no blank after the comma
        {"Tue,5 Mar 2024 10:00 EST", "2024-03-05T15:00:00.000Z"},
        {"Tue, 05 Mar, 2024 10:00:00 GMT", "2024-03-05T10:00:00.000Z"},  // a comma after the month
        {"Tue, 05 March 2024 10:00:00 GMT", "2024-03-05T10:00:00.000Z"}, // long month names
        {"Wed, 18 September 2024 10:00:00 +0000", "2024-09-18T10:00:00.000Z"},
        {"5 May 2024 10:00:00 GMT", "2024-05-05T10:00:00.000Z"},
        {"Sun Jul 15 01:16:00 +0000 2012", "2012-07-15T01:16:00.000Z"}, // asctime with a zone
        {"Sun Jul  5 01:16:00 -0700 2012", "2012-07-05T08:16:00.000Z"},
        {"Sun Jul 15 01:16:00 UTC 2012", "2012-07-15T01:16:00.000Z"},
        {"2004-07-08 23:56:58 -00:20", "2004-07-09T00:16:58.000Z"}, // ISO with the zone after a blank
        {"2004-07-08 23:56:58 +0100", "2004-07-08T22:56:58.000Z"},
        {"2004-07-08T23:56:58.5 UTC", "2004-07-08T23:56:58.500Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<QString> read = feedDateTestUtc(c.text);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, QString::fromUtf8(c.utc));
    }
    // A date without a time names a day, not a moment: its local midnight, as an ISO date is read.
    for (const char* text : {"Tue, 05 Mar 2024", "05 Mar 2024", "Tue, 5 March 2024", "Tue,05 Mar, 24"}) {
        SCOPED_TRACE(text);
        const std::optional<Instant> read = websiteFeedDate(QString::fromUtf8(text));
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->zone(), Instant::Local);
        EXPECT_EQ(read->toIsoString(), QStringLiteral("2024-03-05T00:00:00.000"));
    }
}
