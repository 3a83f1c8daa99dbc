#pragma once

#include "features/ai/domain/model_endpoint_resolver.h"

#include <QList>
#include <QString>

#include <optional>

namespace velk {

// A model service the editor offers ready-made: its label, its address (scheme and host, with a
// port for the local ones, no path) and the model it suggests.
struct ModelServicePreset {
    QString label;
    QString address;
    std::optional<QString> defaultModel;

    // The address with its provider's preferred base path ("https://api.openai.com/v1").
    QString baseAddress() const { return ModelEndpointResolver::defaultBaseAddress(address); }

    static const QList<ModelServicePreset>& domestic();
    static const QList<ModelServicePreset>& international();
    static const QList<ModelServicePreset>& local();

    // The name a service is shown under in usage records and labels: a preset's label, a family
    // name, "Ollama" or "LM Studio" by port for local services, else the host and any port that
    // is not the scheme's default.
    static QString serviceName(const QString& url, std::optional<ModelEndpointProvider> provider);
};

} // namespace velk
