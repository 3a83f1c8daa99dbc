#pragma once

#include <QWidget>

#include <array>

class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace velk {

class NavigationItem;

// The side navigation of rail layouts: a surface-coloured panel with the extend toggle (wide
// layout only) and the four destinations, then a one-pixel divider. The home page decides the
// width and the extended state; the rail only shows them.
class NavigationRail : public QWidget {
    Q_OBJECT
public:
    explicit NavigationRail(QWidget* parent = nullptr);

    // Applies a layout at once, without a transition.
    void configure(int railWidth, bool showsToggle, bool extended);
    int railWidth() const { return m_railWidth; }
    bool isExtended() const { return m_extended; }
    bool showsToggle() const { return m_showsToggle; }

    void setSelectedIndex(int index);
    int selectedIndex() const { return m_selected; }

    NavigationItem* item(int index) const;
    QToolButton* extendToggle() const { return m_toggle; }
    // The toggle's tooltip in the language in force.
    QString toggleTooltip() const;

signals:
    void destinationSelected(int index);
    void extendToggled();
    void tooltipRequested(QWidget* anchor, const QString& text);
    void tooltipDismissed();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshToggle();

    QToolButton* m_toggle;
    QWidget* m_toggleRow;
    QScrollArea* m_scroll;
    std::array<NavigationItem*, 4> m_items{};
    int m_railWidth = 0;
    bool m_showsToggle = false;
    bool m_extended = false;
    int m_selected = 0;
};

} // namespace velk
