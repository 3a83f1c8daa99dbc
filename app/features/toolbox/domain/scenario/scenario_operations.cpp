/*
 * Stateless checks and computations behind the scenario flows: typed numbers, trip distances,
 * check-in links and random groups. Input that breaks a rule gives none rather than a corrected
 * value, and scenarioDistanceKm() takes an optional so that a failed scenarioNumber() passes
 * straight through it.
 */
#include "features/toolbox/domain/scenario/scenario_operations.h"

#include "core/number/number_text.h"
#include "core/system/secure_random.h"

#include <QSet>
#include <QUrl>

#include <cmath>
#include <utility>

namespace velk {

std::optional<double> scenarioDistanceKm(std::optional<double> distance, LengthUnit unit, bool roundTrip)
{
    if (!distance || !std::isfinite(*distance) || *distance <= 0)
        return std::nullopt;
    // 1500 m gives 1500 * (1 / 1000) = 1.5 km, or 3 km as a round trip.
    double km = *distance * (lengthUnitMeters(unit) / lengthUnitMeters(LengthUnit::kilometer));
    if (roundTrip)
        km *= 2;
    // A tiny distance in metres can underflow to zero kilometres; that is no distance either.
    if (!std::isfinite(km) || km <= 0)
        return std::nullopt;
    return km;
}

std::optional<double> scenarioNumber(QStringView text)
{
    QString normalized = text.trimmed().toString();
    // "12,5" reads as 12.5, while "1,234.5" becomes "1.234.5", which is no plain decimal.
    normalized.replace(u',', u'.');
    return parseDecimal(normalized);
}

std::optional<QString> checkInAddress(QStringView text)
{
    // QChar::isSpace covers the Unicode space separators (U+3000 and the like), not just ASCII.
    const QString trimmed = text.trimmed().toString();
    if (trimmed.isEmpty() || trimmed.size() > checkInLinkMaxLength)
        return std::nullopt;
    for (const QChar c : trimmed) {
        if (c.isSpace())
            return std::nullopt;
    }
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return std::nullopt;
    // QUrl can call an address valid without a host, so the host is checked separately.
    if (url.authority().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    return trimmed;
}

bool scenarioNamesDistinct(const QStringList& names)
{
    QSet<QString> seen;
    seen.reserve(names.size());
    for (const QString& name : names) {
        if (seen.contains(name))
            return false;
        seen.insert(name);
    }
    return true;
}

std::optional<QList<QStringList>> balancedGroups(const QStringList& names, int groupCount,
                                                 SecureRandom& random)
{
    if (groupCount < scenarioMinGroups || groupCount > names.size())
        return std::nullopt;
    if (!scenarioNamesDistinct(names))
        return std::nullopt;
    QStringList shuffled = names;
    for (qsizetype i = shuffled.size() - 1; i > 0; --i) {
        // The bound is i + 1 so that item i may stay in place; with i alone no name could keep its
        // position and the shuffle would be biased.
        const auto j = static_cast<qsizetype>(random.bounded(static_cast<quint32>(i + 1)));
        if (j != i)
            shuffled.swapItemsAt(i, j);
    }
    QList<QStringList> groups(groupCount);
    // Dealing in turn keeps group sizes within one of each other: 7 names in 3 groups give 3, 2
    // and 2.
    for (qsizetype i = 0; i < shuffled.size(); ++i)
        groups[i % groupCount].append(shuffled.at(i));
    return groups;
}

} // namespace velk
