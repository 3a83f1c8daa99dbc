#pragma once

#include <QLocale>
#include <QString>

namespace velk {

// The usage formatters. Token counts follow the UI locale; durations and costs follow the number
// locale, which modelUsageNumberLocale derives from it.

// "arz" reads numbers as ar_EG; a tag the locale data does not know falls back to its language,
// then to English.
QLocale modelUsageNumberLocale(const QString& uiLocaleTag);

QString formatTokenCount(const QLocale& ui, qint64 count);
// The count followed by " Tokens".
QString formatTokenTotal(const QLocale& ui, qint64 count);
// Below a second in whole milliseconds ("45 ms"), otherwise seconds with one fraction digit ("2.5 s").
QString formatUsageDuration(const QLocale& ui, const QLocale& number, qint64 milliseconds);
// US dollars with 2 to 12 fraction digits; a positive amount below 1e-12 in scientific form ("5E-13 USD").
QString formatUsageCost(const QLocale& number, double amount);

} // namespace velk
