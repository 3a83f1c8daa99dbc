#pragma once

#include "core/json/json_value.h"
#include "features/ai/domain/assistant_artifact.h"
#include "features/ai/domain/model_usage_record.h"
#include "features/web_directory/domain/website_source.h"
#include "platform/http/event_stream_lines.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace velk {

// A chat answer as the caller gets it.
struct AssistantReply {
    QString content;
    QString reasoning;
    QList<AssistantArtifact> artifacts;
    // Cited web sources, once per address, in order of first appearance.
    QList<WebsiteSource> sources;
    ModelUsageRecord usage;

    bool hasResult() const
    {
        return !content.trimmed().isEmpty() || !artifacts.isEmpty() || !sources.isEmpty();
    }
};

// What one chat request has read so far, over all its attempts. Throws ModelFailureError
// (server, invalidResponse) when a completion object says the request failed or is malformed.
class ChatResponse {
public:
    using UpdateCallback = std::function<void(const QString& content, const QString& reasoning)>;

    explicit ChatResponse(UpdateCallback onUpdate = {}) : m_onUpdate(std::move(onUpdate)) {}

    // One completion object: a streamed chunk, or a whole answer.
    void read(const JsonValue& object, bool streaming);

    const QString& content() const { return m_content; }
    const QString& reasoning() const { return m_reasoning; }
    const QList<JsonValue>& candidates() const { return m_candidates; }
    // Once per address in order of first appearance; a later non-empty title or summary wins.
    const QList<WebsiteSource>& sources() const { return m_sources; }
    // {"usage", "model", "provider"}: the last of each seen; what the usage record is made from.
    const JsonValue& metadata() const { return m_metadata; }
    // A choice carried a finish reason.
    bool done() const { return m_done; }

private:
    UpdateCallback m_onUpdate;
    QString m_content;
    QString m_reasoning;
    QList<JsonValue> m_candidates;
    QList<WebsiteSource> m_sources;
    JsonValue m_metadata = JsonValue::object();
    bool m_done = false;
};

// Reads a server-sent event stream into a ChatResponse as its bytes arrive: one UTF-8 byte-order
// mark at the start skipped, comments and other fields skipped, data lines of one event gathered
// into one buffer (joined with a line feed) as they arrive, then decoded as strict UTF-8 and parsed
// once at the event's end, reading over at "[DONE]". Holds only the unfinished line and the current
// event's data, so an event costs what its bytes do however many lines it is cut into.
class ChatEventReader {
public:
    // An event's data past this many bytes fails the reply like a body past the reply's cap.
    static constexpr qsizetype defaultMaxEventBytes = 33'554'432;

    explicit ChatEventReader(ChatResponse& response, qsizetype maxEventBytes = defaultMaxEventBytes)
        : m_response(response), m_maxEventBytes(maxEventBytes)
    {
    }

    // Feeds a chunk; false once "[DONE]" arrived (the rest is to be dropped). Throws
    // ModelFailureError(invalidResponse) for bad UTF-8, an event that is not a JSON object, or an
    // event past the cap.
    bool push(QByteArrayView chunk);
    // At the end of the body; throws invalidResponse when the stream ended mid-answer (no "[DONE]",
    // no finish reason, or a last event cut off before its end).
    void finish();
    bool finished() const { return m_sawDone; }

private:
    void line(const QByteArray& bytes);
    void dispatch();

    ChatResponse& m_response;
    EventStreamLineSplitter m_lines;
    // The stream's first bytes, held until they show whether a byte-order mark opens it.
    QByteArray m_start;
    bool m_startChecked = false;
    qsizetype m_maxEventBytes;
    // The current event's data lines, joined with line feeds, as bytes.
    QByteArray m_data;
    bool m_hasData = false;
    bool m_sawDone = false;
};

} // namespace velk
