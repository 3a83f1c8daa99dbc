#pragma once

#include "core/json/json_value.h"

#include <QStringList>
#include <QUrl>

#include <optional>

namespace velk {

// Readers of the model services' replies besides chat, apart from the client so they can be
// checked on any input without a service.

// The model ids of a model-list reply ({"data": [{"id": ...}, ...]}), trimmed, without blanks,
// distinct and in code-unit order; none when "data" is not a list.
std::optional<QStringList> modelListIds(const JsonValue& reply);

// The image addresses of an image reply (compatible "data" list of "url" or "b64_json", or
// DashScope "output"), before the cut to six: remote addresses the artifact rule accepts beside
// the image endpoint, and PNG, JPEG or WEBP data addresses.
QStringList modelImageAddresses(const JsonValue& reply, const QUrl& imageEndpoint, bool dashScope);

} // namespace velk
