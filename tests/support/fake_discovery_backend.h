#pragma once

#include "features/ai/domain/model_failure.h"
#include "features/product_discovery/application/discovery_model_backend.h"

#include <QCoroSignal>
#include <QObject>

#include <optional>
#include <stdexcept>

namespace velk::test {

// Model services that answer what the test says: settings, and web searches that may be held
// until the test answers them or a cancel ends them.
class FakeDiscoveryBackend : public QObject, public DiscoveryModelBackend {
    Q_OBJECT
public:
    ModelSettings settings;
    bool failLoad = false;
    bool holdLoad = false;
    bool holdSearch = false;
    // The answer of every search: the text and the cited addresses.
    WebSearchResponse response;
    std::optional<ModelFailure> failure;
    // What was asked.
    QList<CustomModel> models;
    QStringList queries;
    int cancels = 0;

    void release()
    {
        holdLoad = false;
        holdSearch = false;
        emit changed();
    }

    QCoro::Task<ModelSettings> loadSettings() override
    {
        QPointer<FakeDiscoveryBackend> self(this);
        while (self && self->holdLoad) {
            auto changing = qCoro(self.data(), &FakeDiscoveryBackend::changed);
            co_await changing;
        }
        if (!self || self->failLoad)
            throw std::runtime_error("keyring unavailable (test double)");
        ModelSettings copy = self->settings;
        co_return copy;
    }

    QCoro::Task<WebSearchResponse> searchWeb(CustomModel model, QString query, UsageCallback onUsage) override
    {
        QPointer<FakeDiscoveryBackend> self(this);
        models.append(model);
        queries.append(query);
        const int generation = cancels;
        while (self && self->holdSearch && self->cancels == generation) {
            auto changing = qCoro(self.data(), &FakeDiscoveryBackend::changed);
            co_await changing;
        }
        if (!self || self->cancels != generation)
            throw ModelFailureError(ModelFailure::cancelled);
        ModelUsageRecord record;
        record.model = model.name;
        record.kind = ModelUsageKind::webSearch;
        record.time = Instant::fromMicrosecondsSinceEpoch(1'770'000'000'000'000);
        record.input = 10;
        record.output = 20;
        record.total = 30;
        if (onUsage)
            onUsage(record);
        if (self->failure)
            throw ModelFailureError(*self->failure);
        WebSearchResponse answer = self->response;
        co_return answer;
    }

    void cancelPendingRequests() override
    {
        ++cancels;
        emit changed();
    }

signals:
    void changed();
};

inline CustomModel discoveryModel(const QString& id, const QString& name, bool webSearch,
                                  std::optional<qint64> outputLimit = std::nullopt)
{
    CustomModel model;
    model.id = id;
    model.name = name;
    // A model reaches the web search through a Responses-capable chat address; a local one does not.
    model.endpoint = webSearch ? QStringLiteral("https://api.openai.com/v1/chat/completions")
                               : QStringLiteral("http://127.0.0.1:11434/v1/chat/completions");
    model.apiKey = QStringLiteral("key");
    model.outputLimit = outputLimit;
    return model;
}

} // namespace velk::test
