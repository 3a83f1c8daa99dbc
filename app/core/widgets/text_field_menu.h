#pragma once

#include <QPoint>

#include <functional>

class QWidget;

namespace velk {

// The menu a text field opens on a right click or the menu key, in the app's menu look: Undo, Redo,
// Cut, Copy, Paste, Delete and Select All for a field the user can edit, Copy and Select All for one
// that only shows its text. Qt's own menu asks the clipboard's owner on the UI thread whether there
// is anything to paste, which an owner that never answers holds for seconds: here Paste is enabled
// whenever the field is editable, without a look at the clipboard, and runs `paste`, the field's own
// paste, which reads the clipboard off the UI thread (a paste that finds nothing leaves the field as
// it was). `field` is a QLineEdit, QPlainTextEdit or QTextEdit; each entry acts once the menu has
// closed. Returns the menu, named "textFieldMenu", its entries' labels in their "label" property.
QWidget* openTextFieldMenu(QWidget* field, const QPoint& globalPos, std::function<void()> paste);

} // namespace velk
