#pragma once

#include "core/design/app_button_styles.h"

class QBoxLayout;
class QDialog;
class QPushButton;
class QString;

namespace velk {

// A dialog's action: a push button of the given kind with its mnemonics escaped (the label may be
// outside text), named for tests, never the dialog's default, added to the actions row.
QPushButton* addDialogActionButton(QDialog* dialog, QBoxLayout* actions, const char* name,
                                   const QString& label, ButtonKind kind);

} // namespace velk
