#pragma once

#include "core/json/json_value.h"
#include "features/ai/data/model_client.h"
#include "features/ai/domain/chat_response.h"
#include "features/ai/domain/custom_model.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>

#include <memory>
#include <optional>

class QThreadPool;

namespace velk {

// One conversation sent to a model's chat endpoint on the client's guarded request path: the
// request body, the streamed or whole reply, and the fallbacks when a service refuses to stream.
// ModelClient::chat runs it; it lives as long as its exchange, not as long as the client.
class ModelChatRequest {
public:
    using UsageCallback = ModelClient::UsageCallback;

    // How an attempt asks: streaming, and usage reported inside the stream.
    struct Streaming {
        bool stream = false;
        bool withUsage = false;
    };

    // What every chat body starts with, the connection test's too: the reasoning effort when the
    // model reasons, a custom protocol's own parameters, then the model.
    static JsonValue bodyStart(const CustomModel& model);
    // The body of one attempt as compact UTF-8 JSON: bodyStart(), then the messages in their order and the
    // output limit, then the streaming options. None for a parameter that cannot be written (a stored number
    // that is not finite).
    static std::optional<QByteArray> body(const CustomModel& model, const QList<JsonValue>& messages,
                                          Streaming streaming);

    // Where bodies are written and replies' artifacts read: a whole conversation, attachments
    // included, grows with the chat, and a reply may be long, so both run off the UI thread, on a
    // pool of their own rather than behind picture decodes.
    static QThreadPool* bodyPool();

    // Runs the conversation: at most three attempts within the model's time-out, a usage record
    // unless the model is refused up front. Throws ModelFailureError.
    static QCoro::Task<AssistantReply> run(ModelClient client, CustomModel model, QList<JsonValue> messages,
                                           bool stream, ChatResponse::UpdateCallback onUpdate,
                                           UsageCallback onUsage);

private:
    struct Attempt;
    static QCoro::Task<> attempt(ModelClient::Attempt& exchange, std::shared_ptr<Attempt> state);
};

} // namespace velk
