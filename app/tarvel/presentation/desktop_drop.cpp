/*
 * Receives drag messages from the native side of the drop channel and turns them into calls on
 * registered drop targets. Enter and update messages store the position and previews, tell the raw
 * listeners, then hit-test and send the targets exit, enter or update. A drop runs as a coroutine
 * that parses the items, clears the drag state, waits for the target's callback, asks for the
 * native session to be released and only then answers. Targets are held as raw pointers, so they
 * must unregister before they die; since callbacks can change the lists, loops that call out run
 * over copies and look up registration again.
 */
#include "tarvel/presentation/desktop_drop.h"

#include "core/system/error_reporter.h"
#include "core/system/log_categories.h"
#include "engine/engine.h"
#include "engine/engine_view.h"
#include "tarvel/presentation/drop_channel_call.h"
#include "tarvel/presentation/drop_offer.h"
#include "tarvel/presentation/drop_values.h"

#include <QApplication>
#include <QDebug>
#include <QPointer>
#include <QWidget>
#include <QtMath>

#include <algorithm>

namespace velk::tarvel {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;

QString DropEvent::toString() const
{
    // The starting value already fits Type::enter, so the switch replaces it only for the other
    // types.
    const char* name = "DropEnterEvent";
    switch (type) {
    case Type::enter:
        break;
    case Type::update:
        name = "DropUpdateEvent";
        break;
    case Type::exit:
        name = "DropExitEvent";
        break;
    case Type::done:
        name = "DropDoneEvent";
        break;
    }
    return QStringLiteral("%1(%2)").arg(QLatin1String(name), offsetText(position));
}

// With only directories accepted and one file preview, an incomplete offer matches and a complete
// one does not. A target may therefore be entered while hovering and still be refused at the drop.
bool matchesAcceptedKinds(const QSet<DropItemKind>& acceptedKinds, const QList<DropItemPreview>& previews,
                          bool isComplete)
{
    // An empty list that is still incomplete may yet bring something acceptable; an empty complete
    // one has nothing to take.
    if (previews.isEmpty())
        return !isComplete;
    for (const DropItemPreview& preview : previews) {
        if (acceptedKinds.contains(preview.kind))
            return true;
        if (!isComplete && preview.kind == DropItemKind::file &&
            acceptedKinds.contains(DropItemKind::directory))
            return true;
    }
    return false;
}

namespace {

// The message's position: "x" and "y" of a map, or the first two elements of a list; numbers only.
std::optional<QPointF> dropMessageOffset(const EncodableValue& arguments)
{
    std::optional<double> x;
    std::optional<double> y;
    if (arguments.is<EncodableMap>()) {
        x = drop_values::number(arguments[QStringLiteral("x")]);
        y = drop_values::number(arguments[QStringLiteral("y")]);
    } else if (arguments.is<EncodableList>() && arguments.as<EncodableList>().size() >= 2) {
        x = drop_values::number(arguments.as<EncodableList>()[0]);
        y = drop_values::number(arguments.as<EncodableList>()[1]);
    }
    // Half a position is dropped whole, so a caller never mixes a new x with an old y.
    if (!x || !y)
        return std::nullopt;
    return QPointF(*x, *y);
}

// The previews to hit-test with, and whether that list is final or may still change.
struct HoverOffer {
    QList<DropItemPreview> previews;
    bool isComplete = false;
};

// Looks in order at a nested "offer" map, the message itself, the fallback and finally a single
// placeholder of kind file. The first source that applies supplies both the previews and the
// completeness flag, so the two stay matched.
HoverOffer hoverOfferOf(const EncodableValue& arguments,
                        const std::optional<QList<DropItemPreview>>& fallback, bool fallbackComplete)
{
    if (arguments.is<EncodableMap>()) {
        const EncodableValue& offer = arguments[QStringLiteral("offer")];
        if (offer.is<EncodableMap>()) {
            const DropOffer read = DropOffer::fromMap(offer);
            return {read.previews, read.isComplete};
        }
        // Separates a message that describes items from one that only carries a position. Without
        // this check, a bare position would be read as an offer and replace the previews
        // remembered from the enter message.
        if (arguments.contains(QStringLiteral("items")) || arguments.contains(QStringLiteral("files")) ||
            arguments.contains(QStringLiteral("strings"))) {
            const DropOffer read = DropOffer::fromMap(arguments);
            return {read.previews, read.isComplete};
        }
    }
    if (fallback)
        return {*fallback, fallbackComplete};
    // Nothing described: something is dragged, maybe a file.
    return {{DropItemPreview{}}, false};
}

// Where a widget is painted among the view's widgets: later siblings and children paint on top.
QList<int> desktopDropStackPath(const QWidget* widget, const QWidget* view)
{
    // Built from the widget upwards, so each index is prepended and the outermost comes first. A
    // widget at index 1 inside a parent at index 2 of the view gets {2, 1}.
    QList<int> path;
    for (const QWidget* w = widget; w && w != view; w = w->parentWidget()) {
        const QWidget* parent = w->parentWidget();
        // The index counts all child objects, not only widgets; the numbers may have gaps, but
        // their order among siblings holds.
        path.prepend(parent ? int(parent->children().indexOf(const_cast<QWidget*>(w))) : 0);
    }
    return path;
}

QList<engine::EngineView*> renderedEngineViews()
{
    QList<engine::EngineView*> views;
    // The running engine's view goes first, so its targets become candidates before those of other
    // views.
    if (engine::Engine* running = engine::Engine::current(); running && running->view())
        views << running->view();
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* view = qobject_cast<engine::EngineView*>(widget); view && !views.contains(view))
            views << view;
    }
    return views;
}

// Rethrows to get at the exception's type, so the pointer must not be null.
QString dropFailureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Sends a single error answer: a wrong type becomes "type_error", a channel error keeps its own
// code and message, and anything else becomes "drop_error". The specific handlers must stay ahead
// of the catch-all.
void answerDropFailure(engine::MethodResult& result, std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const DropTypeError& error) {
        result.error(QStringLiteral("type_error"), QString::fromUtf8(error.what()));
    } catch (const DropChannelError& error) {
        result.error(error.code(), error.message());
    } catch (...) {
        result.error(QStringLiteral("drop_error"), dropFailureText(std::current_exception()));
    }
}

// Built outside the coroutines (GCC 12 trips over string literals in braced lists inside them).
EncodableValue releaseArguments(const QString& sessionId)
{
    return EncodableMap{{EncodableValue("sessionId"), EncodableValue(sessionId)}};
}

// Both spellings of the key carry the same bytes, so a receiver that reads either one finds the
// bookmark.
EncodableValue bookmarkArguments(const QByteArray& bookmark)
{
    return EncodableMap{{EncodableValue("appleBookmark"), EncodableValue(bookmark)},
                        {EncodableValue("apple-bookmark"), EncodableValue(bookmark)}};
}

} // namespace

// Only makes the channel; the handler follows with the first registered target. The channel is
// shared so that a drop in progress can keep it beyond this object.
DesktopDrop::DesktopDrop(engine::BinaryMessenger* messenger, QObject* parent)
    : QObject(parent),
      m_channel(std::make_shared<engine::MethodChannel>(messenger, QString::fromLatin1(kDropChannelName)))
{
}

DesktopDrop::~DesktopDrop()
{
    // The handler captures this object and the channel may outlive it, so the handler has to go
    // here.
    if (m_handlerInstalled)
        m_channel->setMethodCallHandler({});
}

DesktopDrop& DesktopDrop::instance()
{
    // Lives until the process ends, like the engine it talks through.
    static DesktopDrop* drop = [] {
        // The first call decides for good: an instance made before any engine runs stays on its
        // own hub even if an engine starts later.
        if (engine::Engine* running = engine::Engine::current())
            return new DesktopDrop(running->applicationMessenger());
        auto* detached = new engine::MessengerHub();
        return new DesktopDrop(detached->application());
    }();
    return *drop;
}

void DesktopDrop::installHandler()
{
    m_channel->setMethodCallHandler(
        [this](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
            handleNativeCall(call, std::move(result));
        });
    m_handlerInstalled = true;
}

void DesktopDrop::registerTarget(DropTargetNode* target)
{
    // The handler stays in place when the last target leaves, and it is set again when the first
    // one of a new round arrives.
    if (!m_handlerInstalled || m_registered.isEmpty())
        installHandler();
    if (!m_registered.contains(target))
        m_registered.append(target);
}

// Clears both lists, because the loops that deliver events check them before they touch a target.
void DesktopDrop::unregisterTarget(DropTargetNode* target)
{
    m_entered.removeAll(target);
    m_registered.removeAll(target);
}

void DesktopDrop::notifyTargetDisabled(DropTargetNode* target)
{
    // Removal comes before the call, so the target gets one exit even if its handler comes back
    // here. The other exit paths skip disabled targets, which leaves this one to tell them.
    if (m_entered.removeAll(target) > 0)
        target->handleDragExited();
}

int DesktopDrop::addRawListener(RawListener listener)
{
    // Ids count up from 1, so removing an id that has already gone does not hit a later listener.
    const int id = m_nextListenerId++;
    m_rawListeners.append({id, std::move(listener)});
    return id;
}

void DesktopDrop::removeRawListener(int id)
{
    m_rawListeners.removeIf([id](const auto& entry) { return entry.first == id; });
}

void DesktopDrop::tellRawListeners(DropEvent::Type type, QPointF position)
{
    // A copy, because a listener may add or remove listeners while it runs. One removed during the
    // round still hears this event.
    const auto listeners = m_rawListeners;
    const DropEvent event{type, position};
    for (const auto& [id, listener] : listeners)
        listener(event);
}

// Keeps a later drag from inheriting this one's position or previews. The entered targets are not
// touched; the exit and drop paths deal with them.
void DesktopDrop::clearDragState()
{
    m_lastPosition.reset();
    m_lastPreviews.reset();
    m_lastComplete = false;
}

// Each of the four messages is known by two names. Enter, update and exit are handled at once and
// answered here, while a drop takes the result along and answers for itself.
void DesktopDrop::handleNativeCall(const engine::MethodCall& call,
                                   std::unique_ptr<engine::MethodResult> result)
{
    const QString& method = call.method;
    try {
        if (method == QLatin1String("onDragEntered") || method == QLatin1String("entered")) {
            handleEnter(call.arguments);
        } else if (method == QLatin1String("onDragUpdated") || method == QLatin1String("updated")) {
            handleUpdate(call.arguments);
        } else if (method == QLatin1String("onDragExited") || method == QLatin1String("exited")) {
            handleExit(call.arguments);
        } else if (method == QLatin1String("onDragDone") || method == QLatin1String("performOperation")) {
            // Answered when the drop callback has finished; later messages are handled meanwhile.
            handleDone(call.arguments, std::move(result));
            // The result has been moved away, so falling through to the success call would use an
            // empty pointer.
            return;
        } else {
            // The engine's not-implemented answer carries no text, so the name goes to the log.
            qCWarning(logDrop).noquote() << QStringLiteral("Unhandled method %1").arg(method);
            result->notImplemented();
            return;
        }
    } catch (...) {
        // An exception from a listener or target during enter, update or exit becomes the answer.
        // What handleDone throws stays inside its coroutine, so the result is still held here.
        answerDropFailure(*result, std::current_exception());
        return;
    }
    result->success();
}

void DesktopDrop::handleEnter(const EncodableValue& arguments)
{
    const QPointF position = dropMessageOffset(arguments).value_or(QPointF());
    // No fallback is passed: an enter starts a new drag and must not take previews from an earlier
    // one.
    const HoverOffer offer = hoverOfferOf(arguments, std::nullopt, false);
    // Stored before anyone is told, so callbacks that ask for the last position get the current
    // one.
    m_lastPosition = position;
    m_lastPreviews = offer.previews;
    m_lastComplete = offer.isComplete;
    tellRawListeners(DropEvent::Type::enter, position);
    dispatchHover(position, offer.isComplete, offer.previews);
}

// Whatever the message leaves out comes from the previous one. After an enter at (10, 20) with two
// previews, an update holding only x 15 and y 20 moves the point and keeps both previews and their
// completeness.
void DesktopDrop::handleUpdate(const EncodableValue& arguments)
{
    const QPointF position = dropMessageOffset(arguments).value_or(m_lastPosition.value_or(QPointF()));
    const HoverOffer offer = hoverOfferOf(arguments, m_lastPreviews, m_lastComplete);
    m_lastPosition = position;
    m_lastPreviews = offer.previews;
    m_lastComplete = offer.isComplete;
    tellRawListeners(DropEvent::Type::update, position);
    dispatchHover(position, offer.isComplete, offer.previews);
}

void DesktopDrop::handleExit(const EncodableValue& arguments)
{
    // Read before the state is cleared, since the last position is the fallback.
    const QPointF position = dropMessageOffset(arguments).value_or(m_lastPosition.value_or(QPointF()));
    clearDragState();
    tellRawListeners(DropEvent::Type::exit, position);
    dispatchExitAll();
}

// Takes its arguments by value, because the caller's references may be gone once the coroutine
// first waits. Every path through it answers the result once.
QCoro::Task<> DesktopDrop::handleDone(EncodableValue arguments, std::unique_ptr<engine::MethodResult> result)
{
    // Kept here: the drop callback may run long, and nothing of this object is touched after it.
    std::shared_ptr<engine::MethodChannel> channel = m_channel;
    std::optional<QString> sessionId;
    DropItems items;
    QPointF position;
    try {
        position = dropMessageOffset(arguments).value_or(m_lastPosition.value_or(QPointF()));
        const EncodableValue& session = arguments[QStringLiteral("sessionId")];
        if (session.is<QString>())
            sessionId = session.as<QString>();
        // "rawText" repeats the dropped text, which the items already carry; it is not used.
        items = parseDropItems(arguments, m_channel);
    } catch (...) {
        // Malformed: the hover state stays and nothing is released.
        answerDropFailure(*result, std::current_exception());
        co_return;
    }
    // Comes after parsing, which may need the last position, and before the first wait. A new drag
    // that begins while the callback runs can then store its own state without having it wiped
    // here.
    clearDragState();

    // Failures are kept and answered at the end, so a failed drop still gets its session released;
    // besides, a coroutine may not wait inside a catch block.
    std::exception_ptr dropFailure;
    try {
        tellRawListeners(DropEvent::Type::done, position);
        auto dispatch = dispatchDrop(position, items);
        // A throwing drop callback is already reported in dispatchDrop and does not get here, so
        // the native side still sees success. What does arrive comes from raw listeners, the hit
        // test or exit handlers.
        co_await dispatch;
    } catch (...) {
        dropFailure = std::current_exception();
    }

    std::exception_ptr releaseFailure;
    // Without a session id there is nothing to release. A native side that does not implement the
    // release is not treated as a failure.
    if (sessionId && !sessionId->isEmpty()) {
        try {
            auto release = invokeDropChannel(channel, QStringLiteral("releaseDropSession"),
                                             releaseArguments(*sessionId));
            co_await release;
        } catch (const DropChannelNotImplemented&) {
        } catch (...) {
            releaseFailure = std::current_exception();
        }
    }
    // When both steps failed, the release failure is the one answered.
    if (releaseFailure)
        answerDropFailure(*result, releaseFailure);
    else if (dropFailure)
        answerDropFailure(*result, dropFailure);
    else
        result->success();
}

// Collects candidates from front to back, then asks them one by one, so the result holds one hit
// at most. The position is taken as lying inside the view, not on the screen.
QList<DesktopDrop::TargetHit> DesktopDrop::hitTestTargets(QPointF globalPosition, bool isComplete,
                                                          const QList<DropItemPreview>& previews)
{
    QList<DropTargetNode*> taking;
    QList<engine::EngineView*> views;
    const QList<DropTargetNode*> registered = m_registered;
    for (DropTargetNode* target : registered) {
        QWidget* box = target->renderBox();
        if (!target->isDropEnabled() || !box || !box->isVisible())
            continue;
        taking.append(target);
        if (engine::EngineView* view = target->view(); view && !views.contains(view))
            views.append(view);
    }
    if (taking.isEmpty())
        return {};
    // Only when no usable target names its view are all engine views searched.
    if (views.isEmpty())
        views = renderedEngineViews();

    struct Candidate {
        DropTargetNode* target;
        QPointF localPosition;
    };
    QList<Candidate> candidates;
    QSet<DropTargetNode*> seen;
    // Rounds down rather than towards zero: x = -0.5 becomes -1 and falls outside the view, where
    // truncation would give 0 and hit its edge.
    const QPoint point(qFloor(globalPosition.x()), qFloor(globalPosition.y()));
    for (engine::EngineView* view : views) {
        if (!view->rect().contains(point))
            continue;
        // Null when no child lies under the point; the walk then starts at the view itself.
        QWidget* hit = view->childAt(point);
        // The innermost widget under the point, then its ancestors up to the view.
        for (QWidget* w = hit ? hit : view; w; w = w->parentWidget()) {
            // Casts across from widget to target interface; ordinary widgets give null and are
            // passed over.
            auto* node = dynamic_cast<DropTargetNode*>(w);
            if (node && taking.contains(node) && !seen.contains(node)) {
                seen.insert(node);
                // Mapped into the target's own coordinates with fractions kept: for a box at (100,
                // 50), the point (120.5, 60) becomes (20.5, 10).
                candidates.append({node, w->mapFrom(view, globalPosition)});
            }
            if (w == view)
                break;
        }
        // Targets behind what was hit (overlapping siblings) still count, frontmost first.
        QList<QWidget*> behind;
        // The walk above follows a single parent chain, so a target covered by a sibling would be
        // missed without this second pass.
        for (DropTargetNode* node : taking) {
            QWidget* box = node->renderBox();
            if (seen.contains(node) || !view->isAncestorOf(box))
                continue;
            // The box in view coordinates: 40 by 30 at (100, 50) contains x from 100 to 139 and y
            // from 50 to 79.
            const QRect area(box->mapTo(view, QPoint()), box->size());
            if (area.contains(point))
                behind.append(box);
        }
        // Compares index by index, larger first: {2, 1} comes before {2}, and {2} before {0}, so a
        // child precedes its parent and a later sibling an earlier one.
        std::sort(behind.begin(), behind.end(), [view](QWidget* a, QWidget* b) {
            return desktopDropStackPath(a, view) > desktopDropStackPath(b, view);
        });
        for (QWidget* box : behind) {
            auto* node = dynamic_cast<DropTargetNode*>(box);
            seen.insert(node);
            candidates.append({node, box->mapFrom(view, globalPosition)});
        }
    }

    // A candidate that declines lets the next one behind it have the drag.
    for (const Candidate& candidate : candidates) {
        const QSet<DropItemKind> kinds = candidate.target->acceptedKinds();
        // The empty set needs its own test, since matchesAcceptedKinds would say yes to it for an
        // empty, incomplete offer.
        if (kinds.isEmpty() || !matchesAcceptedKinds(kinds, previews, isComplete))
            continue;
        DragDetails details{previews, candidate.localPosition, globalPosition};
        if (const auto willAccept = candidate.target->willAccept()) {
            bool accepted = false;
            try {
                accepted = willAccept(details);
            } catch (...) {
                // A throwing check is reported and counts as a refusal, so the remaining
                // candidates still get their turn.
                reportError(std::current_exception(), QStringLiteral("in DropTarget.onWillAccept"));
                accepted = false;
            }
            if (!accepted)
                continue;
            // The check may have removed the target.
            if (!m_registered.contains(candidate.target))
                continue;
        }
        return {TargetHit{candidate.target, candidate.localPosition, std::move(details)}};
    }
    return {};
}

// Exits are sent before enters, so moving from one target to another never shows both as entered.
void DesktopDrop::dispatchHover(QPointF position, bool isComplete, const QList<DropItemPreview>& previews)
{
    const QList<TargetHit> hits = hitTestTargets(position, isComplete, previews);
    const QList<DropTargetNode*> entered = m_entered;
    for (DropTargetNode* target : entered) {
        const bool stillHit = std::any_of(hits.begin(), hits.end(),
                                          [target](const TargetHit& h) { return h.target == target; });
        // The second test catches a target that an earlier exit handler has already taken off the
        // list.
        if (stillHit || !m_entered.contains(target))
            continue;
        m_entered.removeAll(target);
        if (target->isDropEnabled())
            target->handleDragExited();
    }
    for (const TargetHit& hit : hits) {
        // An exit callback may have removed the target meanwhile.
        if (!m_registered.contains(hit.target))
            continue;
        // Membership decides, not the message's name: an update that moves onto a new target
        // reaches it as an enter.
        if (!m_entered.contains(hit.target)) {
            m_entered.append(hit.target);
            hit.target->handleDragEntered(hit.details);
        } else {
            hit.target->handleDragUpdated(hit.details);
        }
    }
}

void DesktopDrop::dispatchExitAll()
{
    const QList<DropTargetNode*> entered = m_entered;
    // Emptied before any handler runs, so a handler that asks finds no target entered.
    m_entered.clear();
    for (DropTargetNode* target : entered) {
        // An earlier handler may have unregistered a target still in the copy, so registration is
        // checked before the pointer is used.
        if (m_registered.contains(target) && target->isDropEnabled())
            target->handleDragExited();
    }
}

QCoro::Task<> DesktopDrop::dispatchDrop(QPointF position, DropItems items)
{
    // This object may be destroyed while a callback is awaited; the guard is then null and is
    // tested before any member is read.
    QPointer<DesktopDrop> self(this);
    // The dropped items are final, so the kinds are matched strictly: a target for directories
    // that was entered on a file preview is passed over if the item really is a file.
    const QList<TargetHit> hits = hitTestTargets(position, true, previewsFromDropItems(items));
    // Entered targets are told the drag has left before the drop callback starts, including the
    // one about to receive the drop.
    if (!m_entered.isEmpty())
        dispatchExitAll();
    for (const TargetHit& hit : hits) {
        if (!self || !m_registered.contains(hit.target))
            continue;
        DropDetails details{items, hit.localPosition, position, hit.target->operation()};
        // A copy: the target may go while its callback runs.
        const DropCallback callback = hit.target->dropCallback();
        if (!callback)
            continue;
        try {
            auto dropped = callback(std::move(details));
            co_await dropped;
        } catch (...) {
            reportError(std::current_exception(), QStringLiteral("in DropTarget drop callback"));
        }
    }
}

QCoro::Task<bool> DesktopDrop::securityScopedCall(QString method, QByteArray bookmark,
                                                  bool answerWithoutValue)
{
    auto call = invokeDropChannel(m_channel, method, bookmarkArguments(bookmark));
    const EncodableValue reply = co_await call;
    // A reply without a value takes the caller's default, false for start and true for stop; any
    // other reply that is not a boolean throws.
    if (reply.isNull())
        co_return answerWithoutValue;
    if (!reply.is<bool>())
        throw DropTypeError(QStringLiteral("%1 answered with no boolean").arg(method));
    co_return reply.as<bool>();
}

QCoro::Task<bool> DesktopDrop::startAccessingSecurityScopedResource(QByteArray bookmark)
{
    if (bookmark.isEmpty())
        co_return false;
    auto call = securityScopedCall(QStringLiteral("startAccessingSecurityScopedResource"), bookmark, false);
    co_return co_await call;
}

QCoro::Task<bool> DesktopDrop::stopAccessingSecurityScopedResource(QByteArray bookmark)
{
    if (bookmark.isEmpty())
        co_return true;
    auto call = securityScopedCall(QStringLiteral("stopAccessingSecurityScopedResource"), bookmark, true);
    co_return co_await call;
}

QCoro::Task<bool> DesktopDrop::startAccessingSecurityScopedResource(const TarvelItem& item)
{
    // An item without a bookmark passes as an empty one and is settled without the channel. This
    // overload is no coroutine: it reads the item before returning, so the item need not outlive
    // the call.
    return startAccessingSecurityScopedResource(item.appleBookmark().value_or(QByteArray()));
}

QCoro::Task<bool> DesktopDrop::stopAccessingSecurityScopedResource(const TarvelItem& item)
{
    return stopAccessingSecurityScopedResource(item.appleBookmark().value_or(QByteArray()));
}

} // namespace velk::tarvel
