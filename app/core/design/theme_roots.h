#pragma once

#include "core/design/color_scheme.h"

class QWidget;

namespace velk {

// How a theme change after the first reaches the widgets. The first theme sets the application's
// palette, font and style sheet. A later change sets the palette and font again (cheap: each
// widget resolves them anew), but not the style sheet, since Qt would polish every widget ever
// styled again, hidden pages and all. The new sheet goes instead on theme roots: the widgets
// under which no stacked page, toolbox scope or earlier root lies. Roots on screen take it at once;
// hidden ones when they or a widget inside them is next polished or shown, before their first
// paint. A window not on screen is styled whole at once.

// How many theme changes came after the first apply.
int themeGeneration();
// Whether the widget's style sheet styling follows the theme in force.
bool isStyledForCurrentTheme(const QWidget* widget);
// Keeps a widget and what is inside it out of the theme's styling: an overlay such as the
// cross-fade's picture, or a view whose own sheet restyles it whole.
void markThemeInert(QWidget* widget);

// Makes the style sheets of the theme of `brightness` (at the text scale in force) ahead of its
// apply, while nothing on screen may change yet, such as while the choice is being saved. Each
// theme's sheets are made once and kept: making one writes the tinted icon files it names.
void prepareTheme(Brightness brightness);
// How many style sheets the themes have made in this process.
int themeSheetsMade();

} // namespace velk
