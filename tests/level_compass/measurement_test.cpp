/*
 * Checks the arithmetic, parsing and display text of the level and compass tools without building
 * any widget. Most tests walk a table of inputs and expected results, where std::nullopt, or a
 * non-null error text, marks input that must be refused. A scoped trace names the row, so a
 * failure inside a loop can be tied to its input. Numeric results are compared within a tolerance,
 * while texts and error messages must match exactly, so a change of wording or rounding shows up
 * here.
 */
#include "core/json/json_value.h"
#include "features/toolbox/domain/compass/compass_bearing.h"
#include "features/toolbox/domain/level/level_measurement.h"
#include "features/toolbox/presentation/compass/manual_compass_content.h"
#include "features/toolbox/presentation/level/level_content.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velk::test {
namespace {

// Non-finite inputs for the slope table: a run or rise that is infinite or not a number must give
// no angle instead of spreading into the result.
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The slope is the arctangent of rise over run, in degrees. The run has to be finite and above
// zero, while the rise may be zero or negative and gives the angle its sign. A run of 0 is refused
// even though a vertical line would have a limit of 90 degrees.
TEST(LevelSlope, TurnsRunAndRiseIntoDegrees)
{
    const struct {
        std::optional<double> run, rise, angle;
    } cases[] = {
        {1, 1, 45},
        {1, -1, -45},
        {2, 0, 0},
        {0, 1, std::nullopt},
        {-1, 1, std::nullopt},
        {std::nullopt, 1, std::nullopt},
        {inf, 1, std::nullopt},
        {1, std::nullopt, std::nullopt},
        {1, nan, std::nullopt},
        {nan, 1, std::nullopt},
        {1, inf, std::nullopt},
    };
    for (const auto& c : cases) {
        // An absent operand prints as -999 in the trace; the number has no part in the check
        // itself.
        SCOPED_TRACE(testing::Message() << c.run.value_or(-999) << " / " << c.rise.value_or(-999));
        const std::optional<double> angle = levelSlope(c.run, c.rise);
        // Both sides must agree on whether there is an angle before either is dereferenced. A
        // refused row ends here, with nothing further to compare.
        ASSERT_EQ(angle.has_value(), c.angle.has_value());
        if (angle) {
            EXPECT_NEAR(*angle, *c.angle, 1e-12);
        }
    }
    // A fall of 5 over 100 is atan(-0.05), about -2.8624 degrees. The tolerance is wider than in
    // the table because the expected value is itself rounded to four decimals.
    EXPECT_NEAR(*levelSlope(100, -5), -2.8624, 1e-4);
}

// The message tells which layer refused: "data" for the outer object, "angles" for a pair lacking
// a key, "angle" for a value of the wrong type, and "record" for a bad entry in the list.
TEST(LevelFormat, ReadsAndRefusesWithTheExactMessages)
{
    // A null angle is legal but a missing key is not. The zero may have both angles null, whereas
    // a record needs at least one number: x and y both null is refused, x null with y 2 is read.
    // The last row also shows that a timestamp without a zone suffix is accepted.
    const struct {
        const char* json;
        const char* error; // none: read
    } cases[] = {
        {R"({"zero":{"x":null,"y":null},"records":[]})", nullptr},
        {R"({"zero":{"x":null,"y":null}})", "Invalid level data"},
        {R"({"zero":null,"records":[]})", "Invalid level data"},
        {R"({"zero":{"x":null,"y":null},"records":{}})", "Invalid level data"},
        {R"([])", "Invalid level data"},
        {R"({"zero":{"x":null},"records":[]})", "Invalid level angles"},
        {R"({"zero":{"x":"1","y":null},"records":[]})", "Invalid level angle"},
        {R"({"zero":{"x":null,"y":null},"records":[{"id":"a","at":"2026-01-01T00:00:00Z","angles":{"x":null,"y":null},"label":""}]})",
         "Invalid level record"},
        {R"({"zero":{"x":null,"y":null},"records":[{"id":"a","at":"soon","angles":{"x":1,"y":null},"label":""}]})",
         "Invalid level record"},
        {R"({"zero":{"x":null,"y":null},"records":[{"id":"a","at":"2026-01-01T00:00:00Z","angles":{"x":1},"label":""}]})",
         "Invalid level angles"},
        {R"({"zero":{"x":null,"y":null},"records":[{"id":"a","at":"2026-01-01T00:00:00Z","angles":{"x":1,"y":null}}]})",
         "Invalid level record"},
        {R"({"zero":{"x":null,"y":null},"records":[{"id":1,"at":"2026-01-01T00:00:00Z","angles":{"x":1,"y":null},"label":""}]})",
         "Invalid level record"},
        {R"({"zero":{"x":null,"y":null},"records":[{"id":"a","at":"2026-01-01T00:00:00Z","angles":null,"label":""}]})",
         "Invalid level record"},
        {R"({"zero":{"x":null,"y":null},"records":[{"id":"a","at":"2026-01-01T00:00:00","angles":{"x":null,"y":2},"label":"ok"}]})",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // Parsing stays outside the try block, so a typo in a row's JSON fails the test instead of
        // passing for a refusal by fromJson.
        const JsonValue value = JsonValue::parseOrThrow(QString::fromUtf8(c.json));
        if (!c.error) {
            EXPECT_NO_THROW(LevelData::fromJson(value));
            continue;
        }
        // Reaching ADD_FAILURE means bad data was accepted; it is non-fatal, so the remaining rows
        // still run. An exception of an unrelated type is not caught here and fails the test.
        try {
            LevelData::fromJson(value);
            ADD_FAILURE() << "read";
        } catch (const RecordFormatError& error) {
            EXPECT_STREQ(error.what(), c.error);
        }
    }
}

// Latitude comes first, then longitude, parted by a comma, a space or a full-width comma. The
// limits of 90 and 180 are inclusive, and exactly two plain decimal numbers are needed, so
// hexadecimal, named infinities and an overflowing 1e400 are refused.
TEST(CompassCoordinates, ReadTypedPairs)
{
    // The full-width comma is written as its UTF-8 bytes. The literal is split after them because
    // a hex escape takes in every hex digit that follows, and would otherwise swallow the 121 of
    // the longitude.
    const struct {
        const char* text;
        std::optional<CompassCoordinates> point;
    } cases[] = {
        {"31.23, 121.47", CompassCoordinates{31.23, 121.47}},
        {"31.23,121.47", CompassCoordinates{31.23, 121.47}},
        {"31.23 121.47", CompassCoordinates{31.23, 121.47}},
        {"31.23\xef\xbc\x8c"
         "121.47",
         CompassCoordinates{31.23, 121.47}},
        {"  31.23 ,121.47  ", CompassCoordinates{31.23, 121.47}},
        {"90, 180", CompassCoordinates{90, 180}},
        {"-90, -180", CompassCoordinates{-90, -180}},
        {"31.23", std::nullopt},
        {"1, 2, 3", std::nullopt},
        {"31.23,,121.47", std::nullopt},
        {"", std::nullopt},
        {"90.0001, 0", std::nullopt},
        {"0, 180.5", std::nullopt},
        {"NaN, 0", std::nullopt},
        {"Infinity, 0", std::nullopt},
        {"inf, 0", std::nullopt},
        {"0x10, 5", std::nullopt},
        {"1e400, 0", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Compares whole optionals: two empty ones are equal, and a parsed pair must match the
        // literals exactly, with no tolerance.
        EXPECT_EQ(parseCompassCoordinates(QString::fromUtf8(c.text)), c.point);
    }
}

// Bearings run clockwise from north at 0, so west is 270. There is none where no single direction
// exists: equal points, opposite points such as (10, 20) and (-10, -160), or a start on a pole. A
// pole as the destination is fine.
TEST(CompassBearing, FromOneTypedPointToAnother)
{
    const struct {
        CompassCoordinates from, to;
        std::optional<double> bearing;
    } cases[] = {
        {{0, 0}, {0, 90}, 90},
        {{0, 0}, {10, 0}, 0},
        {{0, 0}, {-10, 0}, 180},
        {{0, 0}, {0, -90}, 270},
        {{0, 0}, {90, 0}, 0},
        {{0, 0}, {0, 180}, std::nullopt},
        {{48.85, 2.35}, {48.85, 2.35}, std::nullopt},
        {{10, 20}, {-10, -160}, std::nullopt},
        {{-90, 0}, {0, 0}, std::nullopt},
        {{90, 0}, {0, 0}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.latitude << "," << c.from.longitude << " -> "
                                        << c.to.latitude << "," << c.to.longitude);
        const std::optional<double> bearing = initialCompassBearing(c.from, c.to);
        ASSERT_EQ(bearing.has_value(), c.bearing.has_value());
        if (bearing) {
            EXPECT_NEAR(*bearing, *c.bearing, 1e-9);
        }
    }
    // A general case off the axes. The text needs the bearing to round to 336, which lies in the
    // north-west sector from 292.5 up to 337.5.
    const std::optional<double> shanghaiBeijing = initialCompassBearing({31.23, 121.47}, {39.90, 116.40});
    ASSERT_TRUE(shanghaiBeijing);
    EXPECT_NEAR(*shanghaiBeijing, 336.0, 0.5);
    EXPECT_EQ(compassBearingText(shanghaiBeijing), QStringLiteral("336° NW"));
    // Due north across the date line: the remainder just below zero comes back as 360, north.
    const std::optional<double> north = initialCompassBearing({80, 180}, {0, 0});
    ASSERT_TRUE(north);
    // The upper bound includes 360 itself, so callers can't assume a result below 360; the text
    // function is what folds it back to 0.
    EXPECT_LE(*north, 360.0);
    EXPECT_EQ(compassBearingText(north), QStringLiteral("0° N"));
}

// Each of the eight directions covers 45 degrees centred on its own bearing, with the lower edge
// included: 22.4 is still N, 22.5 is already NE, and 337.5 is N again.
TEST(CompassBearing, DirectionsAndTexts)
{
    const struct {
        double bearing;
        const char* direction;
    } directions[] = {{0, "N"},      {22.4, "N"},  {22.5, "NE"}, {202.5, "SW"},
                      {337.4, "NW"}, {337.5, "N"}, {360, "N"}};
    for (const auto& c : directions) {
        SCOPED_TRACE(c.bearing);
        EXPECT_EQ(compassDirection(c.bearing), QString::fromLatin1(c.direction));
    }
    // Whole degrees are rounded first and then wrapped, so 359.6 becomes 360 and prints as 0. A
    // half goes up, 22.5 to 23, and a missing bearing prints a dash without a direction.
    const struct {
        std::optional<double> bearing;
        const char* text;
    } texts[] = {{std::nullopt, "—°"}, {359.6, "0° N"}, {22.5, "23° NE"}, {90, "90° E"}, {0.4, "0° N"}};
    for (const auto& c : texts) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(compassBearingText(c.bearing), QString::fromUtf8(c.text));
    }
}

// An angle such as -0.04 rounds to negative zero, which must print without its sign. A value that
// stays below zero after rounding keeps it, as -1.26 gives -1.3.
TEST(LevelReadout, OneDecimalAndNoNegativeZero)
{
    const struct {
        std::optional<double> angle;
        const char* text;
    } cases[] = {
        {1.234, "Y Pitch  1.2°"}, {std::nullopt, "Y Pitch  —°"}, {-0.04, "Y Pitch  0.0°"},
        {0.04, "Y Pitch  0.0°"},  {-1.26, "Y Pitch  -1.3°"},     {89.99, "Y Pitch  90.0°"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(axisReadout(QStringLiteral("Y"), QStringLiteral("Pitch"), c.angle),
                  QString::fromUtf8(c.text));
    }
}

// A comma counts as the decimal mark, so " 1,5 " is 1.5 once trimmed. It is not a thousands
// separator: "1,000.5" is refused instead of being read as a thousand. An exponent that overflows,
// as in 1e999, is refused too.
TEST(LevelReadout, TypedNumbers)
{
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {" 1,5 ", 1.5},
        {"1,000.5", std::nullopt},
        {"-3", -3.0},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"1e999", std::nullopt},
        {"Infinity", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(levelManualNumber(QString::fromUtf8(c.text)), c.value);
    }
}

} // namespace
} // namespace velk::test
