/*
 * Builds icons that are flipped for right-to-left layouts and reports changes of a widget's layout
 * direction. An icon is fixed to the direction it was built for. A caller that wants it to follow
 * the layout rebuilds it from the change callback.
 */
#include "core/design/directional_icon.h"

#include <QEvent>
#include <QTransform>
#include <QWidget>

namespace velk {

namespace {

class LayoutDirectionWatch : public QObject {
public:
    LayoutDirectionWatch(QWidget* widget, std::function<void()> fn)
        : QObject(widget), m_widget(widget), m_fn(std::move(fn))
    {
        // The watch is also the widget's child, so it is deleted with it.
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_widget && event->type() == QEvent::LayoutDirectionChange)
            m_fn();
        // False lets the widget handle the event as usual.
        return false;
    }

private:
    QWidget* m_widget;
    std::function<void()> m_fn;
};

} // namespace

QIcon directionalIcon(AppIcon icon, Qt::LayoutDirection direction, const QColor& color,
                      const QColor& disabledColor, int size)
{
    const QIcon plain = AppIcons::icon(icon, color, disabledColor, size);
    if (direction != Qt::RightToLeft)
        return plain;
    QIcon mirrored;
    const QTransform flip = QTransform().scale(-1, 1);
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Active, QIcon::Disabled}) {
        // Without a disabled colour no disabled pixmap is added, and QIcon derives one itself.
        if (mode == QIcon::Disabled && !disabledColor.isValid())
            continue;
        for (const qreal dpr : {1.0, 2.0})
            mirrored.addPixmap(
                AppIcons::pixmap(icon, size, mode == QIcon::Disabled ? disabledColor : color, dpr)
                    .transformed(flip),
                mode);
    }
    return mirrored;
}

void onLayoutDirectionChanged(QWidget* widget, std::function<void()> fn)
{
    // Calls add up: a second one for the same widget leaves both callbacks running.
    new LayoutDirectionWatch(widget, std::move(fn));
}

} // namespace velk
