#pragma once

#include <QString>

namespace velk::model_hosts {

// The public API hosts of the model services Velk knows by name. This is the one place they are
// written down: the resolver's rules and the presets both refer to these names, so a service that
// moves its host is changed here once.

// Alibaba model studio (DashScope): mainland China, international, US and Hong Kong.
inline const QString dashScopeMainland = QStringLiteral("dashscope.aliyuncs.com");
inline const QString dashScopeInternational = QStringLiteral("dashscope-intl.aliyuncs.com");
inline const QString dashScopeUs = QStringLiteral("dashscope-us.aliyuncs.com");
inline const QString dashScopeHongKong = QStringLiteral("cn-hongkong.dashscope.aliyuncs.com");
// Regional workspaces live at "<workspace>.<region>.<this domain>".
inline const QString dashScopeRegionalDomain = QStringLiteral("maas.aliyuncs.com");

// Tencent: the Hunyuan API host, the knowledge-engine model API host, and TokenHub.
inline const QString hunyuan = QStringLiteral("api.hunyuan.cloud.tencent.com");
inline const QString tencentModelApi = QStringLiteral("api.lkeap.cloud.tencent.com");
inline const QString tokenHubMainland = QStringLiteral("tokenhub.tencentmaas.com");
inline const QString tokenHubMainlandAlternate = QStringLiteral("api.tokenhub.cloud.tencent.com");
inline const QString tokenHubMainlandCoding = QStringLiteral("coding.tokenhub.tencentmaas.com");
inline const QString tokenHubInternational = QStringLiteral("tokenhub.intl.tencentmaas.com");
inline const QString tokenHubInternationalAlternate = QStringLiteral("api.tokenhub.intl.cloud.tencent.com");

inline const QString volcengineArk = QStringLiteral("ark.cn-beijing.volces.com");
inline const QString deepSeek = QStringLiteral("api.deepseek.com");
inline const QString zhipuMainland = QStringLiteral("open.bigmodel.cn");
inline const QString zhipuInternational = QStringLiteral("api.z.ai");
inline const QString moonshotMainland = QStringLiteral("api.moonshot.cn");
inline const QString moonshotInternational = QStringLiteral("api.moonshot.ai");
inline const QString siliconFlowMainland = QStringLiteral("api.siliconflow.cn");
inline const QString siliconFlowInternational = QStringLiteral("api.siliconflow.com");
inline const QString baiduQianfan = QStringLiteral("qianfan.baidubce.com");
inline const QString miniMaxMainland = QStringLiteral("api.minimaxi.com");
inline const QString miniMaxInternational = QStringLiteral("api.minimax.io");
inline const QString miniMaxLegacy = QStringLiteral("api.minimaxi.chat");
inline const QString openAi = QStringLiteral("api.openai.com");
inline const QString anthropic = QStringLiteral("api.anthropic.com");
inline const QString geminiOpenAiCompatible = QStringLiteral("generativelanguage.googleapis.com");
inline const QString openRouter = QStringLiteral("openrouter.ai");
inline const QString mistral = QStringLiteral("api.mistral.ai");
inline const QString cohere = QStringLiteral("api.cohere.ai");
inline const QString groq = QStringLiteral("api.groq.com");
inline const QString xai = QStringLiteral("api.x.ai");

// Names of this machine that are not IP literals (the literals are local by address anyway).
inline const QString localhost = QStringLiteral("localhost");
inline const QString loopbackIpv4 = QStringLiteral("127.0.0.1");
inline const QString loopbackIpv6 = QStringLiteral("::1");
inline const QString localhostIpv6 = QStringLiteral("ip6-localhost");

// The brand of the international GLM service, shown in its preset's label.
inline const QString zhipuInternationalBrand = QStringLiteral("Z.ai");

} // namespace velk::model_hosts
