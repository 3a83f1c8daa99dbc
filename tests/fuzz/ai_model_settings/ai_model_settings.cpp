// libFuzzer target for the model settings reader. Any stored text either fails with
// ModelRecordError or gives settings whose default is one of its models, whose models answer the
// client's questions, and whose stored form reads back the same.
#include "features/ai/domain/model_record_error.h"
#include "features/ai/domain/model_settings.h"
#include "fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>

namespace {

void settingsFuzzRead(const QString& text)
{
    std::optional<velk::ModelSettings> settings;
    try {
        settings = velk::ModelSettings::fromStoredText(text);
    } catch (const velk::ModelRecordError&) {
        return;
    }
    velk::fuzz::check(settings->models().isEmpty() == !settings->defaultId().has_value(),
                      "a default exactly when there are models");
    velk::fuzz::check(settings->models().isEmpty() || settings->defaultModel().has_value(),
                      "the default is one of the models");
    for (const velk::CustomModel& model : settings->models()) {
        (void)model.valid();
        (void)model.modelsEndpoint();
        (void)model.generatesImages();
    }
    QString stored;
    try {
        stored = settings->toStoredText();
    } catch (const velk::JsonWriteError&) {
        // A stored parameter that is not a finite number (1e999) cannot be written back.
        return;
    }
    velk::fuzz::check(velk::ModelSettings::fromStoredText(stored) == *settings,
                      "the stored form reads back the same");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    velk::fuzz::forEachText(data, size, settingsFuzzRead);
    return 0;
}
