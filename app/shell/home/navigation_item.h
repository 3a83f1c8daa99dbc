#pragma once

#include "shell/home/home_destination.h"

#include <QAbstractButton>

class QVariantAnimation;

namespace velk {

// One destination in the rail or the floating bar: the icon over a selection indicator, and the
// label beside it (extended rail) or under it (bar). The collapsed rail shows no label; its
// tooltip is placed by the home page, and assistive technology reads the label instead.
class NavigationItem : public QAbstractButton {
    Q_OBJECT
public:
    enum class Form { railCollapsed, railExtended, bar };

    NavigationItem(HomeDestination destination, Form form, QWidget* parent = nullptr);

    HomeDestination destination() const { return m_destination; }
    Form form() const { return m_form; }
    void setForm(Form form);
    QString label() const { return m_label; }

    // Selection shows the filled icon over the indicator; with animate it grows in over 220 ms
    // unless the platform asks for reduced motion.
    void setSelected(bool selected, bool animate = false);
    bool isSelected() const { return m_selected; }
    // 0 to 1 while the indicator grows in; 1 once it stands.
    double indicatorProgress() const { return m_progress; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Asked for the destination's tooltip (collapsed rail) and told to put it away.
    void tooltipRequested(velk::NavigationItem* item);
    void tooltipDismissed();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    HomeDestination m_destination;
    Form m_form;
    QString m_label;
    bool m_selected = false;
    double m_progress = 0;
    bool m_hovered = false;
    // The focus ring shows only for keyboard focus.
    bool m_keyboardFocus = false;
    QVariantAnimation* m_animation = nullptr;
};

} // namespace velk
