/*
 * Turns one sealed request into one sealed reply: the request is opened, its identifier checked
 * and recorded, its operation carried out against the inbox or the callbacks, and the reply sealed
 * for that same request. The host object is a thin handle on shared state, and each request
 * coroutine holds that state too, so a request still waiting on storage can finish after the host
 * is destroyed. Closing sets a flag that is read once, at the start of a request, so it turns away
 * later requests and leaves running ones alone.
 */
#include "features/product_discovery/application/nearby/nearby_development_host.h"

#include "core/system/secure_random.h"
#include "features/product_discovery/data/nearby_inbox.h"
#include "features/product_discovery/domain/development/development_task.h"
#include "features/product_discovery/domain/nearby/nearby_cipher.h"
#include "features/product_discovery/domain/nearby/nearby_errors.h"

#include <QSet>

namespace velk {

struct NearbyDevelopmentHost::State {
    NearbyCipher cipher;
    std::shared_ptr<NearbyInbox> inbox;
    HelloCallback onHello;
    ReceivedCallback onReceived;
    QSet<QString> handled;
    bool closed = false;
};

namespace {

constexpr qsizetype taskIdUnits = 36;

JsonValue okReply()
{
    return JsonValue::object({{QStringLiteral("ok"), true}});
}

// Strict standard Base64: only the text that encoding the bytes would give again.
std::optional<QByteArray> strictBase64(const QString& text)
{
    const QByteArray ascii = text.toLatin1();
    // toLatin1() replaces characters outside Latin-1, so text that changed on the way there and
    // back held something that cannot be Base64.
    if (QString::fromLatin1(ascii) != text)
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(ascii, QByteArray::AbortOnBase64DecodingErrors);
    // Comparing with the re-encoded bytes leaves one accepted spelling for each content. "TWF=" is
    // refused even where it decodes to "Ma", because those bytes encode as "TWE=".
    if (!decoded || decoded.decoded.toBase64() != ascii)
        return std::nullopt;
    return decoded.decoded;
}

// The parameters are taken by value because they live in the coroutine frame; references could
// dangle after the first suspension.
QCoro::Task<QByteArray> handleOn(std::shared_ptr<NearbyDevelopmentHost::State> state, QByteArray request)
{
    if (state->closed)
        throw NearbyStateError(QStringLiteral("Pairing closed"));
    const JsonValue message = state->cipher.open(request);
    const QString id = NearbyCipher::requestId(request);
    // The identifier counts only once the cipher has opened the request, so one that throws there
    // takes no place in the set. With 4096 identifiers held, a new one is refused just like a
    // repeat. A recorded identifier stays even when the operation below fails, so the same request
    // cannot be sent again as a retry.
    if (state->handled.size() >= NearbyDevelopmentHost::maxHandledRequests || state->handled.contains(id))
        throw NearbyFormatError(QStringLiteral("Invalid or repeated request"));
    // Recorded before anything is awaited, so two copies arriving together get one answer.
    state->handled.insert(id);

    const std::optional<QString> op = message["op"].asString();
    JsonValue reply;
    if (op == QStringLiteral("hello")) {
        if (state->onHello) {
            auto greeting = state->onHello();
            co_await greeting;
        }
        reply = okReply();
    } else if (op == QStringLiteral("send")) {
        const std::optional<QString> taskText = message["task"].asString();
        if (!taskText)
            throw NearbyFormatError(QStringLiteral("Task missing"));
        const std::optional<QByteArray> bytes = strictBase64(*taskText);
        if (!bytes)
            throw NearbyFormatError(QStringLiteral("Task missing"));
        DevelopmentTask task = DevelopmentTask::decode(*bytes);
        auto received = state->inbox->receive(std::move(task));
        const QList<NearbyInboxEntry> entries = co_await received;
        // Reached only when the inbox has stored the task; a throw from receive() skips both the
        // callback and the reply.
        if (state->onReceived)
            state->onReceived(entries);
        reply = okReply();
    } else if (op == QStringLiteral("report")) {
        const std::optional<QString> taskId = message["taskId"].asString();
        if (!taskId || taskId->size() != taskIdUnits)
            throw NearbyFormatError(QStringLiteral("Task ID missing"));
        auto loading = state->inbox->load();
        const QList<NearbyInboxEntry> entries = co_await loading;
        // Stays null both when no entry has this task and when the entry has no report yet, so the
        // peer gets ok with a null report in either case.
        JsonValue report = nullptr;
        for (const NearbyInboxEntry& entry : entries) {
            if (entry.task.id() == *taskId) {
                if (entry.report)
                    report = entry.report->toJson();
                break;
            }
        }
        reply =
            JsonValue::object({{QStringLiteral("ok"), true}, {QStringLiteral("report"), std::move(report)}});
    } else {
        throw NearbyFormatError(QStringLiteral("Unknown nearby operation"));
    }
    co_return state->cipher.seal(reply, request);
}

} // namespace

NearbyDevelopmentHost::NearbyDevelopmentHost(QByteArray key, std::shared_ptr<NearbyInbox> inbox,
                                             HelloCallback onHello, ReceivedCallback onReceived)
    : NearbyDevelopmentHost(std::move(key), std::move(inbox), std::move(onHello), std::move(onReceived),
                            openSslSecureRandom())
{
}

NearbyDevelopmentHost::NearbyDevelopmentHost(QByteArray key, std::shared_ptr<NearbyInbox> inbox,
                                             HelloCallback onHello, ReceivedCallback onReceived,
                                             SecureRandom& random)
    : m_state(std::make_shared<State>(State{NearbyCipher(std::move(key), random),
                                            std::move(inbox),
                                            std::move(onHello),
                                            std::move(onReceived),
                                            {},
                                            false}))
{
}

NearbyDevelopmentHost::~NearbyDevelopmentHost()
{
    // Requests still running finish against a closed host's state; nothing new is accepted.
    close();
}

QCoro::Task<QByteArray> NearbyDevelopmentHost::handle(QByteArray request) const
{
    return handleOn(m_state, std::move(request));
}

void NearbyDevelopmentHost::close()
{
    // The flag is what makes forgetting the identifiers acceptable: with the set empty, an old
    // request would no longer be recognised as a repeat, but it is turned away before that check.
    m_state->closed = true;
    m_state->handled.clear();
}

bool NearbyDevelopmentHost::isClosed() const
{
    return m_state->closed;
}

qsizetype NearbyDevelopmentHost::handledCount() const
{
    return m_state->handled.size();
}

} // namespace velk
