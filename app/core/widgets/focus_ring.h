#pragma once

#include "core/design/app_style_sheet.h"
#include "core/design/theme_context.h"

#include <QList>
#include <QPainter>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QEvent;
class QPaintEvent;

namespace velk {

// The ring a painted control draws while it holds the keyboard focus: the same 2 px on-surface
// line the style sheet gives buttons, so a keyboard user sees where Tab went on every control.
// A control a mouse press focused shows none: the ring is for the keyboard.
inline bool showsFocusRing(const QWidget* widget)
{
    return widget->hasFocus() && !widget->property(kMouseFocusProperty).toBool();
}

inline void paintFocusRing(QPainter& painter, const QWidget* widget, const QRectF& box, qreal radius)
{
    if (!showsFocusRing(widget))
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ThemeContext::of(widget).scheme.onSurface, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius, radius);
    painter.restore();
}

// The ring around a control whose content runs to its very edges (a text, whose letters start at
// its left edge): drawn outside it with a gap, so the ring never crosses the content. A widget
// cannot paint past its own rectangle, so this see-through widget paints it from the nearest
// ancestor with room for it, and follows the control as it and the widgets between them move or
// resize. Up to a scrolled page's viewport or the window and no room on a side, the ring runs
// along that side of the room there is.
class OuterFocusRing : public QWidget {
    Q_OBJECT
public:
    // Between the control's edge and the ring, and the ring's line.
    static constexpr int kGap = 4;
    static constexpr int kLine = 2;
    static constexpr int kOutset = kGap + kLine;

    // Shown by setShown; the owner deletes it (it lives on an ancestor of `around`).
    OuterFocusRing(QWidget* around, qreal radius);

    void setShown(bool shown);
    bool shown() const { return m_shown; }
    // The rectangle whose edge the ring is drawn along, in the control's coordinates; empty while
    // it is not shown.
    QRect ringArea() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Picks the ancestor to paint from, watches the widgets between and takes its place; from
    // inside a watched widget's event, a new host or showing waits until the event is over.
    void follow(bool inEvent);
    void unwatch();

    QPointer<QWidget> m_around;
    qreal m_radius = 0;
    bool m_shown = false;
    bool m_followQueued = false;
    QList<QPointer<QWidget>> m_watched;
};

} // namespace velk
