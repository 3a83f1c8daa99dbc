#pragma once

#include <QString>

class QAbstractButton;

namespace velk {

// Geometry shared by every button: padding, minimum size and corner radius.
struct ButtonStyle {
    int paddingHorizontal = 12;
    int paddingVertical = 0;
    int minimumWidth = 0;
    int minimumHeight = 40;
    int radius = 8;
    // Tap targets are padded to the platform minimum.
    int minimumTapTarget = 48;
    // Between a button's icon and its text.
    int iconTextGap = 8;

    bool operator==(const ButtonStyle&) const = default;
};

// How a QPushButton is drawn by the generated style sheet; set with AppButtonStyles::setKind.
enum class ButtonKind { filled, outlined, text, tonal };

struct AppButtonStyles {
    static const ButtonStyle& base();
    // The base style with 8 of horizontal padding; the look of every text button.
    static const ButtonStyle& text();

    // Marks a push button for the style sheet ("filled", "outlined", "text" or "tonal").
    static void setKind(QAbstractButton* button, ButtonKind kind);
    static QString kindName(ButtonKind kind);
};

} // namespace velk
