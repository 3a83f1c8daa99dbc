#pragma once

#include "core/localization/locale_tag.h"

#include <QString>
#include <QStringList>

namespace velk {

// Qt's own translations (qtbase_<lang>.qm from the system's Qt) follow the UI language, so the
// standard texts below read in every language Qt translates without keys of our own.

// The qtbase translation names to try for a catalog locale, best first ("qtbase_zh_TW"); empty
// where Qt's English stands (English, Nigerian Pidgin).
QStringList qtTranslationNames(const LocaleTag& locale);

// Replaces the installed Qt translation with the first of qtTranslationNames that loads; none
// loading leaves Qt's English. Needs the application object; does nothing before it exists.
// Returns the name loaded, empty when English stands.
QString installQtTranslations(const LocaleTag& locale);

// Standard labels, taken from the contexts where the installed qtbase files hold them.
namespace toolkitTexts {
QString ok();
QString cancel();
QString close();
// The entries of a text field's menu.
QString undo();
QString redo();
QString cut();
QString copy();
QString paste();
QString selectAll();
QString back();
QString clear();
// The tooltip of a button that deletes text (the line edit's own Delete).
QString remove();
// The tooltip of a button that opens a menu of further actions.
QString menu();
} // namespace toolkitTexts

} // namespace velk
