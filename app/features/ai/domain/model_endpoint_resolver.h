#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace velk {

// The model services Velk recognises by host, in this order.
enum class ModelEndpointProvider {
    alibaba,
    tencent,
    volcengine,
    deepseek,
    zhipu,
    moonshot,
    siliconflow,
    baidu,
    minimax,
    openai,
    anthropic,
    gemini,
    mistral,
    cohere,
    groq,
    openRouter,
    xai,
    local,
};

// "alibaba", "openRouter", ...
QString modelEndpointProviderName(ModelEndpointProvider provider);

// What an address resolves to: the provider its host belongs to, and at most one of the
// chat-completions and image-generation addresses (fully encoded text). An unusable address
// gives all three empty.
struct ModelEndpointMatch {
    std::optional<ModelEndpointProvider> provider;
    std::optional<QString> endpoint;
    std::optional<QString> imageEndpoint;

    // The image endpoint is DashScope's multimodal-generation interface rather than the
    // OpenAI-compatible images one.
    bool usesDashScopeImageApi() const;

    friend bool operator==(const ModelEndpointMatch&, const ModelEndpointMatch&) = default;
};

// Turns the address a user typed (a bare domain, a base address or a full endpoint) into request
// addresses. Pure text work on constants: no input/output, no state.
class ModelEndpointResolver {
public:
    // The path of DashScope's image interface.
    static inline const QString dashScopeImagePath =
        QStringLiteral("/api/v1/services/aigc/multimodal-generation/generation");

    // `exactPath`: the address is the request address as it stands (the model's custom protocol).
    static ModelEndpointMatch resolve(const QString& address, bool exactPath, const QString& modelName);

    // "localhost" or a name under it (a final dot or not), the unspecified, loopback, private-network,
    // shared or link-local addresses (0/8, 127/8, 10/8, 100.64/10, 172.16/12, 192.168/16, 169.254/16,
    // ::, ::1, fc00::/7, fe80::/10), and IPv6 forms that carry a local IPv4 address (mapped,
    // compatible, NAT64 64:ff9b::/96, 6to4 2002::/16). The one test of a local address: the endpoint
    // rules, plain HTTP and the artifact checks all ask it. IPv4 must be written as four dotted
    // parts; IPv6 without brackets.
    static bool isLocalHost(const QString& host);

    // Adds the scheme a typed address lacks: plain HTTP for a local host, HTTPS otherwise. Text
    // that already has a scheme, or is a single word that is not a local host, comes back as it is.
    static QString prepareAddress(const QString& typed);

    // The address (scheme and host) followed by its provider's preferred base path.
    static QString defaultBaseAddress(const QString& address);

    // The provider whose hosts include this one (the regional DashScope pattern included; local
    // hosts give `local`); none for any other host.
    static std::optional<ModelEndpointProvider> providerForHost(const QString& host);
    // The hosts of a provider's rule, the first one first.
    static QStringList hostsOf(ModelEndpointProvider provider);
    // The whole model name is a Qwen image model ("qwen-image-2.1-pro-2025-01-31").
    static bool isQwenImageModel(const QString& modelName);
};

} // namespace velk
