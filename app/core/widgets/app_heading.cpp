#include "core/widgets/app_heading.h"

#include "core/design/theme_context.h"
#include "core/widgets/accessibility_roles.h"

#include <QEvent>

namespace velk {

AppHeading::AppHeading(const QString& text, int level, int maxLines, QWidget* parent)
    : ElidedLabel(text, parent), m_level(level)
{
    setMaxLines(maxLines);
    // A heading stands on a line of its own at the window's start edge, an English fallback in an
    // Arabic window too, like the mirrored lines around it.
    setPlacedByWindow(true);
    setAccessibleRole(this, QAccessible::Heading);
    setProperty("headingLevel", level);
    onThemeChanged(this, [this] { restyle(); });
}

void AppHeading::setLevel(int level)
{
    m_level = level;
    setProperty("headingLevel", level);
    restyle();
}

TextStyle AppHeading::styleFor(int level, const AppTheme& theme)
{
    switch (level) {
    case 1:
        return theme.text.headlineSmall;
    case 2:
        return theme.text.titleMedium;
    default:
        return theme.text.titleSmall;
    }
}

void AppHeading::restyle()
{
    setTextStyle(styleFor(m_level, ThemeContext::of(this)));
}

void AppHeading::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ParentChange)
        restyle();
    ElidedLabel::changeEvent(event);
}

} // namespace velk
