// libFuzzer target for a sub-window's launch arguments and the messages and configs windows send
// each other. The input's lines are the launch arguments; the whole input read as JSON is a
// message and a config. Only the documented errors are thrown, and what reads writes back to a
// value that reads the same.
#include "core/desktop_window_kit/window_launch.h"
#include "core/desktop_window_kit/window_config.h"
#include "core/desktop_window_kit/window_errors.h"
#include "core/desktop_window_kit/window_message.h"
#include "core/json/json_error.h"
#include "fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    velk::fuzz::forEachText(data, size, [](const QString& text) {
        try {
            const auto launch = velk::WindowLaunch::parse(text.split(u'\n'));
            if (launch)
                velk::fuzz::check(launch->arguments.isObject(), "a launch's arguments are an object");
        } catch (const velk::WindowFormatError&) {
        } catch (const velk::JsonFormatError&) {
        }
    });

    const auto value = velk::JsonValue::parseUtf8(velk::fuzz::bytesOf(data, size));
    if (!value)
        return 0;
    if (const auto message = velk::WindowMessage::fromJson(*value)) {
        const auto back = velk::WindowMessage::fromJson(message->toJson());
        velk::fuzz::check(back && back->type == message->type && back->payload == message->payload,
                          "a message reads back the same");
    }
    try {
        const velk::WindowConfig config = velk::WindowConfig::fromJson(*value);
        const velk::WindowConfig back = velk::WindowConfig::fromJson(config.toJson());
        velk::fuzz::check(back.type == config.type && back.title == config.title &&
                              back.businessId == config.businessId && back.policy == config.policy &&
                              back.arguments == config.arguments,
                          "a config reads back the same");
        // JSON has no NaN, so sizes compare exactly (infinity included).
        velk::fuzz::check(back.width == config.width && back.height == config.height,
                          "a config keeps its size");
    } catch (const velk::WindowTypeError&) {
    }
    return 0;
}
