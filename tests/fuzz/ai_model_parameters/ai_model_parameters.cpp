// libFuzzer target for the model editor's request parameters. Accepted text is an object without
// a key the client writes itself, that writes as JSON and reads back equal, so a saved model can
// always be sent and stored; the draft of a custom-protocol model keeps it.
#include "features/ai/presentation/model_editor_form.h"
#include "fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    velk::fuzz::forEachText(data, size, [](const QString& text) {
        const std::optional<velk::JsonValue> parameters = velk::ModelEditorFields::requestParameters(text);
        if (!parameters)
            return;
        velk::fuzz::check(parameters->isObject(), "parameters are an object");
        velk::fuzz::check(velk::CustomModel::validParameters(*parameters), "no key the client writes itself");
        const auto back = velk::JsonValue::parse(parameters->toCompactString());
        velk::fuzz::check(back && *back == *parameters, "parameters read back equal");

        velk::ModelEditorFields fields;
        fields.customProtocol = true;
        fields.parameters = text;
        velk::fuzz::check(fields.draft().requestParameters == *parameters, "the draft keeps the parameters");
        velk::fuzz::check(!fields.validateParameters(), "accepted parameters validate");
    });
    return 0;
}
