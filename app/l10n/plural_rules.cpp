#include "l10n/plural_rules.h"

namespace velk {

bool cldrCardinalIsOne(QStringView localeTag, long long count)
{
    // Integer counts only: the visible-fraction operands of the rules are always zero here.
    const unsigned long long i =
        count < 0 ? 0ULL - static_cast<unsigned long long>(count) : static_cast<unsigned long long>(count);
    if (localeTag == u"en" || localeTag == u"de" || localeTag == u"ur" || localeTag == u"es" ||
        localeTag == u"ar")
        return i == 1;
    if (localeTag == u"hi" || localeTag == u"bn" || localeTag == u"fr" || localeTag == u"pt")
        return i == 0 || i == 1;
    if (localeTag == u"ru")
        return i % 10 == 1 && i % 100 != 11;
    return false; // id, ja, zh, zh_Hant: no "one"; arz, pcm: no rules of their own
}

bool usesSingularForm(QStringView localeTag, long long count, bool englishForms)
{
    if (count == 1)
        return true;
    if (englishForms)
        return false;
    return cldrCardinalIsOne(localeTag, count);
}

} // namespace velk
