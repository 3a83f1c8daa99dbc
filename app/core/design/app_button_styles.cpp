/*
 * Supplies the shared button geometry and tags buttons with a kind name that style sheet selectors
 * can match.
 */
#include "core/design/app_button_styles.h"

#include <QAbstractButton>
#include <QStyle>

namespace velk {

const ButtonStyle& AppButtonStyles::base()
{
    static const ButtonStyle style;
    return style;
}

const ButtonStyle& AppButtonStyles::text()
{
    static const ButtonStyle style = [] {
        // Starts from a copy of base(), so a change to the base carries over to all but the
        // horizontal padding.
        ButtonStyle s = base();
        s.paddingHorizontal = 8;
        return s;
    }();
    return style;
}

QString AppButtonStyles::kindName(ButtonKind kind)
{
    switch (kind) {
    case ButtonKind::filled:
        return QStringLiteral("filled");
    case ButtonKind::outlined:
        return QStringLiteral("outlined");
    case ButtonKind::text:
        return QStringLiteral("text");
    case ButtonKind::tonal:
        return QStringLiteral("tonal");
    }
    // Reached only by a value outside the enum, which is drawn as filled.
    return QStringLiteral("filled");
}

void AppButtonStyles::setKind(QAbstractButton* button, ButtonKind kind)
{
    // The property name and the kind names must match the style sheet's selectors exactly.
    button->setProperty("appButton", kindName(kind));
    // Property selectors are only read at polish time.
    button->style()->unpolish(button);
    button->style()->polish(button);
}

} // namespace velk
