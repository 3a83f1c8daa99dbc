#pragma once

#include "core/design/app_icons.h"

#include <QAbstractButton>
#include <QPainterPath>

namespace velk {

// A row that opens a page: leading icon, a title with an optional subtitle and a forward chevron
// to the trailing side; the whole row is the button. It is either an outlined card of its own or
// one row inside a card the caller draws (between dividers).
class NavigationEntry : public QAbstractButton {
    Q_OBJECT
public:
    enum class Frame { ownCard, rowInCard };

    NavigationEntry(AppIcon icon, Frame frame, QWidget* parent = nullptr);

    AppIcon icon() const { return m_icon; }
    void setTitle(const QString& title);
    QString title() const { return m_title; }
    // Empty shows no subtitle.
    void setSubtitle(const QString& subtitle);
    QString subtitle() const { return m_subtitle; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    // A row at the top or bottom of a rounded card keeps its highlight inside the card's corners.
    QPainterPath rowHighlightShape() const;
    void paintTexts(QPainter& painter, int textStart, int textWidth) const;

    AppIcon m_icon;
    Frame m_frame;
    QString m_title;
    QString m_subtitle;
    bool m_hovered = false;
    // The focus ring shows only for keyboard focus.
    bool m_keyboardFocus = false;
};

} // namespace velk
