// libFuzzer target for reply artifacts. Any text as a reply (and, when it is JSON, its elements as
// candidates) gives at most 20 artifacts at distinct addresses, each with a save name that is not
// empty, holds none of the characters file systems refuse, and is no Windows device name.
#include "features/ai/domain/assistant_artifact.h"
#include "fuzz/fuzz_support.h"

#include <QRegularExpression>
#include <QSet>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QUrl endpoint(QStringLiteral("http://127.0.0.1:11434/v1/chat/completions"));
    static const QRegularExpression device(QStringLiteral("^(con|prn|aux|nul|com[1-9]|lpt[1-9])(\\.|$)"),
                                           QRegularExpression::CaseInsensitiveOption);
    QList<velk::JsonValue> candidates;
    if (const auto json = velk::JsonValue::parseUtf8(velk::fuzz::bytesOf(data, size))) {
        if (json->isArray())
            candidates = QList<velk::JsonValue>(json->values().begin(), json->values().end());
        else
            candidates.append(*json);
    }
    velk::fuzz::forEachText(data, size, [&](const QString& text) {
        const auto artifacts = velk::AssistantArtifacts::collect(text, candidates, endpoint);
        velk::fuzz::check(artifacts.size() <= velk::AssistantArtifacts::maxArtifacts, "at most 20");
        QSet<QString> addresses;
        for (const auto& artifact : artifacts) {
            velk::fuzz::check(!addresses.contains(artifact.uri.toString()), "one artifact per address");
            addresses.insert(artifact.uri.toString());
            velk::fuzz::check(!artifact.fileName.isEmpty(), "a save name");
            for (QChar c : artifact.fileName)
                velk::fuzz::check(c.unicode() > 0x1F && c.unicode() != 0x7F &&
                                      !QStringLiteral("<>:\"/\\|?*").contains(c),
                                  "no refused character");
            velk::fuzz::check(!device.match(artifact.fileName).hasMatch(), "no device name");
            velk::fuzz::check(artifact.uri.scheme() == QStringLiteral("data") ||
                                  velk::AssistantArtifact::validRemote(artifact.uri, endpoint),
                              "only usable addresses");
        }
    });
    return 0;
}
