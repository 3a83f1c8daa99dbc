/*
 * Works out which provider an address belongs to and which chat or image address its requests go
 * to. A table pairs hosts with base paths; resolverRuleForHost picks the rule, and resolve then
 * returns at the first form that fits: image address, exact address, full chat address, or a base
 * path to complete. isLocalHost serves both that choice of rule and the scheme prepareAddress puts
 * before a typed address.
 */
#include "features/ai/domain/model_endpoint_resolver.h"

#include "core/text/ip_literal.h"
#include "features/ai/domain/model_service_hosts.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <array>
#include <optional>

namespace velk {

namespace {

struct ResolverEndpointRule {
    ModelEndpointProvider provider;
    QStringList hosts;
    // Without a final slash; empty means the root. Order counts: the first entry completes a bare
    // address in resolve and defaultBaseAddress.
    QStringList basePaths;
};

// Walked in this order; the first rule holding the host wins.
const std::array<ResolverEndpointRule, 18>& resolverRules()
{
    using namespace model_hosts;
    // A new provider needs a row here and a larger array size, because resolverRuleOf has no
    // answer for a provider without a row.
    static const std::array<ResolverEndpointRule, 18> rules{{
        {ModelEndpointProvider::alibaba,
         {dashScopeMainland, dashScopeInternational, dashScopeUs, dashScopeHongKong},
         {QStringLiteral("/compatible-mode/v1")}},
        {ModelEndpointProvider::tencent,
         {hunyuan, tencentModelApi, tokenHubMainland, tokenHubMainlandAlternate, tokenHubMainlandCoding,
          tokenHubInternational, tokenHubInternationalAlternate},
         {QStringLiteral("/v1"), QStringLiteral("/plan/v3")}},
        {ModelEndpointProvider::volcengine,
         {volcengineArk},
         {QStringLiteral("/api/v3"), QStringLiteral("/api/coding/v3"), QStringLiteral("/api/plan/v3")}},
        {ModelEndpointProvider::deepseek,
         {deepSeek},
         {QString(), QStringLiteral("/v1"), QStringLiteral("/beta")}},
        {ModelEndpointProvider::zhipu,
         {zhipuMainland, zhipuInternational},
         {QStringLiteral("/api/paas/v4"), QStringLiteral("/api/coding/paas/v4")}},
        {ModelEndpointProvider::moonshot, {moonshotMainland, moonshotInternational}, {QStringLiteral("/v1")}},
        {ModelEndpointProvider::siliconflow,
         {siliconFlowMainland, siliconFlowInternational},
         {QStringLiteral("/v1")}},
        {ModelEndpointProvider::baidu, {baiduQianfan}, {QStringLiteral("/v2")}},
        {ModelEndpointProvider::minimax,
         {miniMaxMainland, miniMaxInternational, miniMaxLegacy},
         {QStringLiteral("/v1")}},
        {ModelEndpointProvider::openai, {openAi}, {QStringLiteral("/v1")}},
        {ModelEndpointProvider::anthropic, {anthropic}, {QStringLiteral("/v1")}},
        {ModelEndpointProvider::gemini, {geminiOpenAiCompatible}, {QStringLiteral("/v1beta/openai")}},
        {ModelEndpointProvider::openRouter, {openRouter}, {QStringLiteral("/api/v1")}},
        {ModelEndpointProvider::mistral, {mistral}, {QStringLiteral("/v1"), QStringLiteral("/openai/v1")}},
        {ModelEndpointProvider::cohere, {cohere}, {QStringLiteral("/compatibility/v1")}},
        {ModelEndpointProvider::groq, {groq}, {QStringLiteral("/openai/v1")}},
        {ModelEndpointProvider::xai, {xai}, {QStringLiteral("/v1")}},
        {ModelEndpointProvider::local,
         {localhost, loopbackIpv4, loopbackIpv6, localhostIpv6},
         {QStringLiteral("/v1")}},
    }};
    return rules;
}

const ResolverEndpointRule& resolverRuleOf(ModelEndpointProvider provider)
{
    for (const ResolverEndpointRule& rule : resolverRules()) {
        if (rule.provider == provider)
            return rule;
    }
    Q_UNREACHABLE();
}

bool resolverIsRegionalDashScopeHost(const QString& host)
{
    // The whole host must match: one label, a listed region, then the domain. "team.cn-beijing."
    // before the domain fits, "a.team.cn-beijing." does not.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral(
            "[a-z0-9-]+\\.(cn-beijing|ap-southeast-1|ap-northeast-1|eu-central-1|us-east-1|cn-hongkong)\\.") +
        QRegularExpression::escape(model_hosts::dashScopeRegionalDomain)));
    return pattern.match(host).hasMatch();
}

const ResolverEndpointRule* resolverRuleForHost(const QString& host)
{
    for (const ResolverEndpointRule& rule : resolverRules()) {
        if (rule.hosts.contains(host))
            return &rule;
        if (rule.provider == ModelEndpointProvider::alibaba && resolverIsRegionalDashScopeHost(host))
            return &rule;
    }
    if (ModelEndpointResolver::isLocalHost(host))
        return &resolverRuleOf(ModelEndpointProvider::local);
    return nullptr;
}

QString resolverTrimmedPath(const QUrl& url)
{
    // "/v1//" becomes "/v1" and "/" becomes empty, so resolve can compare paths without minding
    // final slashes.
    QString path = url.path(QUrl::FullyEncoded);
    while (path.endsWith(u'/'))
        path.chop(1);
    return path;
}

QString resolverWithPath(QUrl url, const QString& encodedPath)
{
    // Tolerant mode reads "%20" in the already encoded path as an escape; decoded mode would
    // encode its percent sign again.
    url.setPath(encodedPath, QUrl::TolerantMode);
    return url.toString(QUrl::FullyEncoded);
}

const QString resolverChatCompletions = QStringLiteral("/chat/completions");

} // namespace

QString modelEndpointProviderName(ModelEndpointProvider provider)
{
    static const std::array<const char*, 18> names{
        "alibaba",     "tencent", "volcengine", "deepseek",   "zhipu",     "moonshot",
        "siliconflow", "baidu",   "minimax",    "openai",     "anthropic", "gemini",
        "mistral",     "cohere",  "groq",       "openRouter", "xai",       "local"};
    // The index is the enum's numeric value, so the names must stand in the enum's order, not that
    // of resolverRules. at() throws for a value past the end.
    return QString::fromLatin1(names.at(static_cast<size_t>(provider)));
}

bool ModelEndpointMatch::usesDashScopeImageApi() const
{
    // imageEndpoint may also hold an "/images/generations" address; the ending tells the two
    // apart.
    return imageEndpoint && imageEndpoint->endsWith(ModelEndpointResolver::dashScopeImagePath);
}

ModelEndpointMatch ModelEndpointResolver::resolve(const QString& address, bool exactPath,
                                                  const QString& modelName)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    const ResolverEndpointRule* rule = resolverRuleForHost(url.host());
    const std::optional<ModelEndpointProvider> provider =
        rule ? std::optional<ModelEndpointProvider>(rule->provider) : std::nullopt;
    const QString trimmed = resolverTrimmedPath(url);

    ModelEndpointMatch match;
    match.provider = provider;
    // Comes before the exactPath test, so a full image address is recognised there too. An unknown
    // host also passes, since an empty optional differs from deepseek.
    if (provider != ModelEndpointProvider::deepseek &&
        trimmed.endsWith(QStringLiteral("/images/generations"))) {
        match.imageEndpoint = resolverWithPath(url, trimmed);
        return match;
    }
    if (provider == ModelEndpointProvider::alibaba) {
        static const QStringList imageCapablePaths{
            QString(), QStringLiteral("/api/v1"), QStringLiteral("/compatible-mode"),
            QStringLiteral("/compatible-mode/v1"), QStringLiteral("/compatible-mode/v1/chat/completions")};
        // A Qwen image model turns a listed base or chat path into the image path:
        // "/compatible-mode/v1" with "qwen-image-2.1" gives dashScopeImagePath on the same host.
        // With exactPath, only the image path itself counts.
        if (trimmed == dashScopeImagePath ||
            (!exactPath && isQwenImageModel(modelName) && imageCapablePaths.contains(trimmed))) {
            match.imageEndpoint = resolverWithPath(url, dashScopeImagePath);
            return match;
        }
    }
    if (exactPath) {
        // The address is kept letter for letter, final slashes included, and no provider is
        // reported even for a known host.
        match.provider.reset();
        match.endpoint = address;
        return match;
    }
    if (trimmed.endsWith(resolverChatCompletions)) {
        match.endpoint = resolverWithPath(url, trimmed);
        return match;
    }

    QString path = trimmed;
    // "/v1/chat" loses the five characters of "/chat", and the loop then completes "/v1".
    if (path.endsWith(QStringLiteral("/chat")))
        path.chop(5);
    const QStringList basePaths = rule ? rule->basePaths : QStringList{QStringLiteral("/v1")};
    for (const QString& base : basePaths) {
        // An empty path takes the first base. Otherwise the path must equal a base or be its
        // leading whole segments: with "/api/v3" and "/api/coding/v3", "/api" gives the first and
        // "/api/coding" the second. The added slash keeps "/ap" from matching.
        if (path.isEmpty() || path == base || base.startsWith(path + u'/')) {
            match.endpoint = resolverWithPath(url, base + resolverChatCompletions);
            return match;
        }
    }
    // Unknown and local hosts keep their own path: "/proxy" becomes "/proxy/chat/completions".
    if (!rule || rule->provider == ModelEndpointProvider::local)
        match.endpoint = resolverWithPath(url, path + resolverChatCompletions);
    // Any other provider: the address names a path this service does not serve.
    return match;
}

bool ModelEndpointResolver::isLocalHost(const QString& host)
{
    // The first two bytes settle every range. Mask 0xC0 keeps the top two bits, so 0x40 means 64
    // to 127: 100.64 is local, 100.128 is not.
    const auto localIpv4 = [](quint8 first, quint8 second) {
        // 0/8 is "this network" (0.0.0.0 reaches the machine itself); 100.64/10 is the carrier's
        // shared space, private to the provider's network; link-local 169.254/16 reaches the same
        // network (and the cloud metadata services) as the private ranges do.
        return first == 0 || first == 127 || first == 10 || (first == 172 && second >= 16 && second <= 31) ||
               (first == 192 && second == 168) || (first == 169 && second == 254) ||
               (first == 100 && (second & 0xC0) == 0x40);
    };
    QString lower = host.toLower();
    // A name with its final dot is the same name; "localhost" and every name under it stay on the
    // machine.
    if (lower.endsWith(u'.') && !lower.contains(u':'))
        lower.chop(1);
    // The leading dot in ".localhost" keeps a name such as "notlocalhost" out.
    if (lower == QStringLiteral("localhost") || lower.endsWith(QStringLiteral(".localhost")))
        return true;
    if (lower.contains(u':')) {
        const std::optional<std::array<quint8, 16>> parsed = parseIpv6Literal(lower);
        if (!parsed)
            return false;
        const std::array<quint8, 16>& a = *parsed;
        const auto zeros = [&a](int from, int to) {
            return std::all_of(a.begin() + from, a.begin() + to, [](quint8 b) { return b == 0; });
        };
        // Forms that carry an IPv4 address are as local as that address: mapped ::ffff:0:0/96,
        // compatible ::/96 (:: and ::1 among them), NAT64 64:ff9b::/96 and 6to4 2002::/16.
        if (zeros(0, 10) && ((a[10] == 0xFF && a[11] == 0xFF) || (a[10] == 0 && a[11] == 0)))
            return localIpv4(a[12], a[13]);
        if (a[0] == 0x00 && a[1] == 0x64 && a[2] == 0xFF && a[3] == 0x9B && zeros(4, 12))
            return localIpv4(a[12], a[13]);
        // 6to4 holds the IPv4 address right after its prefix: 2002:a00:1:: has 10 and 0 in bytes 2
        // and 3, so it is local.
        if (a[0] == 0x20 && a[1] == 0x02)
            return localIpv4(a[2], a[3]);
        // Unique-local fc00::/7 and link-local fe80::/10.
        return (a[0] & 0xFE) == 0xFC || (a[0] == 0xFE && (a[1] & 0xC0) == 0x80);
    }
    // Other names are not resolved: one that is no dotted quad is not local, whatever address it
    // may lead to.
    const std::optional<std::array<quint8, 4>> address = parseIpv4DottedQuad(lower);
    return address && localIpv4((*address)[0], (*address)[1]);
}

QString ModelEndpointResolver::prepareAddress(const QString& typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return typed.trimmed();
    // A colon alone makes no scheme, or "localhost:8080" would be taken for one. Only http and
    // https count without the slashes.
    static const QRegularExpression hasScheme(
        QStringLiteral("\\A(?:[A-Za-z][A-Za-z0-9+.\\-]*://|[Hh][Tt][Tt][Pp][Ss]?:)"));
    if (hasScheme.match(text).hasMatch())
        return text;
    const QUrl probe(QStringLiteral("https://") + text, QUrl::StrictMode);
    const QString host = probe.isValid() ? probe.host() : QString();
    if (host.isEmpty())
        return text;
    const bool local = isLocalHost(host);
    if (!host.contains(u'.') && !local)
        return text;
    return (local ? QStringLiteral("http://") : QStringLiteral("https://")) + text;
}

QString ModelEndpointResolver::defaultBaseAddress(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    const ResolverEndpointRule* rule = url.isValid() ? resolverRuleForHost(url.host()) : nullptr;
    // Appended as plain text, so the address must end without a slash. An invalid address or
    // unknown host gets "/v1"; deepseek's first base is empty, so its address comes back
    // unchanged.
    return address + (rule ? rule->basePaths.first() : QStringLiteral("/v1"));
}

std::optional<ModelEndpointProvider> ModelEndpointResolver::providerForHost(const QString& host)
{
    const ResolverEndpointRule* rule = resolverRuleForHost(host);
    return rule ? std::optional<ModelEndpointProvider>(rule->provider) : std::nullopt;
}

QStringList ModelEndpointResolver::hostsOf(ModelEndpointProvider provider)
{
    // Only the table's hosts: regional DashScope hosts and other private addresses have a provider
    // without being listed here.
    return resolverRuleOf(provider).hosts;
}

bool ModelEndpointResolver::isQwenImageModel(const QString& modelName)
{
    // The whole name must match, in lower case: "qwen-image-2.1-pro" does, "qwen-image" does not.
    // The date suffix is tested for its digits only, not as a calendar date.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("qwen-image-(?:3\\.0|2\\.1)(?:-pro)?(?:-[0-9]{4}-[0-9]{2}-[0-9]{2})?")));
    return pattern.match(modelName).hasMatch();
}

} // namespace velk
