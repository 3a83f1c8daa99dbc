/*
 * Builds the fixed lists of offered services and finds the name to show for an address. Each list
 * is built on its first call and then handed out by reference for the rest of the run. The name
 * lookup compares hosts with the two cloud lists first, then tries two family names, then the
 * ports of the local services, and falls back to the host itself. That order matters, because a
 * preset's label is more exact than a family name.
 */
#include "features/ai/domain/model_service_preset.h"

#include "features/ai/domain/model_service_hosts.h"

#include <QUrl>

namespace velk {

namespace {

// The label is read as UTF-8 because several carry Chinese text. A model of std::nullopt means the
// preset suggests none.
ModelServicePreset cloudPreset(const char* label, const QString& host, std::optional<QString> model)
{
    return {QString::fromUtf8(label), QStringLiteral("https://") + host, std::move(model)};
}

QString presetHost(const QString& address)
{
    return QUrl(address, QUrl::StrictMode).host();
}

// For other schemes -1 is also what QUrl gives for a missing port, so such an address counts as
// having no port at all.
int presetDefaultPort(const QUrl& url)
{
    if (url.scheme() == QStringLiteral("https"))
        return 443;
    if (url.scheme() == QStringLiteral("http"))
        return 80;
    return -1;
}

} // namespace

const QList<ModelServicePreset>& ModelServicePreset::domestic()
{
    using namespace model_hosts;
    static const QList<ModelServicePreset> presets{
        cloudPreset("DeepSeek", deepSeek, QStringLiteral("deepseek-flash")),
        cloudPreset("阿里云百炼 · 北京", dashScopeMainland, QStringLiteral("qwen-plus")),
        cloudPreset("Kimi", moonshotMainland, QStringLiteral("kimi-k3.1-pro")),
        cloudPreset("豆包 · 火山方舟", volcengineArk, std::nullopt),
        cloudPreset("智谱 GLM", zhipuMainland, QStringLiteral("glm-5.3")),
        cloudPreset("腾讯混元 · TokenHub", tokenHubMainland, QStringLiteral("hy4")),
        cloudPreset("百度千帆", baiduQianfan, QStringLiteral("ernie-4.5-0.3b")),
        cloudPreset("硅基流动", siliconFlowMainland, QStringLiteral("deepseek-ai/DeepSeek-V4-Flash")),
        cloudPreset("MiniMax", miniMaxMainland, QStringLiteral("MiniMax-M3.1-Flash")),
    };
    return presets;
}

const QList<ModelServicePreset>& ModelServicePreset::international()
{
    using namespace model_hosts;
    static const QList<ModelServicePreset> presets{
        cloudPreset("OpenAI", openAi, QStringLiteral("gpt-5-mini")),
        cloudPreset("Anthropic Claude", anthropic, QStringLiteral("claude-sonnet-5-5")),
        cloudPreset("Google Gemini", geminiOpenAiCompatible, QStringLiteral("gemini-3.8-flash")),
        cloudPreset("Grok", xai, QStringLiteral("grok-4.7")),
        cloudPreset("Mistral AI", mistral, QStringLiteral("mistral-small-latest")),
        cloudPreset("Cohere", cohere, QStringLiteral("command-a-03-2025")),
        cloudPreset("Groq", groq, QStringLiteral("llama-3.3-70b-versatile")),
        cloudPreset("OpenRouter", openRouter, QStringLiteral("openrouter/auto")),
        cloudPreset("阿里云百炼 · 新加坡", dashScopeInternational, QStringLiteral("qwen-plus")),
        cloudPreset("Kimi · Global", moonshotInternational, QStringLiteral("kimi-k3.1-pro")),
        {zhipuInternationalBrand + QStringLiteral(" (GLM)"), QStringLiteral("https://") + zhipuInternational,
         QStringLiteral("glm-5.3")},
        cloudPreset("Tencent TokenHub · Singapore", tokenHubInternational, std::nullopt),
        cloudPreset("SiliconFlow · 国际", siliconFlowInternational, std::nullopt),
        cloudPreset("MiniMax · Global", miniMaxInternational, QStringLiteral("MiniMax-M3.1-Flash")),
    };
    return presets;
}

const QList<ModelServicePreset>& ModelServicePreset::local()
{
    static const QList<ModelServicePreset> presets{
        {QStringLiteral("Ollama"), QStringLiteral("http://127.0.0.1:11434"), std::nullopt},
        {QStringLiteral("LM Studio"), QStringLiteral("http://127.0.0.1:1234"), std::nullopt},
    };
    return presets;
}

QString ModelServicePreset::serviceName(const QString& urlText, std::optional<ModelEndpointProvider> provider)
{
    const QUrl url(urlText, QUrl::StrictMode);
    const QString host = url.host();
    if (!host.isEmpty()) {
        for (const auto* list : {&domestic(), &international()}) {
            for (const ModelServicePreset& preset : *list) {
                if (presetHost(preset.address) == host)
                    return preset.label;
            }
        }
    }
    // Serves Alibaba hosts that have no preset, such as dashscope-us.aliyuncs.com, when the caller
    // passes that provider; the Beijing and Singapore hosts have already returned their own
    // labels.
    if (provider == ModelEndpointProvider::alibaba)
        return QStringLiteral("阿里云百炼");
    if (host == model_hosts::hunyuan)
        return QStringLiteral("腾讯混元");
    const int defaultPort = presetDefaultPort(url);
    const int port = url.port(defaultPort);
    if (ModelEndpointResolver::isLocalHost(host)) {
        if (port == 11434)
            return QStringLiteral("Ollama");
        if (port == 1234)
            return QStringLiteral("LM Studio");
    }
    // QUrl::host() gives an IPv6 address without its brackets. They are put back so that the
    // address's colons cannot be confused with the one before the port, as in "[fd00::1]:8080".
    const QString shownHost = host.contains(u':') ? u'[' + host + u']' : host;
    if (url.port() != -1 && url.port() != defaultPort)
        return shownHost + u':' + QString::number(url.port());
    return shownHost;
}

} // namespace velk
