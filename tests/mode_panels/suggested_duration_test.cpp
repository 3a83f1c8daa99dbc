/*
 * Checks how suggestedDuration turns free text into a timer length. Each note goes in with a
 * fallback, and the result must be either the amount read from the note or that same fallback.
 */
#include "features/toolbox/domain/scenario/suggested_duration.h"

#include <QString>

#include <gtest/gtest.h>

#include <chrono>

namespace velk {
namespace {

using std::chrono::hours;
using std::chrono::microseconds;
using std::chrono::minutes;
using std::chrono::seconds;

// A note and the duration that must be read from it.
struct DurationCase {
    const char16_t* note;
    microseconds expected;
};

constexpr microseconds current = seconds(300);

TEST(SuggestedDuration, ReadsTheFirstAmountAndUnit)
{
    // At most four digits count, taken next to the unit: "86400 sec" gives 6400 s. A unit with no
    // number before it is passed over, so "min 3 min" gives 3 minutes. 1440 minutes, a full day,
    // is still accepted.
    const DurationCase cases[] = {
        {u"meeting in 20 mins", minutes(20)},
        {u"泡茶 3分鐘", minutes(3)},
        {u"烧水 10分钟", minutes(10)},
        {u"wait 90 secs", seconds(90)},
        {u"2 Sec", seconds(2)},
        {u"45 SECONDS", seconds(45)},
        {u"30秒", seconds(30)},
        {u"3min", minutes(3)},
        {u"5minutes", minutes(5)},
        {u"call back in 15 min", minutes(15)},
        {u"1 minute then 5 seconds", minutes(1)},
        {u"烧水 5\u3000分钟", minutes(5)},
        {u"rest 7\u00a0min", minutes(7)},
        {u"86400 sec", seconds(6400)},
        {u"1440 min", hours(24)},
        {u"min 3 min", minutes(3)},
    };
    // A fallback no case reads, so "5 分钟" (300 s) is told apart from falling back.
    for (const DurationCase& c : cases)
        EXPECT_EQ(suggestedDuration(QString::fromUtf16(c.note), seconds(42)), c.expected)
            << QString::fromUtf16(c.note).toStdString();
}

TEST(SuggestedDuration, FallsBackWhenNothingUsableIsFound)
{
    // 2345 minutes is over the 1440 limit, and a zero amount counts as nothing found.
    const char16_t* notes[] = {
        u"1500 min", // more than a day
        u"1441 min",
        u"12345 min", // read as 2345 minutes
        u"0 sec",      u"0000 min",
        u"10 minuten", // no word boundary after the unit
        u"5 hours",    u"5 secondly", u"", u"buy milk",
        u"５ min", // full-width digits are not ASCII digits
        u"3 m",
    };
    for (const char16_t* note : notes)
        EXPECT_EQ(suggestedDuration(QString::fromUtf16(note), current), current)
            << QString::fromUtf16(note).toStdString();
    EXPECT_EQ(suggestedDuration(u"no number here", seconds(42)), seconds(42));
}

} // namespace
} // namespace velk
