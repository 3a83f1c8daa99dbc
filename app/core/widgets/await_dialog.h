#pragma once

#include <QCoroTask>

class QDialog;

namespace velk {

// Waits until the dialog finishes (its result code), or until it is destroyed unfinished
// (QDialog::Rejected). The dialog must already be open (with open(), never exec()).
QCoro::Task<int> awaitDialog(QDialog* dialog);

} // namespace velk
