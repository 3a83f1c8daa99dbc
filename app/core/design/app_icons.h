#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QWidget>

class QPainter;

namespace velk {

// Every icon the application draws, by meaning; app_icon_table.inc maps each to its glyph.
enum class AppIcon {
#define VELK_ICON(name, glyph) name,
#include "core/design/app_icon_table.inc"
#undef VELK_ICON
};

// The outline icon set: single-colour SVGs tinted when drawn, so one file serves every theme.
struct AppIcons {
    static QString glyphName(AppIcon icon);
    // Where the SVGs are read from: the folder set here, else "icons" in the application's asset
    // folder (engine::assetFolder).
    static void setDirectory(const QString& path);
    static QString directory();
    static bool isAvailable(AppIcon icon);

    // Draws the glyph filling the rectangle in one colour; draws nothing when the file is missing.
    static void paint(QPainter& painter, const QRectF& rect, AppIcon icon, const QColor& color);
    static QPixmap pixmap(AppIcon icon, int size, const QColor& color, qreal devicePixelRatio = 1.0);
    // An icon tinted for normal and disabled states, drawn at whatever size it is shown. Without a
    // disabled colour the style greys the normal one. The size no longer changes the drawing; it
    // stays so the callers keep naming the size they show the icon at.
    static QIcon icon(AppIcon icon, const QColor& color, const QColor& disabledColor = QColor(),
                      int size = 24);
};

// A glyph in a colour of the theme, sized by its widget; repaints itself when the theme changes.
class IconView : public QWidget {
    Q_OBJECT
public:
    explicit IconView(AppIcon icon, int size = 24, QWidget* parent = nullptr);

    void setIcon(AppIcon icon);
    AppIcon icon() const { return m_icon; }
    // A fixed colour; without one the icon takes the palette's window text colour.
    void setColor(const QColor& color);
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppIcon m_icon;
    int m_size;
    QColor m_color;
};

} // namespace velk
