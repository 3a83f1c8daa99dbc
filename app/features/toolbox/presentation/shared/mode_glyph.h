#pragma once

#include "core/design/app_icons.h"

#include <QColor>
#include <QWidget>

namespace velk {

// An icon on a small rounded tile tinted with the icon's colour, fading from the top-start
// corner to the bottom-end one. Tool cards and mode panels share it.
class ModeGlyph : public QWidget {
    Q_OBJECT
public:
    ModeGlyph(AppIcon icon, const QColor& color, QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppIcon m_icon;
    QColor m_color;
};

} // namespace velk
