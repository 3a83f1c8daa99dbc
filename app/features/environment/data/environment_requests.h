#pragma once

#include "core/json/json_value.h"
#include "platform/http/http_cancel_token.h"
#include "platform/http/http_client.h"

#include <QCoroTask>
#include <QUrl>

#include <optional>
#include <stdexcept>

namespace velk {

// A failed environment request. The message is fixed English and never shown; screens show
// their own texts. The address is kept apart so that nothing logs it by accident.
class EnvironmentRequestError : public std::runtime_error {
public:
    EnvironmentRequestError(const char* message, QUrl address)
        : std::runtime_error(message), m_address(std::move(address))
    {
    }
    const QUrl& address() const { return m_address; }

private:
    QUrl m_address;
};

// Limits of every environment request.
namespace environment_limits {
inline constexpr std::chrono::milliseconds connectTimeout{8000};
inline constexpr std::chrono::milliseconds overallTimeout{12000};
inline constexpr qint64 maxBodyBytes = 524288;
} // namespace environment_limits

// One GET on a client of its own (redirects never followed, connection dropped at the end): the
// reply must have status 200, at most 524,288 bytes of strict UTF-8 JSON. Throws HttpError for
// transport failures and time-outs, EnvironmentRequestError for a status other than 200
// ("Environment feed failed"), a body over the cap ("Environment response is too large") or
// a body that is not JSON.
QCoro::Task<JsonValue> readEnvironmentJson(HttpClient http, QUrl address, HttpCancelToken cancel = {});

// The same, and the value must be an object.
QCoro::Task<JsonValue> getEnvironmentObject(HttpClient http, QUrl address, HttpCancelToken cancel = {});

// The same as readEnvironmentJson, but every failure of the request gives none. A reply that is
// JSON but not an object passes on: what it means is the caller's business.
QCoro::Task<std::optional<JsonValue>> optionalEnvironmentJson(HttpClient http, QUrl address,
                                                              HttpCancelToken cancel = {});

} // namespace velk
