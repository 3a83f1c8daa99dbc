/*
 * Checks the way from a typed model address to a request address: adding a scheme, finding the
 * provider, completing the path, telling local hosts from public ones and naming the service. The
 * tests are tables of inputs with expected results, and a loop runs the function over the rows and
 * prints the input of a row that fails. Rows do not build on each other, so a new one can go
 * anywhere in its table. The last test also joins two sides: it sends the base addresses of the
 * cloud presets through the resolver, so a new cloud preset needs a host rule that knows it.
 */
#include "features/ai/domain/model_endpoint_resolver.h"
#include "features/ai/domain/model_service_hosts.h"
#include "features/ai/domain/model_service_preset.h"

#include <gtest/gtest.h>

using namespace velk;

namespace {

using P = ModelEndpointProvider;

// One row holds three inputs and then three expected results. An empty optional is itself an
// expectation, not a field left unchecked, because the loop compares all three results in every
// row.
struct ResolveCase {
    QString address;
    bool exactPath;
    QString model;
    // Empty when the resolver must name no provider, as for llm.example.org, a host that belongs
    // to none of them.
    std::optional<P> provider;
    // The chat address. No row expects both this and an image address: an address resolves to one
    // of the two, or to neither.
    std::optional<QString> endpoint;
    std::optional<QString> imageEndpoint;
};

// Joins the parts as they are, so a path must bring its own leading slash. Without a path the
// result is the bare host with no slash at the end, which is the input the path completion rows
// need.
QString https(const QString& host, const char* path = "")
{
    return QStringLiteral("https://") + host + QString::fromUtf8(path);
}

} // namespace

TEST(ModelEndpointResolver, ResolvesAddressesToRequestAddressesAndProviders)
{
    using namespace model_hosts;
    // Kept in a variable because it serves twice: as the expected address in several rows, and in
    // the loop as the yardstick for usesDashScopeImageApi().
    const QString dashScopeImage =
        https(dashScopeMainland, "/api/v1/services/aigc/multimodal-generation/generation");
    // Path completion adds just what is missing. For the OpenAI host, an empty path gains
    // /v1/chat/completions, /v1/chat gains /completions, and the extra slashes of /v1/// are
    // dropped first. A host without a provider gets /v1/chat/completions when it has no path, but
    // keeps a path it does have: /v2 becomes /v2/chat/completions. With the exact-path switch on,
    // /x/infer stays as it is.
    const std::vector<ResolveCase> cases{
        {https(openAi), false, "gpt", P::openai, https(openAi, "/v1/chat/completions"), {}},
        {https(openAi, "/v1/chat"), false, "gpt", P::openai, https(openAi, "/v1/chat/completions"), {}},
        {https(openAi, "/v1///"), false, "gpt", P::openai, https(openAi, "/v1/chat/completions"), {}},
        // A path this provider does not serve names the provider and gives no address.
        {https(openAi, "/v2"), false, "gpt", P::openai, {}, {}},
        {https(deepSeek), false, "d", P::deepseek, https(deepSeek, "/chat/completions"), {}},
        {https(deepSeek, "/beta"), false, "d", P::deepseek, https(deepSeek, "/beta/chat/completions"), {}},
        // DeepSeek has no image interface; any other host has one at this path.
        {https(deepSeek, "/v1/images/generations"), false, "d", P::deepseek, {}, {}},
        {https(openAi, "/v1/images/generations/"),
         false,
         "gpt",
         P::openai,
         {},
         https(openAi, "/v1/images/generations")},
        {"https://llm.example.org/v1/images/generations",
         true,
         "x",
         std::nullopt,
         {},
         "https://llm.example.org/v1/images/generations"},
        {https(hunyuan, "/plan"), false, "hy", P::tencent, https(hunyuan, "/plan/v3/chat/completions"), {}},
        {https(tokenHubMainland),
         false,
         "hy",
         P::tencent,
         https(tokenHubMainland, "/v1/chat/completions"),
         {}},
        {https(dashScopeMainland, "/compatible-mode"),
         false,
         "qwen-plus",
         P::alibaba,
         https(dashScopeMainland, "/compatible-mode/v1/chat/completions"),
         {}},
        {https(dashScopeMainland, "/api/v1"), false, "qwen-image-2.1-pro", P::alibaba, {}, dashScopeImage},
        {https(dashScopeMainland), false, "qwen-image-2.1-pro-2025-01-31", P::alibaba, {}, dashScopeImage},
        {https(dashScopeMainland, "/api/v1/services/aigc/multimodal-generation/generation"),
         true,
         "any",
         P::alibaba,
         {},
         dashScopeImage},
        // The exact-path switch keeps a Qwen image model's address as the chat address.
        {https(dashScopeMainland), true, "qwen-image-2.1-pro", std::nullopt, https(dashScopeMainland), {}},
        // The model pattern is anchored and case-sensitive.
        {https(dashScopeMainland),
         false,
         "qwen-image-2.1-pro-2025-01-3",
         P::alibaba,
         https(dashScopeMainland, "/compatible-mode/v1/chat/completions"),
         {}},
        {https(dashScopeMainland),
         false,
         "Qwen-image-3.0",
         P::alibaba,
         https(dashScopeMainland, "/compatible-mode/v1/chat/completions"),
         {}},
        {https("ws1.cn-beijing." + dashScopeRegionalDomain),
         false,
         "qwen",
         P::alibaba,
         https("ws1.cn-beijing." + dashScopeRegionalDomain, "/compatible-mode/v1/chat/completions"),
         {}},
        {https("ws1.mars-1." + dashScopeRegionalDomain),
         false,
         "qwen",
         std::nullopt,
         https("ws1.mars-1." + dashScopeRegionalDomain, "/v1/chat/completions"),
         {}},
        {"https://llm.example.org/v2",
         false,
         "x",
         std::nullopt,
         "https://llm.example.org/v2/chat/completions",
         {}},
        {"https://llm.example.org",
         false,
         "x",
         std::nullopt,
         "https://llm.example.org/v1/chat/completions",
         {}},
        {"https://llm.example.org/x/infer", true, "x", std::nullopt, "https://llm.example.org/x/infer", {}},
        {"http://10.0.0.5:8080", false, "x", P::local, "http://10.0.0.5:8080/v1/chat/completions", {}},
        {"http://192.168.1.20:11434/api",
         false,
         "x",
         P::local,
         "http://192.168.1.20:11434/api/chat/completions",
         {}},
        {"http://[::1]:1234/v1/", false, "x", P::local, "http://[::1]:1234/v1/chat/completions", {}},
        // Addresses go out fully encoded.
        {"https://llm.example.org/a%20b",
         false,
         "x",
         std::nullopt,
         "https://llm.example.org/a%20b/chat/completions",
         {}},
        // No host, or no URL at all: nothing.
        {"localhost:11434", false, "x", std::nullopt, {}, {}},
        {"api.openai.com/v1", false, "x", std::nullopt, {}, {}},
        {"", false, "x", std::nullopt, {}, {}},
        {"https://exa mple.org", false, "x", std::nullopt, {}, {}},
    };
    for (const ResolveCase& c : cases) {
        // Several rows share an address and differ only in the switch or the model, so the trace
        // needs all three inputs to point at one row.
        SCOPED_TRACE(c.address.toStdString() + (c.exactPath ? " exact " : " ") + c.model.toStdString());
        const ModelEndpointMatch match = ModelEndpointResolver::resolve(c.address, c.exactPath, c.model);
        EXPECT_EQ(match.provider, c.provider);
        EXPECT_EQ(match.endpoint, c.endpoint);
        EXPECT_EQ(match.imageEndpoint, c.imageEndpoint);
        // An empty optional is unequal to any string, so rows without an image address expect
        // false here. So do the image addresses of OpenAI and llm.example.org, which use another
        // interface.
        EXPECT_EQ(match.usesDashScopeImageApi(), c.imageEndpoint == dashScopeImage);
    }
}

// The function takes a bare host, without port or brackets, which is why "[::1]" is not local
// while "::1" is. The answer also decides between http and https in prepareAddress(), so a wrong
// one changes the scheme a typed address gets.
TEST(ModelEndpointResolver, TellsLocalHosts)
{
    const std::vector<std::pair<QString, bool>> cases{
        {"localhost", true},
        {"LOCALHOST", true},
        {"127.0.0.1", true},
        {"127.255.0.9", true},
        {"::1", true},
        {"fdff::1", true},
        {"fc12::7", true},
        {"fd00::1", true},
        {"10.0.0.5", true},
        {"172.16.0.1", true},
        {"172.20.5.5", true},
        {"172.31.255.255", true},
        {"192.168.0.1", true},
        {"fe00::1", false},
        {"fe80::1", true},
        {"febf:ffff::1", true},
        {"fec0::1", false},
        {"fe7f::1", false},
        {"fbff::1", false},
        {"2001:db8::1", false},
        {"172.15.0.1", false},
        {"172.32.0.1", false},
        {"192.169.0.1", false},
        // Unspecified and "this network" 0/8 reach the machine itself; shared space 100.64/10.
        {"0.0.0.0", true},
        {"0.1.2.3", true},
        {"1.0.0.0", false},
        {"100.64.0.1", true},
        {"100.127.255.255", true},
        {"100.63.255.255", false},
        {"100.128.0.1", false},
        {"169.254.1.1", true},
        {"169.254.169.254", true},
        {"169.253.0.1", false},
        {"169.255.0.1", false},
        {"8.8.8.8", false},
        {"10.1", false},
        {"10.0.0.256", false},
        {"10.0.0.5.1", false},
        {"ollama.lan", false},
        // The localhost names, with the final dot or not, and every name under them.
        {"localhost.", true},
        {"LocalHost.", true},
        {"app.localhost", true},
        {"a.b.localhost.", true},
        {"localhost..", false},
        {"localhost.example.com", false},
        {"mylocalhost", false},
        {"localhostx", false},
        {".", false},
        {"", false},
        {"[::1]", false},
        {"10.0.0.5\n", false},
        // IPv6 forms: mapped IPv4, a zone, full and embedded forms, malformed gaps and groups.
        {"::ffff:127.0.0.1", true},
        {"::ffff:10.0.0.1", true},
        {"::ffff:169.254.169.254", true},
        {"::ffff:8.8.8.8", false},
        {"fe80::1%eth0", true},
        {"fd00::1%eth0", true},
        {"fd00::1%", true},
        {"fc00:0:0:0:0:0:0:1", true},
        {"fd00::10.0.0.1", true},
        {"::", true},
        {"0:0:0:0:0:0:0:0", true},
        // Forms that carry an IPv4 address: compatible, NAT64 and 6to4, local exactly when it is.
        {"::127.0.0.1", true},
        {"::8.8.8.8", false},
        {"64:ff9b::10.0.0.1", true},
        {"64:ff9b::7f00:1", true},
        {"64:ff9b::a9fe:a9fe", true},
        {"64:ff9b::808:808", false},
        {"64:ff9b:1::a00:1", false},
        {"2002:c0a8:101::1", true},
        {"2002:7f00:1::", true},
        {"2002:0:0::1", true},
        {"2002:808:808::1", false},
        {"2003:c0a8:101::1", false},
        {"::ffff:100.64.0.1", true},
        {"::ffff:0.0.0.0", true},
        {"fd00:::1", false},
        {"fd00::1::2", false},
        {"1:2:3:4:5:6:7:8:9", false},
        {"fd00::12345", false},
        {"::1:", false},
        // A part with a leading zero is octal: 010 is 8.
        {"010.0.0.1", false},
        {"127.000.0.1", true},
        {"012.0.0.1", true},
        {"09.0.0.1", false},
    };
    // A failure reports the same source line for every row, so the host in the message is what
    // tells them apart.
    for (const auto& [host, local] : cases)
        EXPECT_EQ(ModelEndpointResolver::isLocalHost(host), local) << host.toStdString();
}

// resolve() gives nothing for an address without a scheme, such as "localhost:11434", so this
// completion has to come before it.
TEST(ModelEndpointResolver, CompletesTypedAddresses)
{
    const std::vector<std::pair<QString, QString>> cases{
        {"ollama.lan:8080", "https://ollama.lan:8080"},
        {"  api.openai.com/v1 ", "https://api.openai.com/v1"},
        {"10.0.0.5:1234", "http://10.0.0.5:1234"},
        {"localhost:11434", "http://localhost:11434"},
        {"[::1]:11434", "http://[::1]:11434"},
        {"ftp://files.example.com", "ftp://files.example.com"},
        {"HTTPS://Example.org", "HTTPS://Example.org"},
        {"Http:x", "Http:x"},
        {"server", "server"},
        {"", ""},
        {"   ", ""},
    };
    for (const auto& [typed, completed] : cases)
        EXPECT_EQ(ModelEndpointResolver::prepareAddress(typed), completed) << typed.toStdString();
}

TEST(ModelServicePreset, NamesServicesAndGivesBaseAddresses)
{
    using namespace model_hosts;
    // The provider is an input here, not something serviceName() is expected to find out. On a
    // loopback host the port picks the name: 1234 gives LM Studio and 11434 gives Ollama, while no
    // port leaves the host itself. Elsewhere an unknown host is named with its port, except that
    // 443 is dropped as the default of https.
    const std::vector<std::tuple<QString, std::optional<P>, QString>> cases{
        {"http://localhost:1234/v1", P::local, "LM Studio"},
        {"http://127.0.0.1/v1", P::local, "127.0.0.1"},
        {"http://[::1]:11434/v1", P::local, "Ollama"},
        {"http://192.168.1.10:8080/v1", P::local, "192.168.1.10:8080"},
        {"https://llm.example.org:8443/v1", std::nullopt, "llm.example.org:8443"},
        {"https://llm.example.org:443/v1", std::nullopt, "llm.example.org"},
        {https(hunyuan, "/v1"), P::tencent, "腾讯混元"},
        {https(dashScopeUs, "/compatible-mode/v1"), P::alibaba, "阿里云百炼"},
        {https(dashScopeMainland, "/compatible-mode/v1"), P::alibaba, "阿里云百炼 · 北京"},
        {https(openAi, "/v1/chat/completions"), P::openai, "OpenAI"},
        {https(zhipuInternational), P::zhipu, zhipuInternationalBrand + " (GLM)"},
    };
    for (const auto& [url, provider, name] : cases)
        EXPECT_EQ(ModelServicePreset::serviceName(url, provider), name) << url.toStdString();

    // The sizes are fixed numbers, so adding or removing a preset means changing them here too.
    EXPECT_EQ(ModelServicePreset::domestic().size(), 9);
    EXPECT_EQ(ModelServicePreset::international().size(), 14);
    EXPECT_EQ(ModelServicePreset::local().size(), 2);
    // The order of the lists counts as well: these checks pin the first entry of each. The base
    // address differs by service, with /v1 for OpenAI and the bare host for DeepSeek.
    EXPECT_EQ(ModelServicePreset::international().first().baseAddress(), https(openAi, "/v1"));
    EXPECT_EQ(ModelServicePreset::domestic().first().baseAddress(), https(deepSeek));
    EXPECT_EQ(ModelServicePreset::local().first().baseAddress(), "http://127.0.0.1:11434/v1");
    EXPECT_EQ(ModelEndpointResolver::defaultBaseAddress("https://llm.example.org"),
              "https://llm.example.org/v1");
    // Every cloud preset is HTTPS to a host of a rule, and resolves to a chat address.
    for (const auto* list : {&ModelServicePreset::domestic(), &ModelServicePreset::international()}) {
        for (const ModelServicePreset& preset : *list) {
            SCOPED_TRACE(preset.label.toStdString());
            EXPECT_TRUE(preset.address.startsWith("https://"));
            // The switch is off so that the path gets completed, and "m" is no Qwen image model
            // name, so a DashScope preset has to come out with a chat address.
            const ModelEndpointMatch match = ModelEndpointResolver::resolve(preset.baseAddress(), false, "m");
            // Needed beside the next check, since an empty provider is also unequal to P::local
            // and would pass there.
            EXPECT_TRUE(match.provider.has_value());
            EXPECT_NE(match.provider, P::local);
            EXPECT_TRUE(match.endpoint.has_value());
        }
    }
}
