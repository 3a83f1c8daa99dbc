// libFuzzer target for the model-list reply. Any bytes read as JSON give none unless "data" is a
// list, and otherwise ids that are trimmed, not blank, distinct and in code-unit order.
#include "features/ai/domain/model_replies.h"
#include "fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto reply = velk::JsonValue::parseUtf8(velk::fuzz::bytesOf(data, size));
    if (!reply)
        return 0;
    const std::optional<QStringList> ids = velk::modelListIds(*reply);
    velk::fuzz::check(ids.has_value() == (*reply)["data"].isArray(),
                      "a list comes exactly from a \"data\" list");
    if (!ids)
        return 0;
    for (qsizetype i = 0; i < ids->size(); ++i) {
        const QString& id = ids->at(i);
        velk::fuzz::check(!id.isEmpty() && id == id.trimmed(), "ids are trimmed and not blank");
        velk::fuzz::check(i == 0 || ids->at(i - 1).compare(id) < 0, "ids are distinct and in order");
    }
    velk::fuzz::check(ids->size() <= (*reply)["data"].size(), "no more ids than entries");
    return 0;
}
