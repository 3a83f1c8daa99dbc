#pragma once

#include "core/json/json_value.h"
#include "features/ai/domain/model_endpoint_resolver.h"
#include "features/ai/domain/model_kind.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace velk {

// One connection to a model service: address, key, model name and options. An immutable value:
// a change is a new model.
struct CustomModel {
    QString id;
    // As the editor prepared it: a domain, a base address or a full endpoint.
    QString endpoint;
    // Sent as a bearer token; may be empty.
    QString apiKey;
    QString name;
    ModelKind kind = ModelKind::internet;
    // Valid from 1 to 300; a stored value outside is kept and makes the model invalid.
    qint64 timeoutSeconds = 90;
    bool images = false;
    bool reasoning = false;
    bool tools = true;
    // The address is the request address as it stands, and requestParameters are sent.
    bool customProtocol = false;
    // An object: extra members of chat request bodies, in the order they were given.
    JsonValue requestParameters = JsonValue::object();
    std::optional<qint64> inputLimit;
    std::optional<qint64> outputLimit;

    // The members the client writes itself, which requestParameters may not hold.
    static const QStringList& refusedParameterKeys();

    // Reads a stored model object. Throws ModelRecordError when "id", "endpoint", "apiKey" or
    // "name" is not a text, when "timeoutSeconds", "inputLimit" or "outputLimit" is present and
    // neither null nor an integer, or when "requestParameters" is present and neither null nor
    // an object. Never tests validity.
    static CustomModel fromJson(const JsonValue& object);
    // All thirteen members in field order, nulls written.
    JsonValue toJson() const;

    // HTTPS, or plain HTTP to a local host; a host; no user information, query or fragment.
    static bool validEndpoint(const QString& text);
    static bool isLocalEndpoint(const QString& text);
    static bool validParameters(const JsonValue& parameters);

    ModelEndpointMatch endpointMatch() const;
    // The chat-completions address; throws ModelRecordError "A full model endpoint is required"
    // when the address gives none.
    QString completionEndpoint() const;
    bool generatesImages() const;
    // The chat address with its final "/chat/completions" replaced by "/models"; none otherwise.
    std::optional<QString> modelsEndpoint() const;
    // Usable to open a connection: address, key, time-out and name.
    bool validConnection() const;
    // Usable at all: validConnection, and parameters and limits in range.
    bool valid() const;

    friend bool operator==(const CustomModel&, const CustomModel&) = default;
};

} // namespace velk
