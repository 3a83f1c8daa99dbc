/*
 * Turns a stored model into editable form text and that text back into a model, with checks that
 * tell which field is wrong. The fields start from an existing model or from defaults, and draft()
 * builds a model from whatever they hold at that moment. Building does not report bad input, so
 * the validators read the raw text to find it. They share the parsing helpers with draft(), which
 * keeps a checked value and a built value the same. Choosing a preset rewrites several fields at
 * once.
 */
#include "features/ai/presentation/model_editor_form.h"

#include <QUrl>
#include <QUuid>

namespace velk {

namespace {

// In seconds; both bounds are themselves accepted, so 300 passes and 301 fails.
constexpr qint64 kNewModelTimeoutSeconds = 90;
constexpr qint64 kShortestTimeout = 1;
constexpr qint64 kLongestTimeout = 300;

bool editorKeyHasControlCharacter(const QString& key)
{
    for (const QChar c : key) {
        if (c.unicode() <= 0x1F || c.unicode() == 0x7F)
            return true;
    }
    return false;
}

// Scheme, host and port, with the scheme's default port filled in.
std::optional<QString> editorOriginOf(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    // The port is always written out, so an https address without a port equals the same host with
    // :443. Other schemes without a port get -1, which still compares equal to itself.
    const int port = url.port(scheme == QLatin1String("https")  ? 443
                              : scheme == QLatin1String("http") ? 80
                                                                : -1);
    return scheme + QStringLiteral("://") + url.host().toLower() + QLatin1Char(':') + QString::number(port);
}

} // namespace

QString modelFieldErrorText(ModelFieldError error, const AppLocalizations& texts)
{
    switch (error) {
    case ModelFieldError::invalidEndpoint:
        return texts.modelInvalidEndpoint();
    case ModelFieldError::endpointPath:
        return texts.modelEndpointPathHelp();
    case ModelFieldError::invalidKey:
        return texts.modelInvalidKey();
    case ModelFieldError::nameRequired:
        return texts.modelNameRequired();
    case ModelFieldError::invalidTimeout:
        return texts.modelInvalidTimeout();
    case ModelFieldError::invalidLimit:
        return texts.modelInvalidLimit();
    case ModelFieldError::invalidParameters:
        return texts.modelInvalidParameters();
    }
    // Reached only by a value outside the cases above. With no default label, a compiler can warn
    // when a new error lacks its text.
    return {};
}

ModelEditorFields ModelEditorFields::initial(ModelKind kind, const std::optional<CustomModel>& model)
{
    ModelEditorFields fields;
    fields.kind = kind;
    if (!model) {
        fields.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        fields.timeout = QString::number(kNewModelTimeoutSeconds);
        fields.customProtocol = kind == ModelKind::custom;
        return fields;
    }
    fields.id = model->id;
    fields.endpoint = model->endpoint;
    fields.name = model->name;
    fields.key = model->apiKey;
    fields.timeout = QString::number(model->timeoutSeconds);
    // A missing limit becomes empty text, which readInteger() turns back into no limit.
    fields.inputLimit = model->inputLimit ? QString::number(*model->inputLimit) : QString();
    fields.outputLimit = model->outputLimit ? QString::number(*model->outputLimit) : QString();
    fields.parameters =
        model->requestParameters.isEmpty() ? QString() : model->requestParameters.toIndentedString();
    fields.customProtocol = model->customProtocol;
    fields.images = model->images;
    fields.reasoning = model->reasoning;
    fields.tools = model->tools;
    return fields;
}

std::optional<qint64> ModelEditorFields::readInteger(const QString& text)
{
    // Base 10 only: "010" reads as 10 and "0x10" fails. Text too large for 64 bits also gives none
    // rather than a wrapped value.
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<JsonValue> ModelEditorFields::requestParameters(const QString& text)
{
    // Blank text means no extra parameters and gives an empty object; none is kept for text that
    // can't be used.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return JsonValue::object();
    std::optional<JsonValue> value = JsonValue::parse(trimmed);
    if (!value || !value->isObject() || !CustomModel::validParameters(*value))
        return std::nullopt;
    // A number beyond a double's range ("1e999") reads as infinite and could never be sent or
    // saved: refused here, where the user can still fix it.
    try {
        value->toCompactString();
    } catch (const JsonWriteError&) {
        return std::nullopt;
    }
    return value;
}

// An unreadable timeout becomes 0, below the shortest allowed, while an unreadable limit such as
// "abc" becomes none, just like a blank one. Only validateLimit() on the text tells those two
// apart.
CustomModel ModelEditorFields::draft() const
{
    CustomModel model;
    model.id = id;
    model.endpoint = ModelEndpointResolver::prepareAddress(endpoint);
    model.apiKey = key.trimmed();
    model.name = name.trimmed();
    model.kind = kind;
    model.timeoutSeconds = readInteger(timeout).value_or(0);
    model.images = images;
    model.reasoning = reasoning;
    model.tools = tools;
    model.customProtocol = customProtocol;
    // With the custom protocol off, the typed parameters stay in the form but are left out of the
    // model.
    model.requestParameters =
        customProtocol ? requestParameters(parameters).value_or(JsonValue::object()) : JsonValue::object();
    model.inputLimit = readInteger(inputLimit);
    model.outputLimit = readInteger(outputLimit);
    return model;
}

std::optional<ModelFieldError> ModelEditorFields::validateEndpoint() const
{
    const CustomModel model = draft();
    if (!CustomModel::validEndpoint(model.endpoint))
        return ModelFieldError::invalidEndpoint;
    // Models that generate images are exempt from the endpoint match; for them a valid address is
    // enough.
    if (!model.generatesImages() && !model.endpointMatch().endpoint)
        return ModelFieldError::endpointPath;
    return std::nullopt;
}

std::optional<ModelFieldError> ModelEditorFields::validateKey() const
{
    // Trimmed as in draft(), so a line break pasted after the key is harmless while one inside it
    // is refused.
    if (editorKeyHasControlCharacter(key.trimmed()))
        return ModelFieldError::invalidKey;
    return std::nullopt;
}

std::optional<ModelFieldError> ModelEditorFields::validateName() const
{
    if (name.trimmed().isEmpty())
        return ModelFieldError::nameRequired;
    return std::nullopt;
}

std::optional<ModelFieldError> ModelEditorFields::validateTimeout() const
{
    const qint64 seconds = readInteger(timeout).value_or(0);
    if (seconds < kShortestTimeout || seconds > kLongestTimeout)
        return ModelFieldError::invalidTimeout;
    return std::nullopt;
}

std::optional<ModelFieldError> ModelEditorFields::validateLimit(const QString& text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const std::optional<qint64> value = readInteger(text);
    if (!value || *value < 1)
        return ModelFieldError::invalidLimit;
    return std::nullopt;
}

std::optional<ModelFieldError> ModelEditorFields::validateParameters() const
{
    if (!requestParameters(parameters))
        return ModelFieldError::invalidParameters;
    return std::nullopt;
}

bool ModelEditorFields::advancedSectionFails() const
{
    // Comes before the image check because parameters count for image models too, while the limits
    // below don't.
    if (customProtocol && !requestParameters(parameters))
        return true;
    if (draft().generatesImages())
        return false;
    return validateLimit(inputLimit) || validateLimit(outputLimit);
}

void ModelEditorFields::applyPreset(const ModelServicePreset& preset, std::optional<QString>& presetModel)
{
    // Read before the endpoint is overwritten below, since the old origin decides whether the key
    // survives.
    const QString before = ModelEndpointResolver::prepareAddress(endpoint);
    const std::optional<QString> origin =
        CustomModel::validEndpoint(before) ? editorOriginOf(before) : std::nullopt;
    // A key stays only when the scheme, host and port are unchanged, so one typed for a service is
    // not carried to another. An old address that is invalid clears it too.
    if (!origin || origin != editorOriginOf(preset.address))
        key.clear();
    // A name the user typed is kept. If one preset filled in "a" and the next has "b", "a" still
    // equals presetModel and is replaced; an edited "a2" stays.
    if (name.isEmpty() || (presetModel && name == *presetModel)) {
        name = preset.defaultModel.value_or(QString());
        presetModel = name;
    }
    endpoint = preset.baseAddress();
    customProtocol = false;
}

} // namespace velk
