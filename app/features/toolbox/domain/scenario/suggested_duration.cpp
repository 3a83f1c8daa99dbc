#include "features/toolbox/domain/scenario/suggested_duration.h"

#include <QRegularExpression>

namespace velk {

std::chrono::microseconds suggestedDuration(QStringView note, std::chrono::microseconds fallback)
{
    // Without the Unicode property option \d and \b stay ASCII, so full-width digits never count
    // and a Chinese character right after "min" still ends the word; the gap may be any space
    // separator, the ideographic space included.
    static const QRegularExpression pattern(
        QStringLiteral(u"(\\d{1,4})[\\s\\p{Zs}]*(分钟|分鐘|秒|minutes?\\b|mins?\\b|seconds?\\b|secs?\\b)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(note);
    if (!match.hasMatch())
        return fallback;
    const int amount = match.capturedView(1).toInt();
    const QStringView unit = match.capturedView(2);
    const bool seconds =
        unit.startsWith(u'秒') || unit.startsWith(QStringLiteral("sec"), Qt::CaseInsensitive);
    const std::chrono::microseconds duration = seconds
                                                   ? std::chrono::microseconds(std::chrono::seconds(amount))
                                                   : std::chrono::microseconds(std::chrono::minutes(amount));
    if (duration <= std::chrono::microseconds::zero() || duration > std::chrono::hours(24))
        return fallback;
    return duration;
}

} // namespace velk
