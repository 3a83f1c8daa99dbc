#pragma once

#include "core/widgets/await_dialog.h"

#include <QCoroTask>
#include <QString>

class QWidget;

namespace velk {

// Asks before a destructive change: true only when the confirm button is pressed; Cancel, Escape,
// a press beside it and closing the window answer false. The dialog sits on a dimmed layer over
// the context's window and is opened with open(), so the caller awaits without a nested event loop.
// A `subject` (the name of what goes) stands as the dialog's title above the message.
QCoro::Task<bool> confirmToolChange(QWidget* context, QString message, QString confirmLabel,
                                    QString subject = {});

} // namespace velk
