/*
 * Fetches JSON over HTTP under fixed limits and sorts the failures. readEnvironmentJson does the
 * exchange, and the other two wrap it: one also demands an object, the other turns request
 * failures into none.
 */
#include "features/environment/data/environment_requests.h"

namespace velk {

QCoro::Task<JsonValue> readEnvironmentJson(HttpClient http, QUrl address, HttpCancelToken cancel)
{
    HttpRequest request;
    request.url = address;
    request.connectTimeout = environment_limits::connectTimeout;
    request.overallTimeout = environment_limits::overallTimeout;
    request.maxBodyBytes = environment_limits::maxBodyBytes;
    // Any other status ends the exchange before its body.
    request.onHead = [](const HttpResponseHead& head) {
        return head.status == 200 ? HttpFlow::proceed : HttpFlow::stop;
    };
    HttpResponse response;
    try {
        auto sendTask = http.send(std::move(request), cancel);
        response = co_await sendTask;
    } catch (const HttpError& error) {
        // Only the size failure is translated, so callers see it as a bad reply; other transport
        // errors pass on unchanged.
        if (error.kind() == HttpErrorKind::tooLarge)
            throw EnvironmentRequestError("Environment response is too large", address);
        throw;
    }
    // onHead merely stops the transfer and raises nothing itself, so the status has to be tested
    // again before the body is parsed.
    if (response.status != 200)
        throw EnvironmentRequestError("Environment feed failed", address);
    auto value = JsonValue::parseUtf8(response.body);
    if (!value)
        throw EnvironmentRequestError("Environment response is not JSON", address);
    co_return std::move(*value);
}

QCoro::Task<JsonValue> getEnvironmentObject(HttpClient http, QUrl address, HttpCancelToken cancel)
{
    // `address` is copied here, not moved, because the error below still needs it.
    auto readEnvironmentJsonTask = readEnvironmentJson(std::move(http), address, std::move(cancel));
    JsonValue value = co_await readEnvironmentJsonTask;
    if (!value.isObject())
        throw EnvironmentRequestError("Environment response is not an object", address);
    co_return value;
}

QCoro::Task<std::optional<JsonValue>> optionalEnvironmentJson(HttpClient http, QUrl address,
                                                              HttpCancelToken cancel)
{
    try {
        auto readEnvironmentJsonTask =
            readEnvironmentJson(std::move(http), std::move(address), std::move(cancel));
        // The await has to stay inside the try: a failure of the inner task is rethrown at this
        // point. Exceptions of other types still reach the caller.
        co_return co_await readEnvironmentJsonTask;
    } catch (const HttpError&) {
    } catch (const EnvironmentRequestError&) {
    }
    co_return std::nullopt;
}

} // namespace velk
