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

// Sets the application font's families for the UI language; sizes and weights stay as they are.
void applyAppFontFamilies(const LocaleTag& locale);

} // namespace velk
