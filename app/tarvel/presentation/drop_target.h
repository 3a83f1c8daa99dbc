#pragma once

#include "tarvel/presentation/desktop_drop.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>

namespace velk::tarvel {

// Kept with a target for its owner; the drop area's own hit testing does not depend on it: the
// whole rectangle of the target counts, also where its child has nothing.
enum class DropHitTestBehavior { deferToChild, opaque, translucent };

// Marks its child's area as a place where files and text can be dropped. Registered with
// DesktopDrop while it exists; it takes part while its `enabled` parameter is true and it is
// shown (a covered page is hidden). Losing `enabled` during a hover exits at once; being hidden
// exits one event-loop turn later when it is still not enabled; destruction calls nothing.
class DropTarget : public QWidget, public DropTargetNode {
    Q_OBJECT
public:
    struct Options {
        QSet<DropItemKind> acceptedKinds;
        DropOperation operation = DropOperation::copy;
        DropCallback onDrop;
        std::function<void(const DragDetails&)> onDragEntered;
        std::function<void(const DragDetails&)> onDragUpdated;
        std::function<void()> onDragExited;
        std::function<bool(const DragDetails&)> onWillAccept;
        bool enabled = true;
        DropHitTestBehavior hitTestBehavior = DropHitTestBehavior::deferToChild;
        // The bridge to register with; the process's one when none is given.
        DesktopDrop* drop = nullptr;
    };

    // Takes the child into its layout.
    DropTarget(QWidget* child, Options options, QWidget* parent = nullptr);
    ~DropTarget() override;

    QWidget* child() const { return m_child; }
    const Options& options() const { return m_options; }
    // The owner's `enabled` switch.
    void setDropEnabled(bool enabled);
    bool dropEnabled() const { return m_options.enabled; }
    void setAcceptedKinds(QSet<DropItemKind> kinds) { m_options.acceptedKinds = std::move(kinds); }

    // DropTargetNode
    bool isDropEnabled() const override;
    QWidget* renderBox() override { return this; }
    engine::EngineView* view() const override;
    QSet<DropItemKind> acceptedKinds() const override { return m_options.acceptedKinds; }
    DropOperation operation() const override { return m_options.operation; }
    std::function<bool(const DragDetails&)> willAccept() const override { return m_options.onWillAccept; }
    void handleDragEntered(const DragDetails& details) override;
    void handleDragUpdated(const DragDetails& details) override;
    void handleDragExited() override;
    DropCallback dropCallback() const override { return m_options.onDrop; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QPointer<QWidget> m_child;
    Options m_options;
    QPointer<DesktopDrop> m_drop;
};

} // namespace velk::tarvel
