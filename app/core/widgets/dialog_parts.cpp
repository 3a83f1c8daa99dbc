#include "core/widgets/dialog_parts.h"

#include "core/design/app_theme.h"

#include <QLabel>
#include <QPalette>
#include <QWidget>

namespace velk {

void fillDialogBackground(QWidget* dialog, const AppTheme& theme)
{
    dialog->setAutoFillBackground(true);
    QPalette palette = dialog->palette();
    palette.setColor(QPalette::Window, theme.dialogBackground);
    dialog->setPalette(palette);
}

QLabel* hiddenMessageLabel(QWidget* parent, const QString& objectName)
{
    auto* label = new QLabel(parent);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->hide();
    return label;
}

} // namespace velk
