#pragma once

#include "core/design/app_icons.h"

#include <QAbstractButton>

namespace velk {

// One entry of the personal menu: an outlined card holding one row (icon, title with an optional
// subtitle, forward arrow); the whole row opens the entry's page.
class PersonalMenuEntry : public QAbstractButton {
    Q_OBJECT
public:
    PersonalMenuEntry(AppIcon icon, QWidget* parent = nullptr);

    AppIcon icon() const { return m_icon; }
    void setTitle(const QString& title);
    QString title() const { return m_title; }
    // Empty shows no subtitle.
    void setSubtitle(const QString& subtitle);
    QString subtitle() const { return m_subtitle; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    AppIcon m_icon;
    QString m_title;
    QString m_subtitle;
    bool m_hovered = false;
    // The focus ring shows only for keyboard focus.
    bool m_keyboardFocus = false;
};

} // namespace velk
