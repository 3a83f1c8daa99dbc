#pragma once

#include "core/json/json_value.h"
#include "features/ai/domain/custom_model.h"
#include "features/ai/domain/model_service_preset.h"
#include "l10n/app_localizations.h"

#include <QString>

#include <optional>

namespace velk {

// What a field of the model editor can be refused for.
enum class ModelFieldError {
    invalidEndpoint,
    endpointPath,
    invalidKey,
    nameRequired,
    invalidTimeout,
    invalidLimit,
    invalidParameters,
};

QString modelFieldErrorText(ModelFieldError error, const AppLocalizations& texts);

// The editor's fields as typed, and the model they make. Kept apart from the widgets so the rules
// (what a draft holds, what each field accepts, what a preset changes) stand on their own.
struct ModelEditorFields {
    QString id;
    ModelKind kind = ModelKind::internet;
    QString endpoint;
    QString name;
    QString key;
    QString timeout;
    QString inputLimit;
    QString outputLimit;
    QString parameters;
    bool customProtocol = false;
    bool images = false;
    bool reasoning = false;
    bool tools = true;

    // The model's values, or a new model's defaults with a fresh id.
    static ModelEditorFields initial(ModelKind kind, const std::optional<CustomModel>& model);

    // The model the fields make now: the address prepared, texts trimmed, numbers read, and the
    // parameters only while the exact path is on.
    CustomModel draft() const;

    // Empty text gives an empty object; none for text that is not a JSON object, holds a key the
    // client writes itself or a number that cannot be written back (beyond a double's range).
    static std::optional<JsonValue> requestParameters(const QString& text);
    // A whole number, or none.
    static std::optional<qint64> readInteger(const QString& text);

    // Each validator gives nothing when the value is acceptable.
    std::optional<ModelFieldError> validateEndpoint() const;
    std::optional<ModelFieldError> validateKey() const;
    std::optional<ModelFieldError> validateName() const;
    std::optional<ModelFieldError> validateTimeout() const;
    static std::optional<ModelFieldError> validateLimit(const QString& text);
    std::optional<ModelFieldError> validateParameters() const;
    // A failure the collapsed advanced section would hide.
    bool advancedSectionFails() const;

    // Fills address, name and key from a preset. `presetModel` is the name the last preset wrote.
    // A key goes when the address before did not have the preset's origin; a name the user chose
    // stays; the exact path is turned off.
    void applyPreset(const ModelServicePreset& preset, std::optional<QString>& presetModel);

    friend bool operator==(const ModelEditorFields&, const ModelEditorFields&) = default;
};

} // namespace velk
