#pragma once

#include <QString>

class QTextEdit;
class QWidget;

namespace velk {

// A web address as selectable read-only text that reads left to right in every language and
// breaks anywhere (an address has no spaces to break at). As tall as its lines at the width it is
// given, up to `maxLines`, then it scrolls; it asks for `preferredWidth`, and a narrow window may
// give it less. Shown as text, not as a field: no frame, padding or fill.
QTextEdit* addressTextView(const QString& address, int preferredWidth, int maxLines, QWidget* parent);

} // namespace velk
