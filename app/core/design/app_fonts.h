#pragma once

#include "core/localization/locale_tag.h"

#include <QStringList>

namespace velk {

// The font families the interface asks for, best first. Qt takes each character from the first
// family that has it, so naming one family per script keeps a whole word of that script in one
// font: the default sans of some systems draws Arabic itself but lacks Urdu's ہ, which then comes
// from another font and cannot join its neighbours. The CJK family follows the UI language, so
// Chinese and Japanese each get their own glyph forms; other languages leave CJK to the system.
QStringList appFontFamilies(const LocaleTag& locale);

// The families for a short text of one script shown on its own, such as a language's own name in
// the language menu: the family of its script first. Qt asks each listed family in turn for a
// script that needs shaping and warns about every one that cannot shape it, so "हिन्दी" drawn with
// the interface's list would first try the Latin and Arabic families.
QStringList appFontFamiliesForText(const QString& text, const QStringList& families);

// Sets the application font's families for the UI language; sizes and weights stay as they are.
void applyAppFontFamilies(const LocaleTag& locale);

} // namespace velk
