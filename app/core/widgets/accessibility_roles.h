#pragma once

#include <QAccessible>

class QWidget;

namespace velk {

// Gives a widget a role of its own for assistive technology (heading, link, live status), which Qt
// only derives from its built-in classes. The heading level is kept on the widget; Qt 6.4 has no
// attribute to report it.
void setAccessibleRole(QWidget* widget, QAccessible::Role role);
// Tells assistive technology to read the widget's text out now (a polite live region).
void announce(QWidget* widget);

} // namespace velk
