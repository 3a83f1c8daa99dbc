/*
 * Keeps the keyboard inside the topmost marked layer of a window. The constructor marks the layer
 * with a dynamic property and subscribes to the application's focus changes; topIn finds layers by
 * that mark, so stacked layers need no shared list. When focus lands outside the top layer,
 * focusChanged returns it to the control last used inside, or to a fallback.
 */
#include "core/widgets/modal_layer.h"

#include <QApplication>
#include <QList>
#include <QObjectList>
#include <QVariant>
#include <QWidget>

namespace velk {

namespace {

const char* const kModalLayerProperty = "velkModalLayer";

bool modalTakesTab(const QWidget* widget, const QWidget* layer)
{
    // Visibility is asked relative to the layer, so the answer holds even before the layer itself
    // is shown. A widget with a focus proxy is passed over because setFocus on it would land on
    // another widget.
    return widget != layer && layer->isAncestorOf(widget) && widget->isVisibleTo(layer) &&
           widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy();
}

bool modalInside(const QWidget* widget, const QWidget* layer)
{
    return widget == layer || layer->isAncestorOf(widget);
}

} // namespace

ModalLayer::ModalLayer(QWidget* layer, QWidget* content) : QObject(layer), m_layer(layer), m_content(content)
{
    layer->setProperty(kModalLayerProperty, true);
    connect(qApp, &QApplication::focusChanged, this, &ModalLayer::focusChanged);
}

QWidget* ModalLayer::topIn(const QWidget* widget)
{
    const QWidget* window = widget ? widget->window() : nullptr;
    if (!window)
        return nullptr;
    // Raised last, drawn on top: the end of the children list.
    const QObjectList& children = window->children();
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        if (!(*it)->isWidgetType() || !(*it)->property(kModalLayerProperty).toBool())
            continue;
        auto* layer = static_cast<QWidget*>(*it);
        if (layer->isVisible())
            return layer;
    }
    return nullptr;
}

QWidget* ModalLayer::firstControl(QWidget* layer)
{
    for (QWidget* next = layer->nextInFocusChain(); next && next != layer; next = next->nextInFocusChain()) {
        if (modalTakesTab(next, layer))
            return next;
    }
    return nullptr;
}

bool ModalLayer::cycle(QWidget* layer, bool next)
{
    QWidget* focused = QApplication::focusWidget();
    // With focus outside the layer, the walk begins at the layer itself.
    QWidget* start = focused && modalInside(focused, layer) ? focused : layer;
    // The window's focus chain is a ring: once round it at most.
    for (QWidget* widget = next ? start->nextInFocusChain() : start->previousInFocusChain();
         widget && widget != start;
         widget = next ? widget->nextInFocusChain() : widget->previousInFocusChain()) {
        if (modalTakesTab(widget, layer)) {
            widget->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

bool ModalLayer::holding() const
{
    // Each ModalLayer hears each focus change, so without the topIn test two stacked layers would
    // pull the focus from each other.
    return m_layer && m_content && !m_releasing && m_layer->isVisible() && m_content->isVisible() &&
           topIn(m_layer) == m_layer;
}

void ModalLayer::focusChanged(QWidget*, QWidget* now)
{
    // A null widget means nothing in the application has focus; another window, such as a popup,
    // may keep it.
    if (!now || !holding() || now->window() != m_layer->window())
        return;
    if (modalInside(now, m_layer)) {
        m_lastInside = now;
        return;
    }
    // A rebuild behind the layer, or a control of the layer hidden, handed the keyboard to the page.
    QWidget* back = m_lastInside;
    // The remembered control may since have been deleted, which nulls the QPointer, or hidden,
    // disabled or moved out of the layer.
    if (!back || !back->isVisible() || !back->isEnabled() || !modalInside(back, m_layer))
        back = firstControl(m_layer);
    if (!back)
        back = m_content && m_content != m_layer ? m_content.data() : m_layer.data();
    back->setFocus(Qt::OtherFocusReason);
}

} // namespace velk
