/*
 * Checks the conversions between numbers and text, and the distance between two coordinates. The
 * writing functions differ in purpose: the shortest text that reads back to the same double, a
 * fixed count of significant digits, or a limited count of decimals. The parsing functions give an
 * empty result for text that is not wholly a number. Writing and parsing are tied together by a
 * round trip over many random doubles.
 */
#include "core/number/geo_distance.h"
#include "core/number/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using namespace velk;

TEST(NumberText, ShortestRealTextIsTheStoredForm)
{
    const double inf = std::numeric_limits<double>::infinity();
    // The two texts differ for whole numbers written without an exponent: the stored form ends in
    // .0, which marks a real, and the plain form drops it. The plain form also drops the sign of
    // -0.0. At 1e21 both change to an exponent.
    const struct {
        double value;
        const char* text;
        const char* plain;
    } cases[] = {
        {192.0, "192.0", "192"},
        {2.5, "2.5", "2.5"},
        {0.0, "0.0", "0"},
        {-0.0, "-0.0", "0"},
        {1e21, "1e+21", "1e+21"},
        {1e20, "100000000000000000000.0", "100000000000000000000"},
        {1.5e-7, "1.5e-7", "1.5e-7"},
        {0.000001, "0.000001", "0.000001"},
        {0.1 + 0.2, "0.30000000000000004", "0.30000000000000004"},
        {-123.456, "-123.456", "-123.456"},
        {5e-324, "5e-324", "5e-324"},
        {inf, "Infinity", "Infinity"},
        {-inf, "-Infinity", "-Infinity"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shortestRealText(c.value), c.text);
        EXPECT_EQ(shortestNumberText(c.value), c.plain);
    }
    EXPECT_EQ(shortestRealText(std::nan("")), "NaN");
}

TEST(NumberText, PrecisionTextFollowsToPrecision)
{
    // The precision counts significant digits, so leading zeros are free: 0.000001 at 7 gets six
    // more zeros after the 1. The exponent form comes in when the whole part needs more digits
    // than allowed: 1234567 fits in 7, but 12345678 becomes 1.234568e+7.
    const struct {
        double value;
        int precision;
        const char* text;
    } cases[] = {
        {1.23456789e8, 7, "1.234568e+8"},
        {0.000001, 7, "0.000001000000"},
        {0.00000015, 7, "1.500000e-7"},
        {0.000005, 7, "0.000005000000"},
        {123.0, 7, "123.0000"},
        {1234567.0, 7, "1234567"},
        {12345678.0, 7, "1.234568e+7"},
        {0.0, 3, "0.00"},
        {-2.5, 2, "-2.5"},
        {9007199254740992.0, 15, "9.00719925474099e+15"},
        {1e-7, 15, "1.00000000000000e-7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(precisionText(c.value, c.precision), c.text) << c.value;
}

TEST(NumberText, FractionPatternTextDropsTrailingZeros)
{
    // At most five decimals are kept, then trailing zeros go, so 0.30000000000000004 becomes 0.3.
    // A negative value that rounds to zero loses its sign as well: -0.000001 gives 0, not -0.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {2.0, "2"},
        {0.1 + 0.2, "0.3"},
        {1234.5678901, "1234.56789"},
        {16.09344, "16.09344"},
        {-0.000012345, "-0.00001"},
        {0.0, "0"},
        {-0.0, "0"},
        {1e8, "100000000"},
        {0.00001, "0.00001"},
        {-0.000001, "0"},
        {123456789012.5, "123456789012.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fractionPatternText(c.value, 5), c.text) << c.value;
    EXPECT_EQ(fractionPatternText(std::nan(""), 5), "NaN");
}

TEST(NumberText, ParseDecimalIsStrict)
{
    // A number out of range is still a number: too large gives infinity and too small gives zero,
    // while only malformed text gives an empty result. The exponent cannot be judged alone:
    // 1000e-326 is 1e-323, which a double can still hold. Words such as inf and digits outside
    // ASCII are refused.
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"12", 12.0},
        {"-1.5", -1.5},
        {"+2", 2.0},
        {"5.", 5.0},
        {".5", 0.5},
        {"1e3", 1000.0},
        {"1E-2", 0.01},
        {"1e400", std::numeric_limits<double>::infinity()},
        {"-1e400", -std::numeric_limits<double>::infinity()},
        {"1e-400", 0.0},
        {"0.00000000000000000000000000000000000000001e500", std::numeric_limits<double>::infinity()},
        {"1000e-326", 1e-323},
        {"", std::nullopt},
        {".", std::nullopt},
        {"1e", std::nullopt},
        {"0x10", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1,5", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"--1", std::nullopt},
        {"١", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseDecimal(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(NumberText, ParseIntegerFitsSixtyFourBits)
{
    // The negative range reaches one further than the positive one, so 9223372036854775808 is
    // accepted with a minus sign and refused without it.
    EXPECT_EQ(parseInteger(u"9223372036854775807"), std::numeric_limits<qint64>::max());
    EXPECT_EQ(parseInteger(u"-9223372036854775808"), std::numeric_limits<qint64>::min());
    EXPECT_EQ(parseInteger(u"9223372036854775808"), std::nullopt);
    EXPECT_EQ(parseInteger(u"+7"), 7);
    EXPECT_EQ(parseInteger(u"-"), std::nullopt);
    EXPECT_EQ(parseInteger(u"1.0"), std::nullopt);
}

TEST(NumberText, ShortestTextReadsBackToTheSameDouble)
{
    std::mt19937_64 generator(12345); // fixed seed: the same doubles every run
    for (int i = 0; i < 20000; ++i) {
        // Random bits, rather than random values, spread the doubles over the whole range of
        // exponents, very small and very large ones included.
        const quint64 bits = generator();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        // Infinities and NaN are written as words, not as decimals, so they have no round trip to
        // check.
        if (!std::isfinite(value))
            continue;
        const QString text = shortestRealText(value);
        const auto back = parseDecimal(text);
        ASSERT_TRUE(back) << text.toStdString();
        // Comparing the bytes is stricter than ==, which would accept 0.0 for -0.0.
        EXPECT_EQ(std::memcmp(&*back, &value, sizeof value), 0) << text.toStdString();
    }
}

// The distance the dashboard compares areas and fixes by: the great circle on the earth's mean
// radius, and 0 for anything that is not a coordinate (as Qt Positioning, which it replaces, did).
TEST(GeoDistance, MeasuresTheGreatCircleAndCountsNonCoordinatesAsZero)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Two latitude and longitude pairs in degrees, then the expected distance between them in
    // metres.
    struct Case {
        double latitude1, longitude1, latitude2, longitude2, metres;
    } cases[] = {
        {0, 0, 0, 0, 0},
        {0, 0, 1, 0, 111195.05},             // a degree of latitude
        {0, 179.5, 0, -179.5, 111195.05},    // across the date line
        {90, 0, -90, 0, 20015109.4},         // pole to pole, half the circumference
        {52.5, 13.4, 48.85, 2.35, 876800.0}, // two capitals, to a kilometre
        {91, 0, 0, 0, 0},                    // latitude out of range
        {0, 0, 0, 180.5, 0},                 // longitude out of range
        {nan, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Long distances get a kilometre of tolerance, because the one between the capitals is
        // given only that exactly. The short ones must match to a metre.
        const double tolerance = c.metres > 500000 ? 1000 : 1;
        EXPECT_NEAR(geoDistanceMetres(c.latitude1, c.longitude1, c.latitude2, c.longitude2), c.metres,
                    tolerance)
            << c.latitude1 << "," << c.longitude1 << " to " << c.latitude2 << "," << c.longitude2;
    }
    EXPECT_FALSE(geoCoordinateValid(nan, 0));
    // The limits themselves are valid: latitude runs from -90 to 90 and longitude from -180 to
    // 180, ends included.
    EXPECT_TRUE(geoCoordinateValid(-90, 180));
}
