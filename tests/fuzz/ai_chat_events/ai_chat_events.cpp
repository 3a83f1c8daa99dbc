// libFuzzer target for the chat reply reader. Any bytes as an event stream, fed whole and again
// cut into chunks at places the input picks, end the same way (the same content and reasoning, or
// the same failure), also behind one byte-order mark; only ModelFailureError is thrown. The bytes as one
// whole JSON answer: the same.
#include "features/ai/domain/chat_response.h"
#include "features/ai/domain/model_failure.h"
#include "fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>

namespace {

struct ChatEventsFuzzEnd {
    QString content;
    QString reasoning;
    int failure = -1;
    bool operator==(const ChatEventsFuzzEnd&) const = default;
};

ChatEventsFuzzEnd chatEventsFuzzRead(const QByteArray& bytes, qsizetype step)
{
    ChatEventsFuzzEnd end;
    velk::ChatResponse response;
    velk::ChatEventReader reader(response);
    try {
        for (qsizetype at = 0; at < bytes.size(); at += step) {
            if (!reader.push(QByteArrayView(bytes).sliced(at, std::min(step, bytes.size() - at))))
                break;
        }
        reader.finish();
    } catch (const velk::ModelFailureError& error) {
        end.failure = int(error.failure());
    }
    end.content = response.content();
    end.reasoning = response.reasoning();
    return end;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = velk::fuzz::bytesOf(data, size);
    const ChatEventsFuzzEnd whole = chatEventsFuzzRead(bytes, std::max<qsizetype>(1, bytes.size()));
    const qsizetype step = size ? qsizetype(data[0] % 7) + 1 : 1;
    velk::fuzz::check(chatEventsFuzzRead(bytes, step) == whole, "chunking does not change the reply");
    // One byte-order mark in front changes nothing (a second one would be text of the first line).
    static const QByteArray mark("\xEF\xBB\xBF");
    if (!bytes.startsWith(mark))
        velk::fuzz::check(chatEventsFuzzRead(mark + bytes, step) == whole,
                          "a leading mark changes the reply");

    if (const auto object = velk::JsonValue::parseUtf8(bytes); object && object->isObject()) {
        velk::ChatResponse response;
        try {
            response.read(*object, false);
        } catch (const velk::ModelFailureError&) {
        }
    }
    return 0;
}
