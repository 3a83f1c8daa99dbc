/*
 * Creates the button as the dialog's child, styles it by kind and appends it to the given row.
 */
#include "core/widgets/dialog_action_button.h"

#include "core/widgets/safe_text.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

namespace velk {

QPushButton* addDialogActionButton(QDialog* dialog, QBoxLayout* actions, const char* name,
                                   const QString& label, ButtonKind kind)
{
    auto* button = new QPushButton(escapeMnemonic(label), dialog);
    button->setObjectName(QString::fromLatin1(name));
    AppButtonStyles::setKind(button, kind);
    // Push buttons inside a QDialog are auto-default unless told otherwise, so Enter could press
    // one.
    button->setAutoDefault(false);
    actions->addWidget(button);
    return button;
}

} // namespace velk
