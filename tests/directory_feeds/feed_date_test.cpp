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
        "Tue, 15 Nov 1994 08:12:31 UTC",     // a zone in letters other than GMT
        "Tue, 15 Nov 1994 08:12:31 EST",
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
