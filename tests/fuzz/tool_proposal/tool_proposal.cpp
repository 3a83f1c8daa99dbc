// Tool calls proposed by a model: any decoded JSON gives a proposal or none, never an exception,
// and an accepted proposal runs again to a result.

#include "features/toolbox/domain/proposal/tool_proposal.h"
#include "core/json/json_value.h"

#include "fuzz/fuzz_support.h"

using namespace velk;
using velk::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<JsonValue> value = JsonValue::parseUtf8(velk::fuzz::bytesOf(data, size));
    if (!value)
        return 0;
    const std::optional<ToolProposal> proposal = ToolProposal::parse(*value);
    if (!proposal)
        return 0;
    for (const ToolProposal::Argument& argument : proposal->arguments())
        check(argument.second.size() <= ToolProposal::maxArgumentLength, "an argument over the limit");
    check(proposal->execute().has_value(), "an accepted proposal gives no result");
    if (const auto delay = proposal->checklistDelay())
        check(delay->count() >= 0 && delay->count() <= ToolProposal::maxChecklistDelaySeconds,
              "delay out of range");
    return 0;
}
