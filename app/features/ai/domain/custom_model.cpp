/*
 * Reads, writes and checks the settings of one model, and derives the addresses it is reached at.
 * fromJson checks only the shape of the data, so a record it accepts may still be refused by
 * valid, which builds on validConnection. The chat, image and model list addresses all come from
 * endpointMatch, which resolves endpoint, customProtocol and name afresh on each call and so
 * follows changes to those fields.
 */
#include "features/ai/domain/custom_model.h"

#include "features/ai/domain/model_record_error.h"

#include <QUrl>

namespace velk {

namespace {

// The key must be there and hold a text, but an empty text passes; whether it is usable is left to
// the checks below.
QString customModelText(const JsonValue& object, const char* key)
{
    const auto text = object[key].asString();
    if (!text)
        throw ModelRecordError(std::string("A model's \"") + key + "\" must be a text");
    return *text;
}

// Absent or null gives none; anything but an integer is a wrong shape.
std::optional<qint64> customModelInteger(const JsonValue& object, const char* key)
{
    const JsonValue& value = object[key];
    if (value.isNull())
        return std::nullopt;
    // Both 90.5 and "90" are refused here instead of being rounded or converted.
    if (!value.isInteger())
        throw ModelRecordError(std::string("A model's \"") + key + "\" must be an integer");
    return value.asInteger();
}

// None is written as null, which customModelInteger reads back as none.
JsonValue customModelOptional(const std::optional<qint64>& value)
{
    return value ? JsonValue(static_cast<long long>(*value)) : JsonValue();
}

} // namespace

const QStringList& CustomModel::refusedParameterKeys()
{
    static const QStringList keys{QStringLiteral("model"),  QStringLiteral("messages"),
                                  QStringLiteral("stream"), QStringLiteral("max_tokens"),
                                  QStringLiteral("tools"),  QStringLiteral("tool_choice")};
    return keys;
}

CustomModel CustomModel::fromJson(const JsonValue& object)
{
    if (!object.isObject())
        throw ModelRecordError("A model must be an object");
    CustomModel model;
    model.id = customModelText(object, "id");
    model.endpoint = customModelText(object, "endpoint");
    model.apiKey = customModelText(object, "apiKey");
    model.name = customModelText(object, "name");

    const auto customProtocol = object["customProtocol"].asBool();
    model.customProtocol = customProtocol.value_or(false);
    // A stored kind that is recognised wins. Otherwise it is derived: a local address gives local
    // even with customProtocol set, and only then does that flag choose between custom and
    // internet.
    const auto kindName = object["kind"].asString();
    const auto kind = kindName ? modelKindFromName(*kindName) : std::nullopt;
    if (kind)
        model.kind = *kind;
    else if (isLocalEndpoint(model.endpoint))
        model.kind = ModelKind::local;
    else
        model.kind = model.customProtocol ? ModelKind::custom : ModelKind::internet;

    model.timeoutSeconds = customModelInteger(object, "timeoutSeconds").value_or(90);
    // Unlike the integers, a flag of the wrong type does not throw but takes its default; tools is
    // the one that defaults to true.
    model.images = object["images"].asBool().value_or(false);
    model.reasoning = object["reasoning"].asBool().value_or(false);
    model.tools = object["tools"].asBool().value_or(true);

    const JsonValue& parameters = object["requestParameters"];
    if (parameters.isObject())
        model.requestParameters = parameters;
    else if (!parameters.isNull())
        throw ModelRecordError("A model's \"requestParameters\" must be an object");

    model.inputLimit = customModelInteger(object, "inputLimit");
    model.outputLimit = customModelInteger(object, "outputLimit");
    return model;
}

JsonValue CustomModel::toJson() const
{
    return JsonValue::object({
        {QStringLiteral("id"), id},
        {QStringLiteral("endpoint"), endpoint},
        {QStringLiteral("apiKey"), apiKey},
        {QStringLiteral("name"), name},
        {QStringLiteral("kind"), modelKindName(kind)},
        {QStringLiteral("timeoutSeconds"), static_cast<long long>(timeoutSeconds)},
        {QStringLiteral("images"), images},
        {QStringLiteral("reasoning"), reasoning},
        {QStringLiteral("tools"), tools},
        {QStringLiteral("customProtocol"), customProtocol},
        {QStringLiteral("requestParameters"),
         requestParameters.isObject() ? requestParameters : JsonValue::object()},
        {QStringLiteral("inputLimit"), customModelOptional(inputLimit)},
        {QStringLiteral("outputLimit"), customModelOptional(outputLimit)},
    });
}

bool CustomModel::validEndpoint(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    // Plain http is accepted for a local host only; https is accepted for any host.
    if (scheme != QStringLiteral("https") && !(scheme == QStringLiteral("http") && isLocalEndpoint(text)))
        return false;
    // userInfo() is also empty when nothing stands before the "@", so the authority is searched
    // for the sign itself. A bare "?" or "#" at the end counts as a query or fragment and is
    // refused.
    return url.userInfo().isEmpty() && !url.authority(QUrl::FullyEncoded).contains(u'@') &&
           !url.hasFragment() && !url.hasQuery();
}

bool CustomModel::isLocalEndpoint(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    return ModelEndpointResolver::isLocalHost(url.isValid() ? url.host() : QString());
}

bool CustomModel::validParameters(const JsonValue& parameters)
{
    // One reserved key is enough to refuse the whole set: "temperature" alone passes,
    // "temperature" with "stream" does not. An empty object passes.
    for (const QString& key : parameters.keys()) {
        if (refusedParameterKeys().contains(key))
            return false;
    }
    return true;
}

ModelEndpointMatch CustomModel::endpointMatch() const
{
    return ModelEndpointResolver::resolve(endpoint, customProtocol, name);
}

// Throws for a model that has only an image endpoint, although validConnection accepts it, so a
// passed check does not make this call succeed.
QString CustomModel::completionEndpoint() const
{
    const auto chat = endpointMatch().endpoint;
    if (!chat)
        throw ModelRecordError("A full model endpoint is required");
    return *chat;
}

bool CustomModel::generatesImages() const
{
    return endpointMatch().imageEndpoint.has_value();
}

std::optional<QString> CustomModel::modelsEndpoint() const
{
    const auto chat = endpointMatch().endpoint;
    if (!chat)
        return std::nullopt;
    QUrl url(*chat, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    QString path = url.path(QUrl::FullyEncoded);
    // Trailing slashes go first so that the ending can match: "/v1/chat/completions/" loses the
    // slash, then 17 characters, and becomes "/v1/models".
    while (path.endsWith(u'/'))
        path.chop(1);
    static const QString ending = QStringLiteral("/chat/completions");
    if (!path.endsWith(ending))
        return std::nullopt;
    path.chop(ending.size());
    // The path was read fully encoded, so it is set in tolerant mode; the default mode would
    // encode its percent signs a second time.
    url.setPath(path + QStringLiteral("/models"), QUrl::TolerantMode);
    return url.toString(QUrl::FullyEncoded);
}

bool CustomModel::validConnection() const
{
    if (!validEndpoint(endpoint))
        return false;
    const ModelEndpointMatch match = endpointMatch();
    // Either endpoint will do, so a model that only makes images passes.
    if (!match.imageEndpoint && !match.endpoint)
        return false;
    if (apiKey.contains(u'\n') || apiKey.contains(u'\r'))
        return false;
    // Both ends are allowed, 1 and 300; the 90 that fromJson fills in lies between them.
    if (timeoutSeconds < 1 || timeoutSeconds > 300)
        return false;
    return !name.trimmed().isEmpty();
}

bool CustomModel::valid() const
{
    if (!validConnection())
        return false;
    // Reserved parameter keys matter only with customProtocol; for other models the parameters are
    // not looked at here.
    if (customProtocol && !validParameters(requestParameters))
        return false;
    // A limit that is not set passes, while 0 or a negative number fails.
    return (!inputLimit || *inputLimit > 0) && (!outputLimit || *outputLimit > 0);
}

} // namespace velk
