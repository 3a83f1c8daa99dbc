#pragma once

#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "tarvel/domain/drop_item_preview.h"
#include "tarvel/presentation/drop_details.h"
#include "tarvel/presentation/drop_items.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace velk::engine {
class EngineView;
}

namespace velk::tarvel {

// What DesktopDrop needs of a drop target.
class DropTargetNode {
public:
    virtual ~DropTargetNode() = default;

    // Alive, its `enabled` parameter true and shown.
    virtual bool isDropEnabled() const = 0;
    // The widget that is hit-tested.
    virtual QWidget* renderBox() = 0;
    // The view that shows the target, when it knows one.
    virtual engine::EngineView* view() const = 0;
    virtual QSet<DropItemKind> acceptedKinds() const = 0;
    virtual DropOperation operation() const = 0;
    // A further accept check; none when the target has none.
    virtual std::function<bool(const DragDetails&)> willAccept() const = 0;
    virtual void handleDragEntered(const DragDetails& details) = 0;
    virtual void handleDragUpdated(const DragDetails& details) = 0;
    virtual void handleDragExited() = 0;
    // The drop callback, copied so that the drop handling can wait for it even if the target goes.
    virtual DropCallback dropCallback() const = 0;
};

// A drag event as raw listeners see it, before the targets do.
struct DropEvent {
    enum class Type { enter, update, exit, done };
    Type type = Type::enter;
    QPointF position;

    // "DropEnterEvent(Offset(1.0, 2.0))".
    QString toString() const;
};

// The application's end of the drop channel: keeps the state of the one drag under way, finds the
// drop target under the pointer and delivers enter, update, exit and drop to it, and releases the
// native drop session after a drop. One per process (instance()); tests make their own over a
// messenger they script.
class DesktopDrop : public QObject {
    Q_OBJECT
public:
    explicit DesktopDrop(engine::BinaryMessenger* messenger, QObject* parent = nullptr);
    ~DesktopDrop() override;

    // The process's one instance, made on first use over the running engine's application end
    // (over a channel that nobody answers when no engine runs).
    static DesktopDrop& instance();

    std::shared_ptr<engine::MethodChannel> channel() const { return m_channel; }

    // Installs the channel handler when needed; each target is registered once.
    void registerTarget(DropTargetNode* target);
    // Forgets the target without telling it anything.
    void unregisterTarget(DropTargetNode* target);
    // A target that stopped being enabled: told that the drag left when it had entered.
    void notifyTargetDisabled(DropTargetNode* target);

    // False at once for an empty bookmark; otherwise the native answer (false when it has no value).
    // Channel failures, not implemented included, are thrown.
    QCoro::Task<bool> startAccessingSecurityScopedResource(QByteArray bookmark);
    // True at once for an empty bookmark; otherwise the native answer (true when it has no value).
    QCoro::Task<bool> stopAccessingSecurityScopedResource(QByteArray bookmark);
    QCoro::Task<bool> startAccessingSecurityScopedResource(const TarvelItem& item);
    QCoro::Task<bool> stopAccessingSecurityScopedResource(const TarvelItem& item);

    // Nothing in the application listens; kept for diagnostics and tests.
    using RawListener = std::function<void(const DropEvent&)>;
    int addRawListener(RawListener listener);
    void removeRawListener(int id);

    struct TargetHit {
        DropTargetNode* target = nullptr;
        QPointF localPosition;
        DragDetails details;
    };
    // The innermost accepting target under the position, if any.
    QList<TargetHit> hitTestTargets(QPointF globalPosition, bool isComplete,
                                    const QList<DropItemPreview>& previews);

    const QList<DropTargetNode*>& registeredTargets() const { return m_registered; }
    const QList<DropTargetNode*>& enteredTargets() const { return m_entered; }
    std::optional<QPointF> lastPosition() const { return m_lastPosition; }
    bool handlerInstalled() const { return m_handlerInstalled; }

private:
    void installHandler();
    void handleNativeCall(const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result);
    void handleEnter(const engine::EncodableValue& arguments);
    void handleUpdate(const engine::EncodableValue& arguments);
    void handleExit(const engine::EncodableValue& arguments);
    QCoro::Task<> handleDone(engine::EncodableValue arguments, std::unique_ptr<engine::MethodResult> result);
    QCoro::Task<> dispatchDrop(QPointF position, DropItems items);
    void dispatchHover(QPointF position, bool isComplete, const QList<DropItemPreview>& previews);
    void dispatchExitAll();
    void clearDragState();
    void tellRawListeners(DropEvent::Type type, QPointF position);
    QCoro::Task<bool> securityScopedCall(QString method, QByteArray bookmark, bool answerWithoutValue);

    std::shared_ptr<engine::MethodChannel> m_channel;
    QList<DropTargetNode*> m_registered;
    QList<DropTargetNode*> m_entered;
    QList<std::pair<int, RawListener>> m_rawListeners;
    int m_nextListenerId = 1;
    std::optional<QPointF> m_lastPosition;
    std::optional<QList<DropItemPreview>> m_lastPreviews;
    bool m_lastComplete = false;
    bool m_handlerInstalled = false;
};

// Whether a target accepting these kinds takes a drag with these previews. An incomplete offer may
// hide a directory behind a file preview.
bool matchesAcceptedKinds(const QSet<DropItemKind>& acceptedKinds, const QList<DropItemPreview>& previews,
                          bool isComplete);

} // namespace velk::tarvel
