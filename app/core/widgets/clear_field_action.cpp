/*
 * Puts a trailing action into a line edit and ties it to the field by signals. Text changes decide
 * whether the action is visible, and triggering it empties the field, which hides it again through
 * the same signal. Retranslate and theme callbacks supply its texts and icon.
 */
#include "core/widgets/clear_field_action.h"

#include "core/design/app_icons.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/localization/qt_translations.h"
#include "core/widgets/safe_text.h"

#include <QAction>
#include <QLineEdit>

namespace velk {

QAction* addClearAction(QLineEdit* edit)
{
    QAction* action = edit->addAction(QIcon(), QLineEdit::TrailingPosition);
    action->setObjectName(QStringLiteral("clearField"));
    action->setVisible(!edit->text().isEmpty());
    QObject::connect(edit, &QLineEdit::textChanged, action,
                     [action](const QString& text) { action->setVisible(!text.isEmpty()); });
    QObject::connect(action, &QAction::triggered, edit, [edit] {
        if (edit->text().isEmpty())
            return;
        edit->clear();
        // clear() by itself emits textChanged only, so code listening for the user's edits needs
        // this signal too.
        emit edit->textEdited(QString());
    });
    bindRetranslate(action, [action] {
        action->setText(toolkitTexts::clear());
        action->setToolTip(plainToolTip(toolkitTexts::clear()));
    });
    onThemeChanged(edit, [edit, action] {
        const AppTheme& theme = ThemeContext::of(edit);
        action->setIcon(AppIcons::icon(AppIcon::clearField, theme.scheme.onSurfaceVariant));
    });
    return action;
}

} // namespace velk
