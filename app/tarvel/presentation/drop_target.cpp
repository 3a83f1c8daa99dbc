/*
 * Puts a widget area on the drop bridge and hands that bridge's drag events to the owner's
 * callbacks. Construction settles which bridge is used and registers there; destruction
 * unregisters. Whether the target takes part is worked out on request from the owner's switch and
 * the widget's visibility, and the bridge is notified when either one turns it off.
 */
#include "tarvel/presentation/drop_target.h"

#include "engine/engine_view.h"

#include <QTimer>
#include <QVBoxLayout>

namespace velk::tarvel {

DropTarget::DropTarget(QWidget* child, Options options, QWidget* parent)
    : QWidget(parent), m_child(child), m_options(std::move(options))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
    m_drop = m_options.drop ? m_options.drop : &DesktopDrop::instance();
    // From here the guarded pointer is the one reference kept, so a bridge destroyed first reads
    // as null and the destructor skips it.
    m_options.drop = nullptr;
    m_drop->registerTarget(this);
}

DropTarget::~DropTarget()
{
    if (m_drop)
        m_drop->unregisterTarget(this);
}

void DropTarget::setDropEnabled(bool enabled)
{
    const bool was = m_options.enabled;
    m_options.enabled = enabled;
    // Only a change from on to off is reported, and the switch is already off by then, so
    // isDropEnabled() answers false during the call.
    if (was && !enabled && m_drop)
        m_drop->notifyTargetDisabled(this);
}

bool DropTarget::isDropEnabled() const
{
    return m_options.enabled && isVisible();
}

engine::EngineView* DropTarget::view() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* view = qobject_cast<engine::EngineView*>(w))
            return view;
    }
    return nullptr;
}

void DropTarget::handleDragEntered(const DragDetails& details)
{
    if (m_options.onDragEntered)
        m_options.onDragEntered(details);
}

void DropTarget::handleDragUpdated(const DragDetails& details)
{
    if (m_options.onDragUpdated)
        m_options.onDragUpdated(details);
}

void DropTarget::handleDragExited()
{
    if (m_options.onDragExited)
        m_options.onDragExited();
}

void DropTarget::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!m_options.enabled)
        return;
    // Hidden with its page: told after this turn of the loop, unless it is shown again by then.
    QTimer::singleShot(0, this, [this] {
        // The timer is bound to this target, so destroying it first cancels the call.
        if (!isDropEnabled() && m_drop)
            m_drop->notifyTargetDisabled(this);
    });
}

} // namespace velk::tarvel
