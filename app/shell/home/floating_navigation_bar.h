#pragma once

#include <QRect>
#include <QWidget>

#include <array>
#include <functional>

class QGraphicsDropShadowEffect;

namespace velk {

class NavigationItem;

// The destination bar of narrow windows: a rounded bar floating over the bottom of the home page.
// The frosted look is approximated: Qt Widgets cannot blur what lies behind a widget, so the
// surface is the translucent gradient alone. High contrast draws it opaque with a strong border.
class FloatingNavigationBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 480;
    static constexpr int kSideMargin = 16;
    static constexpr int kBottomMargin = 8;
    static constexpr int kHeight = 64;
    static constexpr int kRadius = 32;

    explicit FloatingNavigationBar(QWidget* parent = nullptr);

    // Where the bar stands inside an area (the home page less its side and bottom safe insets).
    static QRect placement(const QRect& area);

    // Called with the tapped destination's index, also when it is the selected one.
    std::function<void(int index)> onDestinationSelected;

    // The change animates unless the platform asks for reduced motion.
    void setSelectedIndex(int index);
    int selectedIndex() const { return m_selected; }
    NavigationItem* item(int index) const;

    // The colours of the surface for the theme and contrast in force.
    struct Surface {
        // Opaque, under the gradient: the content behind is not blurred, so none of it may show.
        QColor base;
        QColor top;
        QColor bottom;
        QColor border;
        QColor shadow;
    };
    Surface surface() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    std::array<NavigationItem*, 4> m_items{};
    QGraphicsDropShadowEffect* m_shadow;
    int m_selected = 0;
};

} // namespace velk
