#pragma once

#include <QStringView>

namespace velk {

// Whether the CLDR cardinal rules of a catalog locale put the integer count in the class "one".
// Locales without rules of their own ("arz", "pcm") and those without a "one" class answer false.
bool cldrCardinalIsOne(QStringView localeTag, long long count);

// Whether a plural message takes its singular form. English forms (kept by the partly translated
// locales) follow the English rule, singular for exactly 1 only: the CLDR class of the locale would
// otherwise print "1 device found" for 0 devices in French or "Saved 1 site" for 21 in Russian.
// A locale's own forms follow its own rules, exactly 1 always being singular.
bool usesSingularForm(QStringView localeTag, long long count, bool englishForms);

} // namespace velk
