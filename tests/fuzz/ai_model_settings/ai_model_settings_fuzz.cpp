// libFuzzer target for the model settings reader: any stored text either fails with
// ModelRecordError or gives settings whose default is one of its models and whose stored form
// reads back the same.
#include "features/ai/data/model_settings_store.h"
#include "features/ai/domain/model_record_error.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(bytes), qsizetype(size));
    std::optional<velk::ModelSettings> settings;
    try {
        settings = velk::ModelSettingsStore::decode(text);
    } catch (const velk::ModelRecordError&) {
        return 0;
    }
    if (settings->models().isEmpty() != !settings->defaultId().has_value())
        __builtin_trap();
    if (!settings->models().isEmpty() && !settings->defaultModel())
        __builtin_trap();
    for (const velk::CustomModel& model : settings->models()) {
        // Validity and the derived addresses are asked of every model the client sees.
        (void)model.valid();
        (void)model.modelsEndpoint();
    }
    QString encoded;
    try {
        encoded = velk::ModelSettingsStore::encode(*settings);
    } catch (const velk::JsonWriteError&) {
        // A stored parameter that is not a finite number cannot be written back.
        return 0;
    }
    if (velk::ModelSettingsStore::decode(encoded) != *settings)
        __builtin_trap();
    return 0;
}
