/*
 * Turns clock values into display text: cities, countries and times of day by lookup in the
 * localised texts, coordinates and dates by formatting. The lookups depend only on their
 * arguments, while ClockTextContext::current gathers the language and platform settings that
 * clockFullDate then reads from the context it is handed.
 */
#include "features/toolbox/presentation/world_clock/world_clock_labels.h"

#include "core/design/platform_appearance.h"
#include "core/localization/date_patterns.h"
#include "core/localization/localization.h"
#include "core/number/fixed_decimal_text.h"

#include <cmath>

namespace velk {

QString cityLabel(const AppLocalizations& texts, WorldClockCity city)
{
    using C = WorldClockCity;
    switch (city) {
    case C::newYork:
        return texts.clockNewYork();
    case C::sanFrancisco:
        return texts.clockSanFrancisco();
    case C::london:
        return texts.clockLondon();
    case C::berlin:
        return texts.clockBerlin();
    case C::paris:
        return texts.clockParis();
    case C::dubai:
        return texts.clockDubai();
    case C::delhi:
        return texts.clockDelhi();
    case C::beijing:
        return texts.clockBeijing();
    case C::tokyo:
        return texts.clockTokyo();
    case C::seoul:
        return texts.clockSeoul();
    case C::saoPaulo:
        return texts.clockSaoPaulo();
    }
    // Reached only by a value outside the enumerators above. With no default case, the compiler
    // can warn when a new city has no label.
    return {};
}

// Matches exactly, as FlagPainter::knows does, and for the same ten codes: "us" gets no name, just
// like a missing code.
std::optional<QString> countryLabel(const AppLocalizations& texts, const std::optional<QString>& code)
{
    if (!code)
        return std::nullopt;
    if (*code == u"US")
        return texts.clockCountryUs();
    if (*code == u"GB")
        return texts.clockCountryGb();
    if (*code == u"DE")
        return texts.clockCountryDe();
    if (*code == u"FR")
        return texts.clockCountryFr();
    if (*code == u"AE")
        return texts.clockCountryAe();
    if (*code == u"IN")
        return texts.clockCountryIn();
    if (*code == u"CN")
        return texts.clockCountryCn();
    if (*code == u"JP")
        return texts.clockCountryJp();
    if (*code == u"KR")
        return texts.clockCountryKr();
    if (*code == u"BR")
        return texts.clockCountryBr();
    return std::nullopt;
}

QString lightLabel(const AppLocalizations& texts, ClockLight light)
{
    switch (light) {
    case ClockLight::lateNight:
        return texts.clockLateNight();
    case ClockLight::dawn:
        return texts.clockDawn();
    case ClockLight::morning:
        return texts.clockMorning();
    case ClockLight::noon:
        return texts.clockNoon();
    case ClockLight::afternoon:
        return texts.clockAfternoon();
    case ClockLight::dusk:
        return texts.clockDusk();
    case ClockLight::earlyNight:
        return texts.clockEarlyNight();
    }
    return {};
}

// The digits come from the absolute value, so the sign shows only in the letter: -46.63 with E and
// W gives "46.63°W".
QString formatCoordinate(QChar positive, QChar negative, double value)
{
    // -0.0 compares equal to zero, so it takes the positive letter as the rule asks.
    return fixedDecimalText(std::fabs(value), 2) + QChar(0x00B0) + (value >= 0 ? positive : negative);
}

// Takes a snapshot. A context kept across a change of language or of the 12/24-hour setting still
// holds the old values, so a new one is needed then.
ClockTextContext ClockTextContext::current()
{
    ClockTextContext context;
    // Set first, because the QLocale on the next line is built from it.
    context.dateLocale = dateLocaleFor(l10n().localeTag());
    context.locale = QLocale(context.dateLocale);
    context.use24Hour = PlatformAppearance::instance().use24HourFormat();
    context.languageCode = Localization::instance().locale().language();
    return context;
}

QString clockFullDate(const QDate& date, const ClockTextContext& context)
{
    // A full date names no time of day, so the time argument is a null QTime.
    return formatDatePattern(datePatternsFor(context.dateLocale).fullDate, date, QTime(), context.locale);
}

} // namespace velk
