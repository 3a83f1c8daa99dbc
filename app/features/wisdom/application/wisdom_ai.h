#pragma once

#include "core/json/json_value.h"
#include "features/ai/domain/chat_response.h"
#include "features/ai/domain/custom_model.h"
#include "features/ai/domain/model_settings.h"
#include "features/ai/domain/model_usage_record.h"
#include "features/wisdom/application/wisdom_interpretation_reply.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velk {

// The kind of result a wisdom screen hands to the interpretation, with the scene name the model
// is told.
enum class WisdomInterpretation { zodiac, dailySign, iChing };
QString wisdomInterpretationScene(WisdomInterpretation interpretation);

// What a wisdom screen hands to the interpretation page: the result exactly as the screen
// computed it, and the user's saved question where the screen has one.
struct WisdomAiContext {
    WisdomInterpretation interpretation = WisdomInterpretation::zodiac;
    // An object; sent unchanged, its members in their order.
    JsonValue localResult = JsonValue::object();
    std::optional<QString> question;

    bool hasQuestion() const { return question && !question->isEmpty(); }
    // {"scene":…,"language":…,"localResult":{…}} and, only when asked for and there is one,
    // "question" last.
    QString encode(const QString& language, bool includeQuestion) const;
};

// One answer of the model with the usage of its request.
struct WisdomAiResult {
    WisdomInterpretationReply reply;
    std::optional<ModelUsageRecord> usage;
};

// A finished turn: the follow-up the user sent (none for the first) and the answer.
struct WisdomAiTurn {
    std::optional<QString> question;
    WisdomAiResult result;
};

// What the interpretation needs of the model services; the application gives the real ones
// (the keyring's model settings and a model client of its own), tests give doubles.
class WisdomAiBackend {
public:
    virtual ~WisdomAiBackend() = default;
    // Throws when the settings cannot be read.
    virtual QCoro::Task<ModelSettings> loadSettings() = 0;
    // One chat request without streaming; throws ModelFailureError.
    virtual QCoro::Task<AssistantReply> chat(CustomModel model, QList<JsonValue> messages) = 0;
    // Ends the requests in flight with ModelFailure::cancelled.
    virtual void cancelPendingRequests() = 0;
};
using WisdomAiBackendFactory = std::function<std::unique_ptr<WisdomAiBackend>()>;

// The factory interpretation pages use when none is given; the application sets it once at
// start. Without one, loading the model fails (the page then says the settings could not be read).
void setDefaultWisdomAiBackendFactory(WisdomAiBackendFactory factory);
WisdomAiBackendFactory defaultWisdomAiBackendFactory();

// Asks the user's default chat model to comment on a wisdom result, and checks its answer.
class WisdomAi {
public:
    // How many finished turns go back to the model with a follow-up.
    static constexpr int earlierTurns = 3;

    explicit WisdomAi(std::unique_ptr<WisdomAiBackend> backend);

    // The default model when it is usable for text: set, valid and not an image model; there is
    // no fall-back to another model. Throws what the settings store throws.
    QCoro::Task<std::optional<CustomModel>> loadModel();
    // Sends the result (and the conversation so far) and gives the checked answer. Throws
    // ModelFailureError, JsonFormatError and WisdomReplyError.
    QCoro::Task<WisdomAiResult> explain(CustomModel model, WisdomAiContext context,
                                        std::optional<QString> followUp, bool includeQuestion,
                                        QString language, QList<JsonValue> earlier);
    void cancel();

    // The instruction that opens every request: thirteen lines, each ending in a line feed.
    static QString systemInstruction();
    // The messages of the last three turns, oldest first.
    static QList<JsonValue> earlierMessages(const QList<WisdomAiTurn>& turns);
    // All messages of one request, in order.
    static QList<JsonValue> messages(const WisdomAiContext& context, const std::optional<QString>& followUp,
                                     bool includeQuestion, const QString& language,
                                     const QList<JsonValue>& earlier);
    static JsonValue message(const QString& role, const QString& content);

private:
    std::unique_ptr<WisdomAiBackend> m_backend;
};

} // namespace velk
