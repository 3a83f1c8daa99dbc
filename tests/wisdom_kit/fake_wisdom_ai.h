/*
 * Scripted model services for tests of the wisdom page, with fixtures to feed them. The factory
 * gives out backends that share one state object, so a test sets answers and reads counters there,
 * whichever backend is in use. chat() records its messages, takes their position as its index and,
 * while hold is on, sleeps until answer() or cancelAll() stores an outcome for that index and
 * emits changed(). Set hold before the request starts, or chat() runs straight through to its
 * outcome.
 */
#pragma once

#include "features/ai/domain/model_failure.h"
#include "features/wisdom/application/wisdom_ai.h"

#include <QCoroSignal>
#include <QHash>
#include <QObject>

#include <memory>
#include <stdexcept>

namespace velk::test {

// What the fake model services answer and what they were asked, shared between the test and the
// backends the page makes.
class FakeWisdomAiState : public QObject {
    Q_OBJECT
public:
    // failure wins over otherError, and content is used only when neither is set.
    struct Outcome {
        QString content;
        std::optional<ModelFailure> failure;
        bool otherError = false;
    };

    ModelSettings settings;
    bool failLoad = false;
    // Requests wait for their outcome until the test gives it (or a cancel ends them).
    bool hold = false;
    // Used for a request with no entry in outcomes. Left untouched, it makes chat() succeed with
    // empty content.
    Outcome defaultOutcome;
    QList<QList<JsonValue>> requests;
    // Keyed by position in requests. An entry put in ahead of its request lets that chat() through
    // even with hold on.
    QHash<int, Outcome> outcomes;
    int cancels = 0;
    // Off: a cancel leaves the held requests alone, like a reply already on its way.
    bool cancelEndsRequests = true;
    int backendsMade = 0;

    void answer(int index, Outcome outcome)
    {
        // Stored before the signal, because a woken chat() looks for its index and would wait
        // again without it.
        outcomes.insert(index, std::move(outcome));
        emit changed();
    }
    void cancelAll()
    {
        ++cancels;
        if (!cancelEndsRequests)
            return;
        // Outcomes already given stay: with three requests and an answer for 1, only 0 and 2
        // become cancelled.
        for (int i = 0; i < requests.size(); ++i)
            if (!outcomes.contains(i))
                outcomes.insert(i, Outcome{{}, ModelFailure::cancelled, false});
        emit changed();
    }

    static ModelUsageRecord usage()
    {
        ModelUsageRecord record;
        record.model = QStringLiteral("reported-model");
        record.provider = QStringLiteral("Reported service");
        record.time = Instant::fromMicrosecondsSinceEpoch(1'700'000'000'000'000);
        record.duration = std::chrono::microseconds(1'500'000);
        record.input = 100;
        record.output = 20;
        record.total = 120;
        return record;
    }

signals:
    void changed();
};

class FakeWisdomAiBackend : public WisdomAiBackend {
public:
    explicit FakeWisdomAiBackend(std::shared_ptr<FakeWisdomAiState> state) : m_state(std::move(state)) {}

    QCoro::Task<ModelSettings> loadSettings() override
    {
        auto state = m_state;
        if (state->failLoad)
            throw std::runtime_error("keyring unavailable (test double)");
        // A copy: co_return moves from what it is given.
        ModelSettings settings = state->settings;
        co_return settings;
    }

    QCoro::Task<AssistantReply> chat(CustomModel, QList<JsonValue> messages) override
    {
        // The coroutine holds its own reference, since the backend may be destroyed while it is
        // suspended.
        auto state = m_state;
        const int index = int(state->requests.size());
        state->requests.append(messages);
        // changed() wakes all held requests, so each checks for its own index again. Turning hold
        // off wakes nobody until the next signal.
        while (state->hold && !state->outcomes.contains(index)) {
            auto changed = qCoro(state.get(), &FakeWisdomAiState::changed);
            co_await changed;
        }
        const FakeWisdomAiState::Outcome outcome = state->outcomes.value(index, state->defaultOutcome);
        if (outcome.failure)
            throw ModelFailureError(*outcome.failure);
        if (outcome.otherError)
            throw std::runtime_error("socket trouble (test double)");
        AssistantReply reply;
        reply.content = outcome.content;
        reply.usage = FakeWisdomAiState::usage();
        co_return reply;
    }

    void cancelPendingRequests() override { m_state->cancelAll(); }

private:
    std::shared_ptr<FakeWisdomAiState> m_state;
};

inline WisdomAiBackendFactory fakeWisdomAiFactory(std::shared_ptr<FakeWisdomAiState> state)
{
    // The captured pointer keeps the state alive as long as the factory.
    return [state]() -> std::unique_ptr<WisdomAiBackend> {
        ++state->backendsMade;
        return std::make_unique<FakeWisdomAiBackend>(state);
    };
}

inline CustomModel fakeWisdomModel(const QString& id = QStringLiteral("m1"),
                                   const QString& key = QStringLiteral("k1"))
{
    CustomModel model;
    model.id = id;
    model.name = QStringLiteral("text-model");
    model.endpoint = QStringLiteral("https://models.example.com/v1/chat/completions");
    model.apiKey = key;
    return model;
}

inline QString validWisdomReply(const QString& summary = QStringLiteral("A steady week."))
{
    // arg() does no JSON escaping, so pass a summary without quotes or backslashes.
    return QStringLiteral("{\"summary\":\"%1\",\"steps\":[\"Take a walk\",\"Write one line\"],"
                          "\"reflection\":\"What would help most?\"}")
        .arg(summary);
}

} // namespace velk::test
