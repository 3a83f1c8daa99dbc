/*
 * Turns typed text into doubles, and doubles into field and result texts, following one row of a
 * small symbol table. The constructor picks that row from the locale tag, and the other instance
 * methods read it without changing it. Parsing first brings digits, minus signs and blanks to one
 * form, then tries the locale's strict notation and after it a looser one. Writing goes the other
 * way: a helper makes plain ASCII text, and localize() or a single replacement puts in the
 * locale's signs. The number of cost decimals depends on the currency alone, so it needs no
 * instance.
 */
#include "features/toolbox/domain/calculation/fuel_numbers.h"

#include "core/number/fixed_decimal_text.h"
#include "core/number/number_text.h"
#include "features/toolbox/domain/tool_operations.h"

#include <QList>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace velk {

namespace {

// Rows are found by exact, case-sensitive comparison of the first column, so a new row needs the
// underscore form of its tag, as in "zh_Hant".
const QList<NumberSymbols>& fuelNumberTable()
{
    // Decimal separator, grouping separator, zero digit and grouping of the UI locales, after the
    // common locale data; Egyptian Arabic and Bengali write their own digits.
    static const QList<NumberSymbols> table{
        {QStringLiteral("ar"), u'.', u',', u'0', false},
        {QStringLiteral("ar_EG"), QChar(0x066B), QChar(0x066C), QChar(0x0660), false},
        {QStringLiteral("bn"), u'.', u',', QChar(0x09E6), true},
        {QStringLiteral("de"), u',', u'.', u'0', false},
        {QStringLiteral("en"), u'.', u',', u'0', false},
        {QStringLiteral("es"), u',', u'.', u'0', false},
        {QStringLiteral("fr"), u',', QChar(0x202F), u'0', false},
        {QStringLiteral("hi"), u'.', u',', u'0', true},
        {QStringLiteral("id"), u',', u'.', u'0', false},
        {QStringLiteral("ja"), u'.', u',', u'0', false},
        {QStringLiteral("pcm"), u'.', u',', u'0', false},
        {QStringLiteral("pt"), u',', u'.', u'0', false},
        {QStringLiteral("ru"), u',', QChar(0x00A0), u'0', false},
        {QStringLiteral("ur"), u'.', u',', u'0', false},
        {QStringLiteral("zh"), u'.', u',', u'0', false},
        {QStringLiteral("zh_Hant"), u'.', u',', u'0', false},
    };
    return table;
}

std::optional<NumberSymbols> fuelSymbolsFor(const QString& locale)
{
    for (const NumberSymbols& symbols : fuelNumberTable()) {
        if (symbols.locale == locale)
            return symbols;
    }
    return std::nullopt;
}

// Tells the locales that group with a blank (fr and ru in the table) from those that group with a
// visible sign.
bool isFuelBlankSeparator(QChar c)
{
    return c.isSpace() || c == QChar(0x00A0) || c == QChar(0x202F) || c == QChar(0x2009);
}

// Pieces of the strict pattern; every character of the group or decimal sign is escaped.
QString fuelGroupedDigits(const QString& g, bool indian)
{
    // "12,34,567" matches as 12, then one pair 34, then the closing three digits 567; the last
    // group has three digits in this form too.
    if (indian)
        return QStringLiteral("[0-9]{1,2}(?:%1[0-9]{2})*%1[0-9]{3}").arg(g);
    // At least one group is required, because digits without grouping are covered by the other
    // branch of the strict pattern.
    return QStringLiteral("[0-9]{1,3}(?:%1[0-9]{3})+").arg(g);
}

} // namespace

FuelNumbers::FuelNumbers(const QString& localeTag)
{
    QString tag = localeTag;
    // Table keys use underscores, so "pt-BR" becomes "pt_BR"; having no row of its own, it then
    // falls back to its language part "pt".
    tag.replace(QLatin1Char('-'), QLatin1Char('_'));
    if (tag == QLatin1String("arz"))
        tag = QStringLiteral("ar_EG");
    const QString language = tag.section(QLatin1Char('_'), 0, 0);
    std::optional<NumberSymbols> symbols = fuelSymbolsFor(tag);
    if (!symbols)
        symbols = fuelSymbolsFor(language);
    // The fallback is dereferenced unchecked, so the table must keep its "en" row. The stored
    // locale is the row's key, not the tag passed in, which makes "pt-BR" and "pt" compare equal.
    m_symbols = symbols ? *symbols : *fuelSymbolsFor(QStringLiteral("en"));
}

int FuelNumbers::costDecimals(const std::optional<QString>& currency)
{
    // Codes are compared exactly as written here, in capitals. JPY gives 0 decimals, KWD 3, and a
    // code in neither list 2.
    static const QStringList none{
        QStringLiteral("AFN"), QStringLiteral("ALL"), QStringLiteral("BIF"), QStringLiteral("CLP"),
        QStringLiteral("COP"), QStringLiteral("DJF"), QStringLiteral("GNF"), QStringLiteral("HUF"),
        QStringLiteral("IDR"), QStringLiteral("IQD"), QStringLiteral("IRR"), QStringLiteral("ISK"),
        QStringLiteral("JPY"), QStringLiteral("KMF"), QStringLiteral("KPW"), QStringLiteral("KRW"),
        QStringLiteral("LAK"), QStringLiteral("LBP"), QStringLiteral("MGA"), QStringLiteral("MMK"),
        QStringLiteral("PYG"), QStringLiteral("RWF"), QStringLiteral("SOS"), QStringLiteral("SYP"),
        QStringLiteral("UGX"), QStringLiteral("VND"), QStringLiteral("VUV"), QStringLiteral("XAF"),
        QStringLiteral("XOF"), QStringLiteral("XPF"), QStringLiteral("YER")};
    static const QStringList three{QStringLiteral("BHD"), QStringLiteral("JOD"), QStringLiteral("KWD"),
                                   QStringLiteral("LYD"), QStringLiteral("OMR"), QStringLiteral("TND")};
    if (!currency)
        return 2;
    if (none.contains(*currency))
        return 0;
    if (three.contains(*currency))
        return 3;
    return 2;
}

std::optional<double> FuelNumbers::parse(const QString& input) const
{
    QString text = input.trimmed();
    // The typographic minus U+2212 becomes the ASCII hyphen, the one minus sign both patterns
    // below accept.
    text.replace(QChar(0x2212), QLatin1Char('-'));
    const QChar zero = m_symbols.zero;
    // Native digits are mapped by their distance from the locale's zero: Bengali U+09E9 minus
    // U+09E6 is 3 and becomes '3'. Other characters fall outside 0 to 9 and stay, so ASCII digits
    // pass through unchanged.
    if (zero != QLatin1Char('0')) {
        for (QChar& c : text) {
            const int offset = c.unicode() - zero.unicode();
            if (offset >= 0 && offset < 10)
                c = QChar(u'0' + offset);
        }
    }
    const QChar group = m_symbols.group;
    if (!isFuelBlankSeparator(group)) {
        if (group == QLatin1Char('\'') || group == QChar(0x2019)) {
            text.replace(QLatin1Char('\''), group);
            text.replace(QChar(0x2019), group);
        }
    } else {
        // The strict pattern knows one group sign, so whichever of these blanks was typed is
        // turned into it. In French, "1 234,5" with an ordinary space gets U+202F here and then
        // matches.
        for (QChar& c : text) {
            if (c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x202F) || c == QChar(0x2009))
                c = group;
        }
    }

    const QString g = QRegularExpression::escape(QString(group));
    const QString d = QRegularExpression::escape(QString(m_symbols.decimal));
    // Every part is optional, so ",5" and "5," both fit where the comma is the decimal sign. Empty
    // text or a lone sign fits as well, which leaves the decision on those to parseDecimal().
    const QString strict = QStringLiteral("[+-]?(?:[0-9]+|%1)?(?:%2[0-9]*)?(?:[eE][+-]?[0-9]+)?")
                               .arg(fuelGroupedDigits(g, m_symbols.indianGrouping), d);
    const QRegularExpression strictPattern(QRegularExpression::anchoredPattern(strict));
    // The locale's own reading has to come first: in German "1.234" is a grouped 1234, while the
    // looser pattern below would take it as 1.234.
    if (strictPattern.match(text).hasMatch()) {
        QString plain = text;
        // Group signs must go before the decimal sign is replaced. In German "1.234,5" becomes
        // "1234,5" and then "1234.5"; in the reverse order the new point would be removed along
        // with the group sign.
        plain.remove(group);
        plain.replace(m_symbols.decimal, QLatin1Char('.'));
        if (const std::optional<double> value = parseDecimal(plain))
            return value;
    }
    // Catches a point or comma used as the decimal sign against the locale's habit, with no
    // grouping and at least one digit before the exponent. In English "1,5" is no valid group, so
    // it arrives here and reads as 1.5, whereas "1,234" was already taken as 1234.
    static const QRegularExpression lenient(QRegularExpression::anchoredPattern(
        QStringLiteral("[+-]?(?:[0-9]+[.,]?[0-9]*|[.,][0-9]+)(?:[eE][+-]?[0-9]+)?")));
    if (lenient.match(text).hasMatch()) {
        QString plain = text;
        plain.replace(QLatin1Char(','), QLatin1Char('.'));
        return parseDecimal(plain);
    }
    return std::nullopt;
}

QString FuelNumbers::inputValue(double value) const
{
    // Fourteen significant digits first, so a converted value does not drag binary noise along.
    const std::optional<double> rounded = parseDecimal(precisionText(value, 14));
    // If the rounded text does not parse, the unrounded value is written instead. Leaving out
    // group signs means replacing the point is all the localizing needed: 7.5 shows as "7,5" in
    // German.
    QString text = shortestNumberText(rounded.value_or(value));
    text.replace(QLatin1Char('.'), shownDecimal());
    return text;
}

QString FuelNumbers::volume(double value) const
{
    // Five decimals would show a tiny volume such as 0.000004 as zero, so it goes to the general
    // formatter, as do huge values and infinity. An exact 0 stays on the normal path.
    if (value >= 1e15 || (value > 0 && value < 1e-5))
        return formatToolNumber(value);
    return localize(fractionPatternText(value, 5), true);
}

QString FuelNumbers::cost(const std::optional<QString>& currency, double value) const
{
    // From this size on the general formatter's text is returned as it is, without the currency's
    // decimals or the locale's signs.
    if (value >= 1e15)
        return formatToolNumber(value);
    return localize(fixedDecimalText(value, costDecimals(currency)), true);
}

// Shown numbers keep ASCII digits in every language; beside them a locale with digits of its own
// writes the signs of its Latin-digit form.
QChar FuelNumbers::shownDecimal() const
{
    return m_symbols.zero == QLatin1Char('0') ? m_symbols.decimal : QLatin1Char('.');
}

QChar FuelNumbers::shownGroup() const
{
    return m_symbols.zero == QLatin1Char('0') ? m_symbols.group : QLatin1Char(',');
}

QString FuelNumbers::localize(const QString& plain, bool grouped) const
{
    if (!std::all_of(plain.begin(), plain.end(),
                     [](QChar c) { return c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-'); }))
        return plain; // "NaN", exponent forms: left as written
    // The sign is taken off before grouping, because it would count as a character: "-123456"
    // would otherwise come out as "-,123,456".
    const bool negative = plain.startsWith(QLatin1Char('-'));
    const QString body = negative ? plain.mid(1) : plain;
    const qsizetype point = body.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? body : body.left(point);
    const QString fraction = point < 0 ? QString() : body.mid(point + 1);
    if (grouped) {
        QString out;
        qsizetype taken = 0;
        int size = 3;
        // Cuts groups from the right and puts each in front of the result. With Indian grouping
        // "1234567" gives "567", then the size drops to 2 for "34" and "12", so the result is
        // "12,34,567". The clamp to 0 lets the leftmost group be shorter.
        for (qsizetype i = whole.size(); i > 0;) {
            const qsizetype start = qMax<qsizetype>(0, i - size);
            const QString part = whole.mid(start, i - start);
            out = taken == 0 ? part : part + shownGroup() + out;
            ++taken;
            i = start;
            if (m_symbols.indianGrouping)
                size = 2;
        }
        whole = out;
    }
    QString text = (negative ? QStringLiteral("-") : QString()) + whole;
    if (!fraction.isEmpty())
        text += shownDecimal() + fraction;
    return text;
}

} // namespace velk
