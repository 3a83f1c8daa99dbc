// Model replies read as tool proposals, and the streamed hold-back of the tool tag: decoding gives
// a proposal or none and never throws; a proposal it gives runs to a result. The hold-back, fed
// the same text in chunks cut anywhere, shows exactly the text (what it still holds at the end
// aside) unless the text starts with the tag, and then shows nothing.

#include "features/assistant/domain/tool_planning.h"
#include "features/assistant/domain/tool_tag_hold_back.h"

#include "fuzz/fuzz_support.h"

using namespace velk;
using velk::fuzz::check;

namespace {

void holdBack(const QString& text, const uint8_t* data, size_t size)
{
    ToolTagHoldBack holdBack;
    holdBack.watch();
    QString shown;
    qsizetype at = 0;
    size_t cut = 0;
    while (at < text.size()) {
        // Chunk lengths from the input's own bytes: 1 to 16 code units.
        const qsizetype length = 1 + qsizetype(data[cut++ % size] % 16);
        shown += holdBack.take(text.mid(at, length));
        at += length;
    }
    const QString held = holdBack.held().value_or(QString());
    if (holdBack.routed()) {
        check(shown.isEmpty(), "a routed reply showed content");
        check(ToolPlanning::isRoutedProposal(text), "routed without the tag");
    } else {
        check(shown + held == text, "shown and held text differ from the reply");
        check(held.isEmpty() || shown.isEmpty(), "text held back after some was shown");
        check(!ToolPlanning::isRoutedProposal(text), "the tag was shown");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    velk::fuzz::forEachText(data, size, [&](const QString& text) {
        for (const bool tagged : {true, false}) {
            const std::optional<ToolProposal> proposal = ToolPlanning::decode(text, tagged);
            if (proposal)
                check(proposal->execute().has_value(), "a decoded proposal gives no result");
        }
        holdBack(text, data, size);
    });
    return 0;
}
