#pragma once

#include "features/wisdom/domain/wisdom_text.h"

#include <QDate>
#include <QString>

#include <array>
#include <optional>

namespace velk {

// The twelve tropical signs; index × 30° starts each sign's section of ecliptic longitude.
enum class ZodiacSign {
    aries,
    taurus,
    gemini,
    cancer,
    leo,
    virgo,
    libra,
    scorpio,
    sagittarius,
    capricorn,
    aquarius,
    pisces
};

QString zodiacSignName(ZodiacSign sign);
BilingualText zodiacSignTitle(ZodiacSign sign);
BilingualText zodiacSignPrompt(ZodiacSign sign);
// The sign at an index 0 to 11.
ZodiacSign zodiacSignAt(int index);

enum class ZodiacPeriod { daily, weekly };

QString zodiacPeriodName(ZodiacPeriod period);

// An editorial reflection for a sign and a day (daily) or the Monday of a week (weekly): one
// action and one text per life theme, chosen by hash so every device gives the same reading.
class ZodiacReading {
public:
    static QString currentEdition() { return QStringLiteral("velk-zodiac-editorial-1"); }

    // The plain record.
    ZodiacReading(ZodiacSign sign, QDate date, ZodiacPeriod period, QString edition, BilingualText action,
                  std::array<BilingualText, 6> texts);

    // The fresh reading for a sign, the caller's local date and a period.
    static ZodiacReading editorial(ZodiacSign sign, QDate date, ZodiacPeriod period);

    ZodiacSign sign() const { return m_sign; }
    // The anchor: the day itself, or the Monday of its week.
    QDate date() const { return m_date; }
    ZodiacPeriod period() const { return m_period; }
    const QString& edition() const { return m_edition; }
    const BilingualText& action() const { return m_action; }
    // One per theme, in WisdomTheme order.
    const std::array<BilingualText, 6>& texts() const { return m_texts; }

    // "aries/daily/2025-03-30".
    QString dateKey() const;
    // The edition, "/", and the date key: what the reading is known by.
    QString key() const { return m_edition + QLatin1Char('/') + dateKey(); }
    // The same sign, period and anchor, whatever the edition.
    bool covers(const ZodiacReading& other) const { return dateKey() == other.dateKey(); }

    // {"dateKey":...,"edition":...,"texts":[[en,zh] × 7]}, the action pair first.
    QString encode() const;
    // The reading a stored text holds for this reading's sign, period and anchor, with the stored
    // edition and texts; none when the text is absent, not JSON, for another day or sign, of an
    // edition not of the form "velk-zodiac-editorial-<digits>", or with texts missing or empty.
    std::optional<ZodiacReading> cached(const std::optional<QString>& text) const;

    bool operator==(const ZodiacReading&) const = default;

private:
    ZodiacSign m_sign;
    QDate m_date;
    ZodiacPeriod m_period;
    QString m_edition;
    BilingualText m_action;
    std::array<BilingualText, 6> m_texts;
};

} // namespace velk
