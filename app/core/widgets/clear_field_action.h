#pragma once

class QAction;
class QLineEdit;

namespace velk {

// A line edit's clear button in the app's own glyph, shown while the field holds text. Qt's own
// (setClearButtonEnabled) asks the icon theme for its picture the first time, a search of the
// system's icon folders that stalled the first show of a page with a search field by 40-70 ms.
// Clearing emits textEdited, as Qt's button does.
QAction* addClearAction(QLineEdit* edit);

} // namespace velk
