/*
 * Evaluates a typed arithmetic expression straight from its text, without building a tree, and
 * formats numbers for display. evaluateCalculator normalises the signs and hands the text to a
 * parser whose methods call down from sum through product, signedOperand, powerExpression and
 * postfix to primary, so a method further down binds its operators more tightly. A name with
 * parentheses goes through call to unary or binary, which lean on the numeric helpers placed
 * before the parser. Helpers and parser report trouble by throwing a Failure, which ends the
 * evaluation at once and becomes the error in the result.
 */
#include "features/toolbox/domain/calculation/calculator.h"

#include "core/number/number_text.h"
#include "core/text/text_measures.h"

#include <cmath>
#include <cstdint>
#include <numeric>

namespace velk {

namespace {

constexpr double pi = 3.141592653589793;
constexpr double eulerE = 2.718281828459045;
// Up to this value each whole number has a double of its own. integer() and
// formatCalculatorNumber() check against it before they convert to an integer type.
constexpr double largestWhole = 9007199254740991.0;
constexpr double degreesPerRadian = 57.29577951308232;
constexpr double radiansPerDegree = 0.017453292519943295;
constexpr double twoPi = 6.283185307179586;
constexpr double halfPi = 1.5707963267948966;
constexpr double threeHalfPi = 4.71238898038469;
constexpr double ln2 = 0.6931471805599453;
constexpr qsizetype maxLength = 256;

// Thrown through the recursion and caught in evaluateCalculator, so the parser methods can return
// plain doubles. It may leave the parser half way through the text, which does no harm because one
// parser serves one evaluation.
struct Failure {
    CalculatorError error;
};

[[noreturn]] void raise(CalculatorError error)
{
    throw Failure{error};
}

// Sorts out a floating-point result after the fact: NaN, as from the square root of a negative
// number, becomes a domain error, and an infinity becomes an overflow.
double finite(double x)
{
    if (std::isnan(x))
        raise(CalculatorError::domain);
    if (std::isinf(x))
        raise(CalculatorError::overflow);
    return x;
}

// Returns x itself when it is neither above nor below zero, so a negative zero keeps its sign and
// a NaN stays a NaN.
double signOf(double x)
{
    return x > 0 ? 1.0 : (x < 0 ? -1.0 : x);
}

// Demands a whole number from 0 to largestWhole. 2.5 and -1 are domain errors, and so is NaN,
// since it differs from its own truncation. The range check must come before the cast, which is
// undefined for values that do not fit.
std::uint64_t integer(double x)
{
    if (x < 0 || x != std::trunc(x))
        raise(CalculatorError::domain);
    if (x > largestWhole)
        raise(CalculatorError::overflow);
    return static_cast<std::uint64_t>(x);
}

// Small exponents are multiplied out and 0.5 uses sqrt, leaving the rest to pow. The order of the
// tests decides 0^0: a zero exponent is tested first and gives 1. A negative base with a
// fractional exponent makes pow return NaN, which finite() reports as a domain error.
double power(double a, double b)
{
    if (a == 0 && b < 0)
        raise(CalculatorError::divisionByZero);
    double result;
    if (b == 0)
        result = 1;
    else if (b == 1)
        result = a;
    else if (b == 2)
        result = a * a;
    else if (b == 3)
        result = a * a * a;
    else if (a == 1)
        result = 1;
    else if (b == 0.5)
        result = a == 0 ? 0.0 : std::sqrt(a);
    else
        result = std::pow(a, b);
    return finite(result);
}

double root(double x, double n)
{
    if (n == 0)
        raise(CalculatorError::divisionByZero);
    if (x == 0 && n < 0)
        raise(CalculatorError::divisionByZero);
    if (n == 2)
        return finite(std::sqrt(x));
    // pow(x, 1/3) misses exact cubes (64 gives 3.9999999999999996), and so does the double cbrt
    // for many (27 gives 3.0000000000000004); the extended-precision root rounds to them exactly.
    if (n == 3) {
        const double magnitude = double(std::cbrt(static_cast<long double>(std::fabs(x))));
        return finite(x < 0 ? -magnitude : magnitude);
    }
    if (x >= 0)
        return power(x, 1 / n);
    // A negative number has a real root only for an odd whole n. root(-32, 5) passes and becomes
    // -power(32, 0.2), about -2; an n of 4 or 2.5 leaves a remainder other than 1 and is a domain
    // error.
    if (std::fmod(std::fabs(n), 2.0) != 1.0)
        raise(CalculatorError::domain);
    return -power(-x, 1 / n);
}

double factorial(double v)
{
    const std::uint64_t n = integer(v);
    // 170! is the largest factorial that fits a double, so the loop below cannot reach infinity.
    if (n > 170)
        raise(CalculatorError::overflow);
    double result = 1;
    for (std::uint64_t i = 2; i <= n; ++i)
        result *= double(i);
    return result;
}

// Multiplies c factors, starting just above d = n - c. Choosing 2 from 5 gives d = 3 and 4/1 * 5/2
// = 10; arranging 2 from 5 gives 4 * 5 = 20.
double arrangements(bool combinations, double a, double b)
{
    const std::uint64_t n = integer(a);
    const std::uint64_t k = integer(b);
    if (k > n)
        raise(CalculatorError::domain);
    // Choosing k and choosing n - k give the same count, so combinations take the smaller one.
    // Choosing 98 from 100 then takes 2 steps instead of 98. Arrangements have no such symmetry
    // and keep k.
    const std::uint64_t c = combinations && k >= n - k ? n - k : k;
    const std::uint64_t d = n - c;
    double result = 1;
    // Every factor is at least 2 from the second step on, so large counts overflow within a
    // thousand steps rather than looping for long.
    for (std::uint64_t i = 1; i <= c; ++i) {
        if (combinations)
            result *= double(d + i) / double(i);
        else
            result *= double(d + i);
        if (std::isnan(result))
            raise(CalculatorError::domain);
        if (std::isinf(result))
            raise(CalculatorError::overflow);
    }
    return result;
}

// Computes e^x - 1 without the loss of digits that plain subtraction suffers near zero. Tiny x
// uses the first terms of the series, and |x| from 0.5 up can subtract directly. In between, the
// factor x / log(u) cancels the rounding error that exp left in u; u cannot be 1 there, so the
// division is by a nonzero logarithm.
double expMinusOne(double x)
{
    if (x == 0 || std::fabs(x) < 0.0001)
        return x * (((x / 24 + 0.16666666666666666) * x + 0.5) * x + 1);
    const double u = std::exp(x);
    if (std::fabs(x) >= 0.5)
        return u - 1;
    return (u - 1) * (x / std::log(u));
}

double hyperbolicSine(double x)
{
    // Above 20, e^-a is too small to change the result, so half of e^a is enough. Subtracting ln2
    // in the exponent does the halving first, which keeps results finite where e^a itself would
    // already overflow.
    const double a = std::fabs(x);
    if (a > 20)
        return signOf(x) * std::exp(a - ln2);
    // With m = e^a - 1, the term m / (1 + m) equals 1 - e^-a, so the sum is e^a - e^-a, and small
    // arguments keep their digits.
    const double m = expMinusOne(a);
    return signOf(x) * (m + m / (1 + m)) / 2;
}

double hyperbolicCosine(double x)
{
    const double a = std::fabs(x);
    if (a > 20)
        return std::exp(a - ln2);
    return (std::exp(x) + std::exp(-x)) / 2;
}

// Uses m = e^(-2|x|) - 1, so that -m / (m + 2) is the tangent of |x|. For large |x|, m settles at
// -1 and the result at 1, with no overflow on the way.
double hyperbolicTangent(double x)
{
    const double m = expMinusOne(-2 * std::fabs(x));
    return -signOf(x) * m / (m + 2);
}

double inverseHyperbolicSine(double x)
{
    const double a = std::fabs(x);
    // For such large a, the inverse is log(2a) to double precision. Taking this way out also keeps
    // a * a below from overflowing.
    if (a > 1e16)
        return signOf(x) * (std::log(a) + ln2);
    // t is a + sqrt(a * a + 1) - 1, written so that a small a is not lost against 1. The result
    // wanted is log(1 + t); the factor t / (u - 1) makes up for what rounding t + 1 dropped, and
    // when u rounds to exactly 1, t itself is the answer.
    double t = a + a * a / (std::sqrt(a * a + 1) + 1);
    const double u = t + 1;
    if (u != 1)
        t = std::log(u) * (t / (u - 1));
    return signOf(x) * t;
}

double inverseHyperbolicCosine(double x)
{
    if (x < 1)
        raise(CalculatorError::domain);
    if (x > 1e16)
        return std::log(x) + ln2;
    // The same correction of log(1 + t) as in inverseHyperbolicSine, with t = x - 1 + sqrt(x * x -
    // 1). At x = 1, t is 0 and is returned unchanged, avoiding 0 / 0.
    const double t = (x - 1) + std::sqrt((x + 1) * (x - 1));
    const double u = t + 1;
    return u != 1 ? std::log(u) * (t / (u - 1)) : t;
}

double inverseHyperbolicTangent(double x)
{
    const double a = std::fabs(x);
    if (a >= 1)
        raise(CalculatorError::domain);
    // (1 + a) / (1 - a) equals 1 + t, so half of log(1 + t) is the result. For a = 0.5, t is 2 and
    // the result is log(3) / 2.
    double t = 2 * a / (1 - a);
    const double u = t + 1;
    if (u != 1)
        t = std::log(u) * (t / (u - 1));
    return signOf(x) * t / 2;
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}
bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// One evaluation: a recursive-descent parser over the text (at most 256 units, so the depth
// of the recursion is bounded).
class CalculatorParser {
public:
    CalculatorParser(QString text, CalculatorAngle angle, std::optional<double> answer,
                     const std::function<double()>& random)
        : m_text(std::move(text)), m_angle(angle), m_answer(answer), m_random(random)
    {
    }

    double evaluate()
    {
        const double value = sum();
        skipWhitespace();
        // sum() stops at the first thing it cannot use, so leftover text means a malformed input:
        // "2)" and "2 3" both end here.
        if (m_pos != m_text.size())
            raise(CalculatorError::syntax);
        return value;
    }

private:
    void skipWhitespace()
    {
        while (m_pos < m_text.size() && isWordWhiteSpace(m_text[m_pos].unicode()))
            ++m_pos;
    }

    // Consumes the token if it comes next after white space. On a miss the white space stays
    // skipped, but nothing else is consumed, so callers can try one token after another.
    bool take(QStringView token)
    {
        skipWhitespace();
        if (QStringView(m_text).mid(m_pos).startsWith(token)) {
            m_pos += token.size();
            return true;
        }
        return false;
    }

    void expect(QStringView token)
    {
        if (!take(token))
            raise(CalculatorError::syntax);
    }

    // The length of a number match at the position: digits with an optional point and
    // fraction (also "5." and ".5"), then an optional exponent; 0 when there is none.
    qsizetype numberLength() const
    {
        const qsizetype n = m_text.size();
        qsizetype i = m_pos;
        qsizetype digits = 0;
        while (i < n && isAsciiDigit(m_text[i])) {
            ++i;
            ++digits;
        }
        if (digits > 0) {
            if (i < n && m_text[i] == u'.') {
                ++i;
                while (i < n && isAsciiDigit(m_text[i]))
                    ++i;
            }
        } else {
            if (!(i < n && m_text[i] == u'.' && i + 1 < n && isAsciiDigit(m_text[i + 1])))
                return 0;
            i += 1;
            while (i < n && isAsciiDigit(m_text[i]))
                ++i;
        }
        // The exponent counts as part of the number only when a digit follows. "2e3" is 2000,
        // while "2e" matches just the "2" and leaves the e to be read as the constant, giving 2
        // times e.
        if (i < n && (m_text[i] == u'e' || m_text[i] == u'E')) {
            qsizetype j = i + 1;
            if (j < n && (m_text[j] == u'+' || m_text[j] == u'-'))
                ++j;
            if (j < n && isAsciiDigit(m_text[j])) {
                while (j < n && isAsciiDigit(m_text[j]))
                    ++j;
                i = j;
            }
        }
        return i - m_pos;
    }

    qsizetype identifierLength() const
    {
        const qsizetype n = m_text.size();
        if (m_pos >= n || !isAsciiLetter(m_text[m_pos]))
            return 0;
        qsizetype i = m_pos + 1;
        while (i < n && (isAsciiLetter(m_text[i]) || isAsciiDigit(m_text[i])))
            ++i;
        return i - m_pos;
    }

    // Tells whether a factor follows without a multiplication sign, as in 2π or 3(4+1). Digits do
    // not count, so "π 2" is a syntax error rather than a product.
    bool startsImplicitFactor()
    {
        skipWhitespace();
        if (m_pos >= m_text.size())
            return false;
        const QChar c = m_text[m_pos];
        return c == u'(' || c == u'π' || c == u'√' || c == u'∛' || identifierLength() > 0;
    }

    double sum()
    {
        double value = product();
        while (true) {
            if (take(u"+"))
                value = checked(value + product());
            else if (take(u"-"))
                value = checked(value - product());
            else
                return value;
        }
    }

    // Works from left to right, with an unwritten multiplication ranking the same as "/". So 1/2π
    // is (1/2)·π, about 1.5708, not 1/(2π).
    double product()
    {
        double value = signedOperand();
        while (true) {
            if (take(u"*"))
                value = checked(value * signedOperand());
            else if (startsImplicitFactor())
                value = checked(value * signedOperand());
            else if (take(u"/"))
                value = divide(value, signedOperand());
            else
                return value;
        }
    }

    static double checked(double x) { return finite(x); }

    static double divide(double a, double b)
    {
        if (b == 0)
            raise(CalculatorError::divisionByZero);
        return finite(a / b);
    }

    // Signs rank below the power operator, so -2^2 is -(2^2) = -4. Being recursive, it also
    // accepts a run of signs: --2 is 2.
    double signedOperand()
    {
        if (take(u"+"))
            return signedOperand();
        if (take(u"-"))
            return -signedOperand();
        return powerExpression();
    }

    double powerExpression()
    {
        const double base = postfix();
        if (take(u"^")) {
            // Reading the exponent through signedOperand() permits 2^-1 and groups powers from the
            // right: 2^3^2 is 2^9 = 512.
            const double exponent = signedOperand();
            return power(base, exponent);
        }
        return base;
    }

    // Applies trailing operators in the order they are written, before any "^": 3!! is (3!)! =
    // 720. A percent sign simply divides its operand by 100, so 200+10% is 200.1.
    double postfix()
    {
        double value = primary();
        while (true) {
            if (take(u"!")) {
                value = factorial(value);
            } else if (take(u"%")) {
                value = value / 100;
            } else if (take(u"²")) {
                value = finite(value * value);
            } else if (take(u"³")) {
                value = finite(value * value * value);
            } else if (take(u"⁻¹")) {
                if (value == 0)
                    raise(CalculatorError::divisionByZero);
                value = finite(1 / value);
            } else {
                return value;
            }
        }
    }

    double primary()
    {
        if (take(u"(")) {
            const double value = sum();
            expect(u")");
            return value;
        }
        if (take(u"π"))
            return pi;
        // A root sign takes just the next primary, which binds tighter than a postfix operator:
        // √9² is (√9)² = 9. A signed operand needs parentheses, since primary() accepts no sign.
        if (take(u"√"))
            return root(primary(), 2);
        if (take(u"∛"))
            return root(primary(), 3);
        skipWhitespace();
        if (const qsizetype length = numberLength()) {
            const QStringView literal = QStringView(m_text).mid(m_pos, length);
            m_pos += length;
            // "2E" is an unfinished exponent, not 2·e.
            if (m_pos < m_text.size() && m_text[m_pos] == u'E')
                raise(CalculatorError::syntax);
            const auto value = parseDecimal(literal);
            if (!value)
                raise(CalculatorError::syntax);
            return finite(*value);
        }
        // A name swallows the digits after it, which log10 and atan2 need. It also means "pi2" is
        // one unknown name and not a product. Case is ignored.
        if (const qsizetype length = identifierLength()) {
            const QString name = m_text.mid(m_pos, length).toLower();
            m_pos += length;
            if (name == u"pi")
                return pi;
            if (name == u"e")
                return eulerE;
            if (name == u"ans") {
                if (!m_answer)
                    raise(CalculatorError::missingAnswer);
                return *m_answer;
            }
            return call(name);
        }
        raise(CalculatorError::syntax);
    }

    // Evaluates the arguments before the name is looked up, so an unknown name around 1/0 reports
    // the division by zero. One argument selects unary() and two select binary(), so a known
    // function with the wrong number of arguments is a syntax error.
    double call(const QString& name)
    {
        expect(u"(");
        if (name == u"rand") {
            expect(u")");
            if (!m_random)
                raise(CalculatorError::syntax);
            return finite(m_random());
        }
        if (name == u"deg" || name == u"rad") {
            // The mode changes while the text inside the parentheses is evaluated, so it governs
            // the functions in there and not the one outside: in sin(rad(x)) the sine still uses
            // the outer mode. The saved value is put back so that nested uses undo in order.
            const CalculatorAngle saved = m_angle;
            m_angle = name == u"deg" ? CalculatorAngle::degrees : CalculatorAngle::radians;
            const double value = sum();
            expect(u")");
            m_angle = saved;
            return value;
        }
        const double first = sum();
        if (take(u",")) {
            const double second = sum();
            expect(u")");
            return finite(binary(name, first, second));
        }
        expect(u")");
        return finite(unary(name, first));
    }

    // Takes off full turns first and converts degrees afterwards, because fmod is exact while a
    // large converted angle would already be rounded: 450 becomes 90, then half of pi. The sign of
    // x survives, which is why the callers compare absolute values.
    double reducedAngle(double x) const
    {
        if (m_angle == CalculatorAngle::radians)
            return std::fmod(x, twoPi);
        return std::fmod(x, 360.0) * radiansPerDegree;
    }

    double fromRadians(double x) const
    {
        return m_angle == CalculatorAngle::degrees ? x * degreesPerRadian : x;
    }

    double unary(const QString& name, double x) const
    {
        if (name == u"sin") {
            const double a = reducedAngle(x);
            // pi as a double is slightly off the true value, so std::sin would return about
            // 1.2e-16 here instead of 0. The cosine and tangent branches treat their own zeros the
            // same way.
            if (a != 0 && std::fabs(a) == pi)
                return 0;
            return std::sin(a);
        }
        if (name == u"cos") {
            const double a = reducedAngle(x);
            if (std::fabs(a) == halfPi || std::fabs(a) == threeHalfPi)
                return 0;
            return std::cos(a);
        }
        if (name == u"tan") {
            const double a = reducedAngle(x);
            // At a quarter or three quarters of a turn the tangent has no value, yet std::tan
            // would return a huge finite number that finite() lets through.
            if (std::fabs(a) == halfPi || std::fabs(a) == threeHalfPi)
                raise(CalculatorError::domain);
            if (std::fabs(a) == pi)
                return 0;
            return std::tan(a);
        }
        // An argument outside -1 to 1 yields NaN, which finite() turns into a domain error; this
        // holds for the arc cosine too.
        if (name == u"asin" || name == u"arcsin")
            return fromRadians(finite(std::asin(x)));
        if (name == u"acos" || name == u"arccos")
            return fromRadians(finite(std::acos(x)));
        if (name == u"atan" || name == u"arctan")
            return fromRadians(std::atan(x));
        if (name == u"sinh")
            return hyperbolicSine(x);
        if (name == u"cosh")
            return hyperbolicCosine(x);
        if (name == u"tanh")
            return hyperbolicTangent(x);
        if (name == u"asinh")
            return inverseHyperbolicSine(x);
        if (name == u"acosh")
            return inverseHyperbolicCosine(x);
        if (name == u"atanh")
            return inverseHyperbolicTangent(x);
        if (name == u"ln" || name == u"log" || name == u"log10" || name == u"log2") {
            if (x <= 0)
                raise(CalculatorError::domain);
            // Dividing ln(x) by a rounded constant misses exact powers (log(1000) would be
            // 2.9999999999999996); the library's own logarithms are exact for them.
            if (name == u"ln")
                return std::log(x);
            return name == u"log2" ? std::log2(x) : std::log10(x);
        }
        if (name == u"exp")
            return std::exp(x);
        if (name == u"sqrt")
            return root(x, 2);
        if (name == u"cbrt")
            return root(x, 3);
        if (name == u"abs")
            return std::fabs(x);
        if (name == u"neg")
            return -x;
        if (name == u"floor")
            return std::floor(x);
        if (name == u"ceil")
            return std::ceil(x);
        if (name == u"round")
            return std::round(x);
        if (name == u"trunc")
            return std::trunc(x);
        raise(CalculatorError::syntax);
    }

    double binary(const QString& name, double a, double b) const
    {
        if (name == u"atan2") {
            if (a == 0 && b == 0)
                raise(CalculatorError::domain);
            return fromRadians(std::atan2(a, b));
        }
        if (name == u"log") {
            // Base 1 must be refused here, because its logarithm is 0 and would be the divisor
            // below.
            if (b == 1 || a <= 0 || b <= 0)
                raise(CalculatorError::domain);
            // The exact logarithms for the common bases, as for log and log2 above.
            if (b == 10)
                return std::log10(a);
            if (b == 2)
                return std::log2(a);
            return std::log(a) / std::log(b);
        }
        if (name == u"root")
            return root(a, b);
        if (name == u"mod") {
            if (b == 0)
                raise(CalculatorError::divisionByZero);
            double r = std::fmod(a, b);
            // fmod takes the sign of a, so a negative remainder is moved up by |b|: mod(-7, 3)
            // goes from -1 to 2. The result is never negative, whatever the sign of b.
            if (r < 0)
                r += std::fabs(b);
            return r == 0 ? 0.0 : r;
        }
        if (name == u"npr")
            return arrangements(false, a, b);
        if (name == u"ncr")
            return arrangements(true, a, b);
        if (name == u"gcd") {
            const std::uint64_t x = integer(std::fabs(a));
            const std::uint64_t y = integer(std::fabs(b));
            return double(std::gcd(x, y));
        }
        if (name == u"lcm") {
            const std::uint64_t x = integer(std::fabs(a));
            const std::uint64_t y = integer(std::fabs(b));
            if (x == 0 || y == 0)
                return 0;
            // Divides before multiplying and multiplies as doubles, since the product of two large
            // integers could wrap around in 64 bits. For 12 and 18 this is 12 / 6 * 18 = 36.
            return double(x / std::gcd(x, y)) * double(y);
        }
        raise(CalculatorError::syntax);
    }

    QString m_text;
    // Index of the next unread character; it moves forward and never back, so a method must be
    // sure of its choice before it consumes anything.
    qsizetype m_pos = 0;
    CalculatorAngle m_angle;
    std::optional<double> m_answer;
    // A reference, so the function must outlive the parser; evaluateCalculator keeps the parser
    // within its own call. It may hold no function, in which case rand() is a syntax error.
    const std::function<double()>& m_random;
};

} // namespace

QString calculatorAngleName(CalculatorAngle angle)
{
    return angle == CalculatorAngle::radians ? QStringLiteral("radians") : QStringLiteral("degrees");
}

// Reverses calculatorAngleName. The match is exact, including case, and other text gives none.
std::optional<CalculatorAngle> calculatorAngleFromName(QStringView name)
{
    if (name == u"degrees")
        return CalculatorAngle::degrees;
    if (name == u"radians")
        return CalculatorAngle::radians;
    return std::nullopt;
}

QString calculatorErrorName(CalculatorError error)
{
    switch (error) {
    case CalculatorError::syntax:
        return QStringLiteral("syntax");
    case CalculatorError::domain:
        return QStringLiteral("domain");
    case CalculatorError::overflow:
        return QStringLiteral("overflow");
    case CalculatorError::divisionByZero:
        return QStringLiteral("divisionByZero");
    case CalculatorError::missingAnswer:
        return QStringLiteral("missingAnswer");
    }
    // Reached just for a value outside the enumeration, since each enumerator returns in the
    // switch.
    return {};
}

// Returns either an error or a value, with the other left empty; a Failure does not escape. The
// length is checked before anything else because it is what bounds the parser's recursion.
CalculatorResult evaluateCalculator(QStringView expression, CalculatorAngle angle,
                                    std::optional<double> answer, const std::function<double()>& random)
{
    if (expression.size() > maxLength)
        return {CalculatorError::syntax, std::nullopt};
    QString text = expression.toString();
    // The keypad inserts the typographic signs.
    text.replace(u'×', u'*');
    text.replace(u'÷', u'/');
    text.replace(QChar(0x2212), u'-');
    try {
        CalculatorParser parser(std::move(text), angle, answer, random);
        return {std::nullopt, parser.evaluate()};
    } catch (const Failure& failure) {
        return {failure.error, std::nullopt};
    }
}

QString formatCalculatorNumber(double value)
{
    // Also catches negative zero, which compares equal to 0 and so loses its sign.
    if (value == 0)
        return QStringLiteral("0");
    if (std::fabs(value) <= largestWhole && value == std::trunc(value))
        return QString::number(static_cast<qint64>(value));
    const QString text = precisionText(value, 15);
    const qsizetype e = text.indexOf(u'e');
    QString mantissa = e < 0 ? text : text.left(e);
    // Zeros are cut only behind a decimal point, as cutting those of a whole mantissa would change
    // its value. The exponent is set aside first: 1.50000000000000e+20 becomes 1.5e+20.
    if (mantissa.contains(u'.')) {
        while (mantissa.endsWith(u'0'))
            mantissa.chop(1);
        if (mantissa.endsWith(u'.'))
            mantissa.chop(1);
    }
    return e < 0 ? mantissa : mantissa + text.mid(e);
}

} // namespace velk
