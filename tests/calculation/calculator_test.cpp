/*
 * Pins down the calculator's grammar, error choice, numeric results and display format. Expression
 * text goes through evaluateCalculator(), which gives back either a value or an error; the helpers
 * check that the other one is absent. Values are compared exactly, apart from the hyperbolic
 * checks against the standard library, so a change in the order of floating-point steps can fail a
 * test even when the mathematics is right. Formatting is tested separately on plain doubles.
 */
#include "features/toolbox/domain/calculation/calculator.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace velk;

namespace {

constexpr auto syntax = CalculatorError::syntax;
constexpr auto domain = CalculatorError::domain;
constexpr auto overflow = CalculatorError::overflow;
constexpr auto byZero = CalculatorError::divisionByZero;
constexpr auto missing = CalculatorError::missingAnswer;

struct ValueCase {
    const char* text;
    double value;
};

struct ErrorCase {
    const char* text;
    CalculatorError error;
};

// Degrees and no previous answer are the defaults, so an expression using `ans` fails with
// `missing` unless a test passes one.
CalculatorResult eval(const char* text, CalculatorAngle angle = CalculatorAngle::degrees,
                      std::optional<double> answer = std::nullopt)
{
    return evaluateCalculator(QString::fromUtf8(text), angle, answer);
}

// Exact comparison: the calculator's results are specified to the last bit.
void expectValues(std::initializer_list<ValueCase> cases, CalculatorAngle angle = CalculatorAngle::degrees)
{
    for (const auto& c : cases) {
        const CalculatorResult r = eval(c.text, angle);
        // A fatal assertion leaves only this helper: the remaining cases of the list are skipped,
        // but the calling test carries on. The fallback to `syntax` just keeps the message
        // printable if a result had neither value nor error.
        ASSERT_TRUE(r.value) << c.text << " gave "
                             << calculatorErrorName(r.error.value_or(syntax)).toStdString();
        EXPECT_FALSE(r.error) << c.text;
        EXPECT_EQ(*r.value, c.value) << c.text;
    }
}

void expectErrors(std::initializer_list<ErrorCase> cases, CalculatorAngle angle = CalculatorAngle::degrees)
{
    for (const auto& c : cases) {
        const CalculatorResult r = eval(c.text, angle);
        EXPECT_EQ(r.error, c.error) << c.text;
        EXPECT_FALSE(r.value) << c.text;
    }
}

} // namespace

TEST(Calculator, OperatorsPrecedenceAndImplicitProducts)
{
    // Powers group from the right, so 2^3^2 is 2^9 = 512, and they bind tighter than a leading
    // minus. An implied product ranks with division and goes left to right: 6/2(1+2) is 3 × 3 = 9.
    // A root takes its operand before the factorial does, so √9! is 3! = 6. An `e` directly after
    // a number is an exponent if digits follow and otherwise the constant. A number too small for
    // a double becomes 0 without an error.
    expectValues({
        {"128 + 64", 192},
        {"12 × 3 − 4 ÷ 2", 34},
        {"2^3^2", 512},
        {"-2^2", -4},
        {"2^-2", 0.25},
        {"--3", 3},
        {"3!²", 36},
        {"-3²", -9},
        {"-3!", -6},
        {"2(3+4)", 14},
        {"6/2(1+2)", 9},
        {"(1+2)(3+4)", 21},
        {"2π", 6.283185307179586},
        {"2 pi", 6.283185307179586},
        {"3sin(30)", 3 * 0.49999999999999994},
        {"2E3", 2000},
        {"2e3", 2000},
        {"2e", 2 * 2.718281828459045},
        {"2 E", 2 * 2.718281828459045},
        {"E", 2.718281828459045},
        {"5.", 5},
        {".5", 0.5},
        {"50%", 0.5},
        {"200×10%", 20},
        {"0^0", 1},
        {"1e-400", 0},
        {"√9!", 6},
        {"√4^2", 4},
        {"2³", 8},
        {"4⁻¹", 0.25},
        {"PI", 3.141592653589793},
        {" ( 1 + 2 ) * 3 ", 9},
        {"1\u00A0+\u20032", 3},
    });
}

TEST(Calculator, SyntaxErrors)
{
    // Two numbers side by side are not multiplied, nor is a number after a closing parenthesis or
    // a percent sign. Functions need parentheses and the right number of arguments. "2E" is an
    // unfinished exponent, unlike "2e" and "2 E", which are products. rand() is an error here
    // because no random source is passed. Digits outside ASCII are rejected.
    expectErrors({
        {"2 3", syntax},       {"(2)3", syntax},      {"sin 30", syntax}, {"sin30", syntax},
        {"50%2", syntax},      {"2E", syntax},        {"2E+", syntax},    {"(2", syntax},
        {"2)", syntax},        {"", syntax},          {"   ", syntax},    {"foo(2)", syntax},
        {"sin(1, 2)", syntax}, {"gcd(4)", syntax},    {"rand()", syntax}, {"rand(5)", syntax},
        {"√-4", syntax},       {"deg(1, 2)", syntax}, {"1 +", syntax},    {"٣", syntax},
    });
}

TEST(Calculator, DomainOverflowAndDivisionErrors)
{
    // Similar inputs land in different groups. (-3)! is a domain error while -3! is -(3!) = -6,
    // and √(-4) is a domain error while √-4 does not even parse. Zero to a negative power counts
    // as a division by zero. (-8)^(1/3) fails because the exponent is just a fraction, whereas
    // root(-8, 3) knows its degree is odd. 171! is the first factorial too large for a double.
    // foo(1/0) shows that arguments are evaluated before the name is rejected.
    expectErrors({
        {"(-3)!", domain},
        {"2.5!", domain},
        {"171!", overflow},
        {"1/0", byZero},
        {"0/0", byZero},
        {"mod(5, 0)", byZero},
        {"0⁻¹", byZero},
        {"0^-1", byZero},
        {"root(8, 0)", byZero},
        {"root(0, -2)", byZero},
        {"ln(0)", domain},
        {"log(-1)", domain},
        {"sqrt(-1)", domain},
        {"√(-4)", domain},
        {"asin(2)", domain},
        {"acosh(0.5)", domain},
        {"atanh(1)", domain},
        {"log(8, 1)", domain},
        {"log(8, -2)", domain},
        {"root(-16, 4)", domain},
        {"exp(710)", overflow},
        {"10^400", overflow},
        {"1e400", overflow},
        {"cosh(1000)", overflow},
        {"nCr(2, 5)", domain},
        {"nCr(5, -1)", domain},
        {"nPr(200, 200)", overflow},
        {"gcd(2.5, 5)", domain},
        {"gcd(1e300, 5)", overflow},
        {"tan(90)", domain},
        {"tan(270)", domain},
        {"tan(-270)", domain},
        {"atan2(0, 0)", domain},
        {"(-8)^(1/3)", domain},
        {"foo(1/0)", byZero},
        {"ans + 1", missing},
        {"nCr(9007199254740991, 4503599627370495)", overflow},
    });
}

TEST(Calculator, TheFirstErrorFromTheLeftWins)
{
    // Evaluation happens along with parsing, so an error on the left is reported before a later
    // mistake is seen. In "(1/0" the division fails before the missing parenthesis matters, and in
    // "sin(1, 1/0)" before the surplus argument does. Splitting this into a parse and a later
    // evaluation would change these answers.
    EXPECT_EQ(eval("1/0 + ans").error, byZero);
    EXPECT_EQ(eval("ans + 1/0").error, missing);
    EXPECT_EQ(eval("(1/0").error, byZero);
    EXPECT_EQ(eval("sin(1, 1/0)").error, byZero);
}

TEST(Calculator, FunctionsAndExactTrigZeros)
{
    // Zeros of sine and cosine are exact, where the plain library call for cos(90°) leaves a tiny
    // remainder, but other results keep their rounding, as sin(30) does. deg() and rad() set the
    // angle unit for their argument and convert nothing: rad(cos(pi)) is -1 even in degree mode.
    // mod() is never negative here, so mod(7, -3) is 1. Halves round away from zero. nCr(49, 6)
    // falls just short of 13983816 because of its intermediate steps.
    expectValues({
        {"sin(30)", 0.49999999999999994},
        {"sin(180)", 0},
        {"sin(540)", 0},
        {"cos(90)", 0},
        {"cos(-90)", 0},
        {"cos(270)", 0},
        {"cos(450)", 0},
        {"tan(45)", 0.9999999999999999},
        {"asin(1)", 90},
        {"atan2(1, 1)", 45},
        {"deg(sin(30))", 0.49999999999999994},
        {"rad(cos(pi))", -1},
        {"log(8, 2)", 3},
        {"log(1000)", 3},
        {"log10(1000)", 3},
        {"log2(8)", 3},
        {"floor(log(1000))", 3},
        {"log(1000, 10)", 3},
        {"ln(e)", 1},
        {"cbrt(-8)", -2},
        {"∛(-8)", -2},
        {"∛64", 4},
        {"∛(-27)", -3},
        {"root(-8, 3)", -2},
        {"root(-8, -3)", -0.5},
        {"root(16, 4)", 2},
        {"mod(-7, 3)", 2},
        {"mod(7, -3)", 1},
        {"mod(6, 3)", 0},
        {"nPr(5, 2)", 20},
        {"nCr(5, 2)", 10},
        {"nCr(49, 6)", 13983815.999999998},
        {"nCr(1000, 500)", 2.7028824094543663e+299},
        {"gcd(-4, 6)", 2},
        {"lcm(4, 6)", 12},
        {"lcm(0, 5)", 0},
        {"abs(-0)", 0},
        {"round(2.5)", 3},
        {"round(-2.5)", -3},
        {"trunc(-2.7)", -2},
        {"ceil(1.2)", 2},
        {"neg(3)", -3},
        {"SIN(30)", 0.49999999999999994},
        {"sinh(0)", 0},
        {"tanh(0)", 0},
        {"asinh(0)", 0},
        {"acosh(1)", 0},
        {"atanh(0)", 0},
        {"170!", 7.257415615307994e+306},
    });
    // Exact cubes have exact roots.
    for (int i = -300; i <= 300; ++i) {
        // The cube is written out as a whole number, so the text holds it exactly and a difference
        // can only come from the root. The negative half of the range covers the sign, and both
        // spellings have to agree.
        const QString cube = QString::number(qint64(i) * i * i);
        EXPECT_EQ(evaluateCalculator(QString("∛(%1)").arg(cube)).value, double(i)) << i;
        EXPECT_EQ(evaluateCalculator(QString("cbrt(%1)").arg(cube)).value, double(i)) << i;
    }
    // In radians the argument is only near a multiple of pi, because pi itself is rounded, yet the
    // zeros must still be exact and the tangent at pi/2 must still be refused.
    expectValues({{"sin(pi)", 0}, {"cos(pi/2)", 0}, {"cos(3pi/2)", 0}, {"tan(pi)", 0}},
                 CalculatorAngle::radians);
    expectErrors({{"tan(pi/2)", domain}}, CalculatorAngle::radians);

    // The hyperbolic functions agree with the library to the last few bits.
    for (double x : {-3.0, -0.3, 0.00005, 0.2, 0.7, 5.0, 25.0}) {
        // Seventeen significant digits are enough to bring back the same double, so both sides
        // work on an identical x. The value 0.00005 is printed with an exponent and so passes
        // through that part of the number parser too.
        const QString arg = QString::number(x, 'g', 17);
        // The tolerance grows with cosh(x): at x = 25, where the result is about 3.6e10, it allows
        // about 7e-4, while near zero it stays close to 2e-14.
        EXPECT_NEAR(*evaluateCalculator(QString("sinh(%1)").arg(arg)).value, std::sinh(x),
                    2e-14 * std::cosh(x));
        EXPECT_NEAR(*evaluateCalculator(QString("cosh(%1)").arg(arg)).value, std::cosh(x),
                    2e-14 * std::cosh(x));
        EXPECT_NEAR(*evaluateCalculator(QString("tanh(%1)").arg(arg)).value, std::tanh(x), 4e-16);
        EXPECT_NEAR(*evaluateCalculator(QString("asinh(%1)").arg(arg)).value, std::asinh(x),
                    4e-16 * (1 + std::fabs(std::asinh(x))));
    }
}

TEST(Calculator, AnswerAndRandomSources)
{
    EXPECT_EQ(eval("ans + 1", CalculatorAngle::degrees, 41.0).value, 42.0);
    EXPECT_EQ(eval("ANS", CalculatorAngle::degrees, 7.0).value, 7.0);
    // A fixed source makes the result predictable: 0.25 × 4 is exactly 1. With a source supplied,
    // rand(5) is still a syntax error, so the argument itself is what gets refused.
    const std::function<double()> random = [] { return 0.25; };
    EXPECT_EQ(evaluateCalculator(u"rand()", CalculatorAngle::degrees, std::nullopt, random).value, 0.25);
    EXPECT_EQ(evaluateCalculator(u"rand( ) * 4", CalculatorAngle::degrees, std::nullopt, random).value, 1.0);
    EXPECT_EQ(evaluateCalculator(u"rand(5)", CalculatorAngle::degrees, std::nullopt, random).error, syntax);
}

TEST(Calculator, TheLengthLimitCountsUtf16Units)
{
    // Appending two characters at a time gives odd lengths, so the loop ends at 257. Cutting one
    // leaves 256 with a trailing plus, which is replaced by a 1 to keep the expression valid; it
    // then ends in "+11".
    QString atLimit = "1";
    while (atLimit.size() < 256)
        atLimit += "+1";
    atLimit.chop(atLimit.size() - 256);
    if (atLimit.endsWith('+'))
        atLimit[255] = '1';
    ASSERT_EQ(atLimit.size(), 256);
    EXPECT_TRUE(evaluateCalculator(atLimit).value);
    // The extra 0 would only turn the final 11 into 110, so length is the sole reason for this
    // error.
    EXPECT_EQ(evaluateCalculator(atLimit + "0").error, syntax);
    // Deep nesting within the limit is fine.
    EXPECT_EQ(evaluateCalculator(QString(127, '(') + "1" + QString(127, ')')).value, 1.0);
    // This uses all 256 units, and an odd number of minus signs leaves -1. Both nesting cases
    // would expose a parser whose recursion cannot go as deep as the length limit allows.
    EXPECT_EQ(evaluateCalculator(QString(255, '-') + "1").value, -1.0);
}

TEST(CalculatorNumber, FormatsResultsForDisplay)
{
    // Whole numbers up to 9007199254740991 are printed in full; other values are rounded to 15
    // significant digits, which hides errors such as 0.1 + 0.2. One more than that limit therefore
    // already loses its last digit. Small values change to an exponent between 0.000001 and 1e-7,
    // written without a padding zero. Negative zero loses its sign.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {192, "192"},
        {-5, "-5"},
        {-0.0, "0"},
        {9007199254740991.0, "9007199254740991"},
        {9007199254740992.0, "9.00719925474099e+15"},
        {0.1 + 0.2, "0.3"},
        {2.0 / 3.0, "0.666666666666667"},
        {0.000001, "0.000001"},
        {0.0000001, "1e-7"},
        {123456.789, "123456.789"},
        {1000000000000000.5, "1e+15"},
        {1e21, "1e+21"},
        {7.257415615307994e+306, "7.25741561530799e+306"},
        {13983815.999999998, "13983816"},
        {1.0000000000000002, "1"},
        {0.49999999999999994, "0.5"},
        {2 * 2.718281828459045, "5.43656365691809"},
        {-1.5e-10, "-1.5e-10"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatCalculatorNumber(c.value), c.text) << c.value;
}
