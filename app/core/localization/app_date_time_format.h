#pragma once

#include "l10n/app_localizations.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace velk {

// Day-relative wording of moments in the UI language: the clock time today, the catalog's words for
// yesterday and the day before, a weekday within the past week, a date beyond that. The current
// moment and the local zone are fixed when the formatter is made, so one formatter counts days from
// one day even when it is used after midnight.
class AppDateTimeFormat {
public:
    AppDateTimeFormat(const AppLocalizations& l10n, const QDateTime& now, const QTimeZone& localZone);

    // A formatter for the catalog, the current moment and the system's time zone.
    static AppDateTimeFormat of(const AppLocalizations& l10n);

    // "14:05", "Yesterday 14:05", "Friday 14:05" or "Mar 7, 2024 14:05"; expanded: the date
    // (with the year when it differs or is more than a week back), the weekday and the clock.
    QString timestamp(const QDateTime& time, bool expanded = false) const;
    // The day label of a chat: clock, day word, weekday or date.
    QString conversation(const QDateTime& time) const;

    // Whether a chat message shows its time: not when it follows the one before on the same local
    // day within 300 seconds (an earlier time counts as within).
    static bool showsMessageTime(const QDateTime& time, const std::optional<QDateTime>& previous,
                                 const QTimeZone& localZone = QTimeZone::systemTimeZone());

    // The locale name the dates are formatted with ("en", "zh_TW", "ar_EG").
    const QString& dateLocale() const { return m_dateLocale; }

private:
    qint64 daysAgo(const QDateTime& local) const;
    QString clock(const QDateTime& local) const;
    QString weekday(const QDateTime& local) const;
    QString date(const QDateTime& local, bool withYear) const;

    AppLocalizations m_l10n;
    QDateTime m_now; // in the local zone
    QTimeZone m_zone;
    QString m_dateLocale;
    QLocale m_locale;
    bool m_chinese;
};

} // namespace velk
