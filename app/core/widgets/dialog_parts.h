#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace velk {

struct AppTheme;

// A dialog's own background: the theme's dialog colour, filled by the dialog itself since it is a
// window of its own.
void fillDialogBackground(QWidget* dialog, const AppTheme& theme);

// A wrapping plain-text line a dialog shows only once it has something to say (a field's error, an
// outcome), hidden until then.
QLabel* hiddenMessageLabel(QWidget* parent, const QString& objectName = QString());

} // namespace velk
