/*
 * Turns zodiac signs and readings into localized lines and JSON without touching a widget. The
 * functions keep no state: what they return follows from their arguments, with the locale passed
 * in by the caller. A sign list from zodiacSigns can feed the line for one sign or for several,
 * while a reading goes to the full text or to the JSON, which share the pairing of themes and
 * texts by index.
 */
#include "features/wisdom/presentation/zodiac_texts.h"
#include "features/wisdom/presentation/zodiac_content_parts.h"

#include "core/localization/date_patterns.h"
#include "features/wisdom/domain/solar_zodiac.h"
#include "features/wisdom/domain/wisdom_content.h"
#include "features/wisdom/domain/wisdom_theme.h"

#include <QStringList>

namespace velk {

namespace zodiac_texts_style {
// Added to the first day of a week to reach its last, so the range covers seven days.
constexpr int weekDays = 6;
} // namespace zodiac_texts_style

QString zodiacInstantLine(const Instant& instant)
{
    // Cuts the ISO form after the minutes, dropping seconds and the zone mark; the UTC label is
    // added by hand below.
    QString when = instant.toUtc().toIsoString().left(16);
    when.replace(QLatin1Char('T'), QLatin1Char(' '));
    return when + QStringLiteral(" UTC · λ ≈ ") + QString::number(SolarZodiac::longitude(instant), 'f', 2) +
           QStringLiteral("°");
}

QList<ZodiacSign> zodiacSigns(const std::optional<QDate>& birthDate,
                              const std::optional<Instant>& birthInstant)
{
    // A missing date wins over a present instant and gives an empty list.
    if (!birthDate)
        return {};
    if (birthInstant)
        return SolarZodiac::forInstant(*birthInstant);
    return SolarZodiac::forDate(*birthDate);
}

QString zodiacSunSignLine(ZodiacSign sign, QStringView locale)
{
    // The enum value is the index of the 30° section, so the last sign, 11, spans 330 to 360.
    const int start = int(sign) * 30;
    return zodiacPick(locale, "Sun sign · ", "太阳星座 · ") +
           wisdomLocaleText(locale, zodiacSignTitle(sign)) + QStringLiteral(" · ") + QString::number(start) +
           QStringLiteral("°–") + QString::number(start + 30) + QStringLiteral("°");
}

QString zodiacPossibleSignsLine(const QList<ZodiacSign>& signs, bool instantKnown, QStringView locale)
{
    QStringList titles;
    // Keeps the order of the list. An empty list is not caught here and would leave the label
    // followed directly by the advice.
    for (const ZodiacSign sign : signs)
        titles.append(wisdomLocaleText(locale, zodiacSignTitle(sign)));
    const QString joined = titles.join(QStringLiteral(" / "));
    if (instantKnown)
        return zodiacPick(locale, "Possible signs · ", "候选星座 · ") + joined +
               zodiacPick(locale, ". The Sun was too close to a boundary for this model to decide.",
                          "。太阳太接近分界，超出此模型的判别精度。");
    return zodiacPick(locale, "Possible signs · ", "候选星座 · ") + joined +
           zodiacPick(locale, ". Add your birth time and UTC offset to check.",
                      "。可补充出生时刻和 UTC 偏移核对。");
}

QString zodiacActionTitle(ZodiacPeriod period, QStringView locale)
{
    return period == ZodiacPeriod::daily ? zodiacPick(locale, "Try today", "今日行动")
                                         : zodiacPick(locale, "Try this week", "本周行动");
}

QString zodiacResultText(const ZodiacReading& reading, QStringView locale)
{
    QString first = wisdomLocaleText(locale, zodiacSignTitle(reading.sign())) + QStringLiteral(" · ") +
                    calendarKey(reading.date());
    // Only weekly readings get an end date, six days after the stored one.
    if (reading.period() == ZodiacPeriod::weekly)
        first += QStringLiteral(" – ") + calendarKey(reading.date().addDays(zodiac_texts_style::weekDays));
    QStringList lines{first, wisdomLocaleText(locale, zodiacSignPrompt(reading.sign())),
                      zodiacActionTitle(reading.period(), locale) + QStringLiteral(" · ") +
                          wisdomLocaleText(locale, reading.action())};
    // Needs at least as many texts as themes, in the same order.
    for (size_t i = 0; i < allWisdomThemes.size(); ++i)
        lines.append(wisdomLocaleText(locale, wisdomThemeTitle(allWisdomThemes.at(i))) +
                     QStringLiteral(" · ") + wisdomLocaleText(locale, reading.texts().at(i)));
    lines.append(reading.key());
    return lines.join(QLatin1Char('\n'));
}

JsonValue zodiacLocalResult(const ZodiacReading& reading, QStringView locale)
{
    // Filled in theme order, with names that do not depend on the locale as keys.
    JsonValue themes = JsonValue::object();
    for (size_t i = 0; i < allWisdomThemes.size(); ++i)
        themes.insert(wisdomThemeName(allWisdomThemes.at(i)),
                      wisdomLocaleText(locale, reading.texts().at(i)));
    return JsonValue::object({{QStringLiteral("sign"), zodiacSignName(reading.sign())},
                              {QStringLiteral("period"), zodiacPeriodName(reading.period())},
                              {QStringLiteral("date"), calendarKey(reading.date())},
                              {QStringLiteral("source"), reading.edition()},
                              {QStringLiteral("themes"), themes},
                              {QStringLiteral("action"), wisdomLocaleText(locale, reading.action())}});
}

} // namespace velk
