#pragma once

#include "core/widgets/dialog_scrim.h"

#include <QCoroTask>

class QDialog;
class QString;

namespace velk {

// Waits until the dialog finishes (its result code), or until it is destroyed unfinished
// (QDialog::Rejected). The dialog must already be open (with open(), never exec()).
QCoro::Task<int> awaitDialog(QDialog* dialog);

// Covers the dialog's window with a scrim named `scrimName`, opens the dialog on it with `focus` given
// the keyboard and waits until it finishes; the scrim and the dialog go once the caller has read it.
// True when the dialog was accepted and still exists.
QCoro::Task<bool> askOnScrim(QDialog* dialog, DialogScrim::Placement placement, const QString& scrimName,
                             QWidget* focus);

} // namespace velk
