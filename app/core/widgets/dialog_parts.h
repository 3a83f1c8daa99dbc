#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QScrollArea;

namespace velk {

struct AppTheme;

// A dialog's own background: the theme's dialog colour, filled by the dialog itself since it is a
// window of its own.
void fillDialogBackground(QWidget* dialog, const AppTheme& theme);

// A wrapping plain-text line a dialog shows only once it has something to say (a field's error, an
// outcome), hidden until then.
QLabel* hiddenMessageLabel(QWidget* parent, const QString& objectName = QString());

// Gives a dialog's scrolling body the height its lines take at the width it is shown at, up to
// `bound` (and the area's maximum height), and no vertical bar while the whole body fits in that. A
// size hint counts wrapping texts and chips on one line, which left the last lines below the fold
// of a dialog with room to spare; and a bar, once shown, narrowed the body so that it wrapped again
// and kept the bar. The body takes no more than the window (or the screen, for a dialog that is a
// window of its own) leaves it beside the dialog's other parts; a dialog of its own window grows to
// the new height. Returns whether the body's room changed.
bool fitScrollBody(QScrollArea* scroll, int bound = QWIDGETSIZE_MAX);

// Fits the body now and again whenever the area is shown or changes width, the body's lines or the
// dialog's other parts change (a message shown or hidden, a text set) or the window the dialog is
// in changes size.
void keepScrollBodyFitted(QScrollArea* scroll, int bound = QWIDGETSIZE_MAX);

} // namespace velk
