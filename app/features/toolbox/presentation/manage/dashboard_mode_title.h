#pragma once

#include "core/design/app_icons.h"
#include "features/toolbox/domain/dashboard_profile.h"

#include <QFrame>
#include <QPointer>
#include <QPushButton>

class QScrollArea;

namespace velk {

class DashboardController;
class ElidedLabel;
class IconView;

// The fixed glyph of a work mode, the same in the title and in the mode menu.
AppIcon dashboardProfileIcon(DashboardProfile profile);

// The menu of the seventeen work modes under the mode title: each mode's icon and name, a check
// mark on the current one; at most 288 wide and 68 % of the screen high, scrolling beyond.
class DashboardModeMenu : public QFrame {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 288;
    static constexpr double kScreenShare = 0.68;

    DashboardModeMenu(DashboardProfile current, QWidget* parent = nullptr);

    // Presses the entry of a mode, as a click would.
    void choose(DashboardProfile profile);
    QWidget* entry(DashboardProfile profile) const;

signals:
    void chosen(DashboardProfile profile);

protected:
    void showEvent(QShowEvent* event) override;
    // Up and Down (and Home and End) move through the entries; Enter chooses (the entry's own).
    void keyPressEvent(QKeyEvent* event) override;

private:
    void focusEntry(int index);

    QList<QWidget*> m_entries;
    QScrollArea* m_scroll;
    int m_current;
};

// The toolbox app bar's title: the current work mode's name as a button that opens the mode
// menu. Enabled once the controller has loaded; follows the controller.
//
//   auto* title = new DashboardModeTitle(controller);   // put it where the bar's title goes
//   bar->setFixedHeight(qCeil(DashboardModeTitle::toolbarHeight(bar)));
class DashboardModeTitle : public QPushButton {
    Q_OBJECT
public:
    static constexpr int kMinHeight = 48;
    static constexpr int kIcon = 24;
    static constexpr int kCaret = 16;
    static constexpr int kGap = 8;
    // Icon, two gaps and the caret beside the name.
    static constexpr int kIconRoom = kIcon + 2 * kGap + kCaret;

    explicit DashboardModeTitle(DashboardController* controller, QWidget* parent = nullptr);

    // The bar height the toolbox destination needs in the context's theme and text scale.
    static double toolbarHeight(const QWidget* context);

    // Opens the menu, or closes it when open; nothing before the controller has loaded.
    void toggleMenu();
    DashboardModeMenu* menu() const { return m_menu; }
    bool iconShown() const;
    ElidedLabel* nameLabel() const { return m_name; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void restyle();
    void placeIcon();
    void refreshToolTip();
    void select(DashboardProfile profile);

    QPointer<DashboardController> m_controller;
    IconView* m_icon;
    ElidedLabel* m_name;
    IconView* m_caret;
    QPointer<DashboardModeMenu> m_menu;
};

} // namespace velk
