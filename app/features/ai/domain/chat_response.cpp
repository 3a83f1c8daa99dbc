/*
 * Gathers a chat answer from completion objects, whether they come whole or as a stream of events.
 * Bytes given to ChatEventReader::push are cut into lines, line collects the data of one event,
 * and dispatch parses it at the blank line and passes it to ChatResponse::read, which adds to the
 * text, sources and artifact candidates held so far. finish must follow the last push, since it
 * reads what is still held back and decides whether the answer was complete. Failures leave as
 * ModelFailureError.
 */
#include "features/ai/domain/chat_response.h"

#include "features/ai/domain/model_failure.h"
#include "features/ai/domain/web_search_response.h"

#include <QStringDecoder>

#include <algorithm>
#include <utility>

namespace velk {

namespace {

[[noreturn]] void chatResponseFail(ModelFailure failure)
{
    throw ModelFailureError(failure);
}

// The order counts: candidates are appended list by list, and AssistantArtifacts::collect keeps
// the first one per address.
const char* const chatResponseCandidateLists[] = {"artifacts", "attachments", "images", "videos", "files"};

} // namespace

void ChatResponse::read(const JsonValue& object, bool streaming)
{
    // Metadata is taken before any check can throw, so the usage of a failed answer is still kept.
    if (object["usage"].isObject())
        m_metadata.insert(QStringLiteral("usage"), object["usage"]);
    if (object["model"].isString())
        m_metadata.insert(QStringLiteral("model"), object["model"]);
    if (object["provider"].isString())
        m_metadata.insert(QStringLiteral("provider"), object["provider"]);
    if (const JsonValue* error = object.find("error"); error && !error->isNull())
        chatResponseFail(ModelFailure::server);
    const JsonValue& choices = object["choices"];
    if (!choices.isArray())
        chatResponseFail(ModelFailure::invalidResponse);
    // Only the first choice with index 0, or with no index, is read: of two choices with indexes 1
    // and 0 the second is taken.
    const JsonValue* choice = nullptr;
    for (const JsonValue& element : choices.values()) {
        if (!element.isObject())
            continue;
        const JsonValue& index = element["index"];
        if (index.isNull() || index.asInteger() == 0 || index.asDouble() == 0.0) {
            choice = &element;
            break;
        }
    }
    // A streamed object may come without a usable choice, for example with an empty list and only
    // usage; a whole answer may not.
    if (!choice) {
        if (!streaming)
            chatResponseFail(ModelFailure::invalidResponse);
    } else {
        const JsonValue& finish = (*choice)["finish_reason"];
        if (finish.asString() == QStringLiteral("error"))
            chatResponseFail(ModelFailure::server);
        if (!finish.isNull())
            m_done = true;
    }
    // This is a copy that must outlive the content reference below, which points into it and is
    // used again after the callback.
    const JsonValue part = choice ? (*choice)[streaming ? "delta" : "message"] : JsonValue();
    if (choice && !streaming && !part.isObject())
        chatResponseFail(ModelFailure::invalidResponse);

    QString contentPiece;
    QString reasoningPiece;
    const JsonValue& content = part["content"];
    if (content.isString()) {
        contentPiece = *content.asString();
    } else if (content.isArray()) {
        for (const JsonValue& element : content.values()) {
            if (element.isObject() && element["text"].isString())
                contentPiece += *element["text"].asString();
        }
    } else if (part["refusal"].isString()) {
        contentPiece = *part["refusal"].asString();
    }
    // The search stops at the first name present, so reasoning sent under two names is not added
    // twice.
    for (const char* key : {"reasoning_content", "reasoning", "thinking"}) {
        if (const JsonValue* value = part.find(key)) {
            if (value->isString())
                reasoningPiece = *value->asString();
            break;
        }
    }
    // The totals grow before the callback runs, so content() and reasoning() already include the
    // pieces it is given.
    m_content += contentPiece;
    m_reasoning += reasoningPiece;
    if ((!contentPiece.isEmpty() || !reasoningPiece.isEmpty()) && m_onUpdate)
        m_onUpdate(contentPiece, reasoningPiece);
    // Elements with a "text" key were handled above; the other objects may describe an image or
    // file and are kept as candidates.
    if (content.isArray()) {
        for (const JsonValue& element : content.values()) {
            if (element.isObject() && !element.contains("text"))
                m_candidates.append(element);
        }
    }
    for (const WebsiteSource& source :
         WebSearchResponse::chatSources(object, part.isObject() ? part : JsonValue::object())) {
        const auto same = std::find_if(m_sources.begin(), m_sources.end(),
                                       [&](const WebsiteSource& s) { return s.key() == source.key(); });
        // A known source is replaced where it stands, which keeps the order of first appearance,
        // and the older entry fills what the newer one lacks.
        if (same == m_sources.end())
            m_sources.append(source);
        else
            *same = source.filledFrom(*same);
    }
    for (const JsonValue* holder : {&object, &part}) {
        if (!holder->isObject())
            continue;
        for (const char* key : chatResponseCandidateLists) {
            const JsonValue& list = (*holder)[key];
            if (list.isArray()) {
                for (const JsonValue& element : list.values())
                    m_candidates.append(element);
            }
        }
    }
}

bool ChatEventReader::push(QByteArrayView chunk)
{
    if (m_sawDone)
        return false;
    // One UTF-8 byte-order mark may open the stream (the event-stream standard skips it); it can
    // arrive split over chunks, so the first bytes wait until they tell.
    if (!m_startChecked) {
        // With chunks EF, then BB BF 64, the first is held and the second completes the mark, so
        // reading starts at 64. An empty first chunk simply waits.
        static constexpr QByteArrayView mark("\xEF\xBB\xBF");
        m_start.append(chunk);
        if (m_start.size() < mark.size() && mark.startsWith(m_start))
            return true;
        // Must be set before the call below, or push would come back into this branch without end.
        m_startChecked = true;
        // The local copy keeps the bytes alive while the nested push reads them through a view.
        const QByteArray start = std::exchange(m_start, QByteArray());
        return push(start.startsWith(mark) ? QByteArrayView(start).sliced(mark.size())
                                           : QByteArrayView(start));
    }
    const QList<QByteArray> lines = m_lines.push(chunk);
    for (const QByteArray& bytes : lines) {
        line(bytes);
        if (m_sawDone)
            return false;
    }
    return true;
}

void ChatEventReader::finish()
{
    if (!m_startChecked) {
        // A stream shorter than the mark: whatever it held is read as it is.
        m_startChecked = true;
        const QByteArray start = std::exchange(m_start, QByteArray());
        push(start);
    }
    if (!m_sawDone) {
        // The body may end without a last line end or closing blank line, so the leftover line is
        // read and the open event dispatched here.
        if (const auto last = m_lines.finish())
            line(*last);
        if (!m_sawDone)
            dispatch();
    }
    // The body ended as the transport saw it; a stream that stops without its end is a malformed
    // answer (a connection cut mid-body is reported by the transport as a cut-off reply instead).
    if (!m_sawDone && !m_response.done())
        chatResponseFail(ModelFailure::invalidResponse);
}

void ChatEventReader::line(const QByteArray& bytes)
{
    if (bytes.isEmpty()) {
        dispatch();
        return;
    }
    if (!bytes.startsWith("data:"))
        return;
    QByteArrayView value = QByteArrayView(bytes).sliced(5);
    // Just one space belongs to the field syntax; any further ones are data.
    if (value.startsWith(' '))
        value = value.sliced(1);
    // Checked before appending, so the buffer stays within the cap; the flag counts as one byte
    // for the joining line feed: 10 held and 5 new make 16.
    if (m_data.size() + qsizetype(m_hasData) + value.size() > m_maxEventBytes)
        chatResponseFail(ModelFailure::invalidResponse);
    if (m_hasData)
        m_data.append('\n');
    m_data.append(value);
    // Set for an empty value too, so "data:" followed by "data:x" gives a line feed and then "x".
    m_hasData = true;
}

void ChatEventReader::dispatch()
{
    if (!m_hasData)
        return;
    // The event is cleared before anything can throw, so its data cannot leak into the next one.
    const QByteArray data = std::exchange(m_data, QByteArray());
    m_hasData = false;
    // Line ends never sit inside a UTF-8 sequence, so the joined lines decode as one, strictly.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(data);
    if (decoder.hasError())
        chatResponseFail(ModelFailure::invalidResponse);
    if (QStringView(text).trimmed() == u"[DONE]") {
        m_sawDone = true;
        return;
    }
    const auto object = JsonValue::parse(text);
    if (!object || !object->isObject())
        chatResponseFail(ModelFailure::invalidResponse);
    m_response.read(*object, true);
}

} // namespace velk
