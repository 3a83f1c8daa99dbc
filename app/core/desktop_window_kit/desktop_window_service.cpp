/*
 * Opens sub-windows through the host and answers the calls that windows send each other. Incoming
 * calls pass from the host's handler to handleCall; an opening runs through opening, reuseOrCreate
 * and creating, which waits until the new window reports ready with its token. Openings under way,
 * startups and reusable ids live in maps that other calls may change during a co_await. The
 * coroutines of an opening therefore look entries up again after a wait, and check a QPointer to
 * the service before they touch its members.
 */
#include "core/desktop_window_kit/desktop_window_service.h"

#include "core/desktop_window_kit/window_completion.h"
#include "core/desktop_window_kit/window_errors.h"

#include <QPointer>
#include <QUuid>

#include <cmath>

namespace velk {

// A window being opened: its id once the host has made it, and the ready report's outcome
// (none when it closed first).
struct DesktopWindowService::Startup {
    // Unset until createWindow has returned. A ready report may arrive before that, but a closed
    // report can be matched only once it is set.
    std::optional<qint64> windowId;
    std::shared_ptr<WindowCompletion<std::optional<qint64>>> ready =
        std::make_shared<WindowCompletion<std::optional<qint64>>>();
};

// A reuse-policy opening under way, shared by every request for the same key.
struct DesktopWindowService::PendingOpen {
    // Held by shared pointer so that waiters can still read the outcome after the entry has left
    // the map.
    std::shared_ptr<WindowCompletion<qint64>> result = std::make_shared<WindowCompletion<qint64>>();
};

namespace {

bool isMethod(const QString& method, const char* name)
{
    return method == QLatin1String(name);
}

// Converts by the exact stored type and recurses into lists and maps. A type that is not listed
// raises, so one such element deep inside fails the whole reply.
JsonValue variantToJson(const QVariant& value)
{
    if (value.isNull())
        return JsonValue();
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return JsonValue(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QStringList:
        return JsonValue(value.toStringList());
    case QMetaType::QVariantList: {
        std::vector<JsonValue> elements;
        for (const QVariant& element : value.toList())
            elements.push_back(variantToJson(element));
        return JsonValue::array(std::move(elements));
    }
    case QMetaType::QVariantMap:
        return windowReplyToJson(value.toMap());
    default:
        throw WindowChannelError(QStringLiteral("error"),
                                 QStringLiteral("Converting object to an encodable object failed: %1")
                                     .arg(QString::fromLatin1(value.metaType().name())));
    }
}

// A service that ended while one of its waits was under way leaves the rest of the work undone.
void stillAlive(const QPointer<DesktopWindowService>& service)
{
    if (!service)
        throw WindowStateError(QStringLiteral("The desktop window service has ended"));
}

// Calls that arrive after the service has gone get the not-implemented reply.
QCoro::Task<JsonValue> forwardCall(QPointer<DesktopWindowService> service, qint64 callerId, QString method,
                                   JsonValue argument)
{
    if (!service)
        throw WindowNotImplementedError(method);
    auto handleCallTask = service->handleCall(callerId, std::move(method), std::move(argument));
    co_return co_await handleCallTask;
}

} // namespace

JsonValue windowReplyToJson(const QVariantMap& reply)
{
    JsonValue object = JsonValue::object();
    for (auto it = reply.cbegin(); it != reply.cend(); ++it)
        object.insert(it.key(), variantToJson(it.value()));
    return object;
}

DesktopWindowService::DesktopWindowService(std::shared_ptr<WindowHost> host, qint64 ownWindowId,
                                           QSet<QString> registeredTypes, Timeouts timeouts, QObject* parent)
    : QObject(parent), m_host(std::move(host)), m_ownId(ownWindowId), m_types(std::move(registeredTypes)),
      m_timeouts(timeouts)
{
    // The host is shared and may outlive this service, so the handler holds a QPointer instead of
    // a bare this, and forwardCall tests it on each call.
    QPointer<DesktopWindowService> self(this);
    m_host->setCallHandler([self](qint64 callerId, QString method, JsonValue argument) {
        return forwardCall(self, callerId, std::move(method), std::move(argument));
    });
}

DesktopWindowService::~DesktopWindowService() = default;

QCoro::Task<qint64> DesktopWindowService::open(WindowConfig config)
{
    // Taken first, because the config is moved away in the next statement.
    const JsonValue request = config.toJson();
    auto openingTask = opening(std::move(config), request, m_ownId);
    co_return co_await openingTask;
}

// Open, ready, closed and peers are answered in the main window alone. Elsewhere they fall through
// to the not-implemented error at the end, as does a closed call whose caller id is not positive.
QCoro::Task<JsonValue> DesktopWindowService::handleCall(qint64 callerId, QString method, JsonValue argument)
{
    if (isMain() && isMethod(method, window_method::kOpen)) {
        if (!argument.isObject())
            throw WindowTypeError(QStringLiteral("Window open argument must be a map"));
        WindowConfig config = WindowConfig::fromJson(argument);
        // The caller's map is passed on as it came, so entries that WindowConfig does not read
        // still reach the new window.
        auto openingTask = opening(std::move(config), argument, callerId);
        const qint64 id = co_await openingTask;
        co_return JsonValue(id);
    }
    if (isMain() && isMethod(method, window_method::kReady)) {
        const auto token = argument.asString();
        if (!token)
            throw WindowTypeError(QStringLiteral("Window ready token must be a string"));
        handleReady(callerId, *token);
        co_return JsonValue();
    }
    if (isMain() && isMethod(method, window_method::kClosed) && callerId > 0) {
        handleClosed(callerId);
        co_return JsonValue();
    }
    if (isMain() && isMethod(method, window_method::kPeers)) {
        // The main window has id 0 and comes first: with peers 3 and 5 the answer is [0, 3, 5].
        std::vector<JsonValue> ids{JsonValue(0)};
        for (qint64 id : m_peers)
            ids.emplace_back(id);
        co_return JsonValue::array(std::move(ids));
    }
    if (isMethod(method, window_method::kMessage)) {
        const auto message = WindowMessage::fromJson(argument);
        if (!message)
            throw WindowChannelError(QStringLiteral("invalid_window_message"));
        emit messageReceived(*message);
        co_return JsonValue();
    }
    if (isMethod(method, window_method::kRequest)) {
        auto answerRequestTask = answerRequest(std::move(argument));
        co_return co_await answerRequestTask;
    }
    throw WindowNotImplementedError(method);
}

QCoro::Task<JsonValue> DesktopWindowService::answerRequest(JsonValue argument)
{
    const auto message = WindowMessage::fromJson(argument);
    if (!message)
        throw WindowChannelError(QStringLiteral("invalid_window_message"));
    const auto handler = m_handlers.find(message->type);
    if (handler == m_handlers.end())
        throw WindowChannelError(QStringLiteral("unhandled_window_request"));
    // A copy, since the handler may be replaced or removed while its task is suspended, and a
    // lambda's captures must outlive the coroutine it started.
    RequestHandler answer = handler->second;
    auto answerTask = answer(*message);
    const QVariantMap reply = co_await answerTask;
    // Through JSON text and back, so the reply holds nothing but JSON values.
    QString text;
    try {
        text = windowReplyToJson(reply).toCompactString();
    } catch (const JsonWriteError& error) {
        throw WindowChannelError(QStringLiteral("error"), QString::fromUtf8(error.what()));
    }
    co_return JsonValue::parseOrThrow(text);
}

// An empty handler removes the entry, after which requests of that type fail as unhandled. A
// second handler for the same type replaces the first.
void DesktopWindowService::setRequestHandler(const QString& type, RequestHandler handler)
{
    if (handler)
        m_handlers[type] = std::move(handler);
    else
        m_handlers.erase(type);
}

// Completes the startup that owns the token; an unknown token is ignored, for instance one whose
// opening has already ended. Once the window id is known, a report from another caller is dropped.
// Before that the caller's id is accepted as it is, and creating compares it with the real id
// later.
void DesktopWindowService::handleReady(qint64 callerId, const QString& token)
{
    const auto it = m_startups.find(token);
    if (it == m_startups.end())
        return;
    const std::shared_ptr<Startup> startup = it->second;
    if (startup->windowId && *startup->windowId != callerId)
        return;
    if (!startup->ready->isDone() && callerId > 0)
        startup->ready->complete(callerId);
}

// Drops the window from the peers and the reusable ids, then wakes an opening that still waits for
// its ready report, so that it fails at once instead of running into the timeout. The signal comes
// last, so listeners already see peers() without the window.
void DesktopWindowService::handleClosed(qint64 callerId)
{
    m_peers.removeAll(callerId);
    for (auto it = m_reusable.begin(); it != m_reusable.end();) {
        if (it->second == callerId)
            it = m_reusable.erase(it);
        else
            ++it;
    }
    for (const auto& [token, startup] : m_startups) {
        if (startup->windowId == callerId && !startup->ready->isDone())
            startup->ready->complete(std::nullopt);
    }
    emit windowClosed(callerId);
}

QCoro::Task<qint64> DesktopWindowService::opening(WindowConfig config, JsonValue request, qint64 openerId)
{
    // The type first: with no page registered every request ends here, whatever its size.
    if (!m_types.contains(config.type))
        throw WindowArgumentError(QStringLiteral("Unregistered desktop window type: ") + config.type);
    // The negated comparison also refuses NaN, because NaN > 0 is false; the finite test catches
    // infinity.
    if (!(config.width > 0) || !(config.height > 0) || !std::isfinite(config.width) ||
        !std::isfinite(config.height))
        throw WindowArgumentError(QStringLiteral("Desktop window size must be positive and finite"));
    // Such a window enters neither m_inFlight nor m_reusable, so a later request by key will not
    // pick it up.
    if (config.policy == WindowOpenPolicy::alwaysNew) {
        auto creatingTask = creating(std::move(config), std::move(request), openerId);
        co_return co_await creatingTask;
    }

    const Key key{config.type, config.businessId};
    // Joins an opening already under way for the key: two quick requests for the same type and
    // business id yield one window and one id, and the second request's title and size are not
    // used. A failure of the first is raised here as well.
    if (const auto it = m_inFlight.find(key); it != m_inFlight.end()) {
        const auto shared = it->second->result;
        auto waitTask = WindowCompletion<qint64>::wait(shared);
        const std::optional<qint64> created = co_await waitTask;
        // The wait has no timeout, so it returns a value or raises, and the optional is never
        // empty here.
        co_return *created;
    }
    const auto pending = std::make_shared<PendingOpen>();
    m_inFlight[key] = pending;
    const QPointer<DesktopWindowService> self(this);
    std::optional<qint64> id;
    std::exception_ptr failure;
    try {
        auto reuseOrCreateTask = reuseOrCreate(key, std::move(config), std::move(request), openerId);
        id = co_await reuseOrCreateTask;
    } catch (...) {
        failure = std::current_exception();
    }
    // The entry goes before the outcome is published, so a waiter that asks again on waking does
    // not join an opening that is already finished.
    if (self) {
        if (const auto it = m_inFlight.find(key); it != m_inFlight.end() && it->second == pending)
            m_inFlight.erase(it);
    }
    // Waiters are told even when the service has ended, as the completion does not belong to it;
    // otherwise they would wait for ever.
    if (failure) {
        pending->result->fail(failure);
        std::rethrow_exception(failure);
    }
    pending->result->complete(*id);
    co_return *id;
}

// Shows the window remembered for the key, or creates one when there is none or it turns out to be
// closed. Other errors from showing are passed on and create nothing.
QCoro::Task<qint64> DesktopWindowService::reuseOrCreate(Key key, WindowConfig config, JsonValue request,
                                                        qint64 openerId)
{
    const QPointer<DesktopWindowService> self(this);
    if (const auto it = m_reusable.find(key); it != m_reusable.end()) {
        const qint64 existing = it->second;
        bool closed = false;
        try {
            auto showTask = show(existing);
            co_await showTask;
        } catch (const WindowChannelError& error) {
            if (error.code() != QLatin1String("window_closed"))
                throw;
            closed = true;
        }
        stillAlive(self);
        if (!closed)
            co_return existing;
        // Looked up again, because handleClosed may have removed the entry during the wait; an
        // entry that now holds another id is left alone.
        if (const auto stale = m_reusable.find(key); stale != m_reusable.end() && stale->second == existing)
            m_reusable.erase(stale);
    }
    auto creatingTask = creating(std::move(config), std::move(request), openerId);
    const qint64 id = co_await creatingTask;
    stillAlive(self);
    // Remembered only after a complete opening, so a window that failed to start is never offered
    // for reuse.
    m_reusable[key] = id;
    co_return id;
}

// Creates a window, prepares and shows it, and yields its id only after its ready report and a
// last check that it is live. When a step after the creation fails, the window is closed again and
// the first failure is raised.
QCoro::Task<qint64> DesktopWindowService::creating(WindowConfig config, JsonValue request, qint64 openerId)
{
    const QPointer<DesktopWindowService> self(this);
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const auto startup = std::make_shared<Startup>();
    // Registered before the window is created, since its ready report may arrive before
    // createWindow returns.
    m_startups[token] = startup;
    // Own copies of the host and the timeout, so that the window can still be closed after the
    // service has ended.
    const std::shared_ptr<WindowHost> host = m_host;
    const auto readyTimeout = m_timeouts.ready;
    const auto forgetStartup = [this, self, token, startup] {
        if (!self)
            return;
        if (const auto it = m_startups.find(token); it != m_startups.end() && it->second == startup)
            m_startups.erase(it);
    };

    // The new window gets the request plus its opener's id and the token that it must send back in
    // its ready report.
    JsonValue launch = request;
    launch.insert(QStringLiteral("openerWindowId"), JsonValue(openerId));
    launch.insert(QStringLiteral("readyToken"), token);

    qint64 id = 0;
    std::exception_ptr failure;
    try {
        auto createWindowTask = host->createWindow(launch.toCompactString());
        id = co_await createWindowTask;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        forgetStartup();
        std::rethrow_exception(failure);
    }
    // From here on handleReady can turn away other callers and handleClosed can find this startup.
    startup->windowId = id;

    try {
        // Size, position and title are set before the window is shown. The frame starts at the
        // origin, so centring has to follow it.
        auto setFrameTask = host->setFrame(id, QRectF(0, 0, config.width, config.height));
        co_await setFrameTask;
        auto centerTask = host->center(id);
        co_await centerTask;
        auto setTitleTask = host->setTitle(id, config.title);
        co_await setTitleTask;
        auto showTask = host->show(id);
        co_await showTask;
        // The time starts only now, after the window is shown; a report that came earlier ends the
        // wait at once.
        auto readyTask = WindowCompletion<std::optional<qint64>>::wait(startup->ready, readyTimeout);
        const auto ready = co_await readyTask;
        // There are two levels of optional. The outer one is empty when the time ran out; the
        // inner one is empty when the window closed first, which then also counts as different
        // from the id below.
        if (!ready)
            throw WindowTimeoutError(
                QStringLiteral("Desktop window %1 did not report ready in time").arg(id));
        if (*ready != id)
            throw WindowChannelError::windowClosed(id);
        stillAlive(self);
        // The completion takes only its first outcome, so a window that reported ready and then
        // closed is noticed only by asking the host.
        auto ensureLiveTask = ensureLive(id);
        co_await ensureLiveTask;
        stillAlive(self);
        if (!m_peers.contains(id))
            m_peers.append(id);
    } catch (...) {
        failure = std::current_exception();
    }
    // Done outside the catch block because a coroutine cannot co_await inside a handler.
    if (failure) {
        // The window must not outlive a failed opening; a channel error while closing it is moot.
        try {
            auto closeTask = host->close(id);
            co_await closeTask;
        } catch (const WindowChannelError&) {
        } catch (const WindowNotImplementedError&) {
        }
        forgetStartup();
        std::rethrow_exception(failure);
    }
    forgetStartup();
    co_return id;
}

// Raises "window_closed" unless the host lists the window. Id 0, the main window, passes without
// asking.
QCoro::Task<> DesktopWindowService::ensureLive(qint64 windowId)
{
    if (windowId == 0)
        co_return;
    const std::shared_ptr<WindowHost> host = m_host;
    auto liveWindowIdsTask = host->liveWindowIds();
    const QList<qint64> live = co_await liveWindowIdsTask;
    if (!live.contains(windowId))
        throw WindowChannelError::windowClosed(windowId);
}

QCoro::Task<> DesktopWindowService::show(qint64 windowId)
{
    const QPointer<DesktopWindowService> self(this);
    const std::shared_ptr<WindowHost> host = m_host;
    auto ensureLiveTask = ensureLive(windowId);
    co_await ensureLiveTask;
    stillAlive(self);
    auto showTask = host->show(windowId);
    co_await showTask;
    stillAlive(self);
    // Checked a second time because the window may have closed while the host was showing it.
    auto stillLiveTask = ensureLive(windowId);
    co_await stillLiveTask;
}

QCoro::Task<> DesktopWindowService::markReady(WindowLaunch launch)
{
    if (isMain()) {
        handleReady(0, launch.readyToken);
        co_return;
    }
    // The call may never be answered; the wait ends after its own time either way.
    const auto outcome = std::make_shared<WindowCompletion<bool>>();
    // The lambda captures nothing and takes its data as parameters, which are copied into the
    // coroutine frame. Captures would be lost with the temporary lambda while the call is still
    // under way. The shared outcome likewise stays valid if the answer comes after the wait has
    // timed out.
    [](std::shared_ptr<WindowHost> host, QString token,
       std::shared_ptr<WindowCompletion<bool>> done) -> QCoro::Task<> {
        try {
            auto invokeTask = host->invoke(0, QString::fromLatin1(window_method::kReady), JsonValue(token));
            co_await invokeTask;
            done->complete(true);
        } catch (...) {
            // Stored instead of thrown, since nobody awaits this task; the wait below raises it to
            // the caller of markReady.
            done->fail(std::current_exception());
        }
    }(m_host, launch.readyToken, outcome);
    auto waitTask = WindowCompletion<bool>::wait(outcome, m_timeouts.markReady);
    const auto finished = co_await waitTask;
    if (!finished)
        throw WindowTimeoutError(QStringLiteral("Desktop window ready report timed out"));
}

QCoro::Task<> DesktopWindowService::setTitle(QString title)
{
    auto setTitleTask = m_host->setTitle(m_ownId, std::move(title));
    co_await setTitleTask;
}

} // namespace velk
