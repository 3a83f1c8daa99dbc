#pragma once

#include <QString>

namespace velk {

// Texts from outside (web pages, model replies, device and file names) must never be read as markup
// or mnemonics. These helpers make them safe for the places Qt would otherwise interpret them.

// For tool tips, which guess rich text: the text shown exactly as written.
QString plainToolTip(const QString& text);
// For menu, button and action texts, where "&" marks a shortcut: "Search & reference" stays whole.
QString escapeMnemonic(const QString& text);

} // namespace velk
