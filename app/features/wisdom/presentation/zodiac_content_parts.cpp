/*
 * Supplies the zodiac page's texts, cards and dates in the language of the catalog in force. The
 * locale tag is read on each call and nothing is cached, so text already placed in a widget keeps
 * its old language until it is asked for and set again.
 */
#include "features/wisdom/presentation/zodiac_content_parts.h"

#include "core/design/app_typography.h"
#include "core/localization/date_patterns.h"
#include "core/localization/localization.h"
#include "features/wisdom/domain/wisdom_text.h"
#include "features/wisdom/presentation/wisdom_card.h"

#include <QLabel>
#include <QLocale>

namespace velk {

QString zodiacPick(QStringView locale, const char* en, const char* zh)
{
    return wisdomLocaleText(locale, BilingualText{QString::fromUtf8(en), QString::fromUtf8(zh)});
}

QString zodiacUi(const char* en, const char* zh)
{
    return zodiacPick(l10n().localeTag(), en, zh);
}

WisdomCard* zodiacCard(const QString& title, const QString& name, QVBoxLayout** body,
                       std::optional<WisdomWatermarkKind> motif)
{
    auto* card = new WisdomCard(title, motif);
    card->setObjectName(name);
    *body = card->column();
    return card;
}

QString zodiacDate(const QDate& date, bool full)
{
    // The pattern and the QLocale both come from this one result, so field order and month names
    // agree.
    const QString locale = dateLocaleFor(l10n().localeTag());
    const DatePatterns patterns = datePatternsFor(locale);
    return formatDatePattern(full ? patterns.fullDate : patterns.yearMonthDay, date, QTime(),
                             QLocale(locale));
}

} // namespace velk
