#pragma once

#include <QChar>
#include <QString>

#include <optional>

namespace velk {

// One locale's number symbols, as far as the fuel tool needs them.
struct NumberSymbols {
    QString locale;
    QChar decimal;
    QChar group;
    // The locale's own zero; its nine successors are the other digits.
    QChar zero;
    // Groups of 3 then 2 (12,34,567) instead of 3 throughout.
    bool indianGrouping = false;
};

// Reads and writes the fuel tool's numbers in the UI language's notation: typed numbers with the
// locale's separators, grouping and digits (ASCII digits always read too), and the texts written
// back into the fields and shown as results, in ASCII digits with the locale's grouping. The symbols come
// from a small table of our own for the UI locales; any other tag reads as English.
class FuelNumbers {
public:
    // A UI locale name as the catalog gives it ("en", "de", "zh_Hant"); "arz" reads as "ar_EG".
    explicit FuelNumbers(const QString& localeTag = QStringLiteral("en"));

    // The locale whose symbols are used; two FuelNumbers with the same locale are equivalent.
    const QString& locale() const { return m_symbols.locale; }
    const NumberSymbols& symbols() const { return m_symbols; }

    // The number typed, or none. Values beyond the double range read as infinity.
    std::optional<double> parse(const QString& text) const;
    // A value written back into a field: 14 significant digits, shortest form, no grouping.
    QString inputValue(double value) const;
    // A fuel volume: up to 5 decimals without trailing zeros.
    QString volume(double value) const;
    // A cost with the currency's usual decimals (2 when not listed or none).
    QString cost(const std::optional<QString>& currency, double value) const;

    // Decimals a cost in the currency is shown with.
    static int costDecimals(const std::optional<QString>& currency);

    bool operator==(const FuelNumbers& other) const { return locale() == other.locale(); }

private:
    // Plain ASCII "-1234.5" written with the locale's signs and grouping.
    QString localize(const QString& plain, bool grouped) const;
    QChar shownDecimal() const;
    QChar shownGroup() const;

    NumberSymbols m_symbols;
};

} // namespace velk
