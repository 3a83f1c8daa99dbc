#pragma once

#include "platform/http/http_client.h"
#include "support/test_support.h"

#include <QCoroTask>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <source_location>

namespace velk::test {

// How one send ended, and how long it took as the test saw it.
struct HttpOutcome {
    bool done = false;
    std::optional<HttpResponse> response;
    std::optional<HttpError> error;
    qint64 elapsedMs = 0;
};

inline QCoro::Task<> httpCapture(QCoro::Task<HttpResponse> task, std::shared_ptr<HttpOutcome> outcome,
                                 QElapsedTimer clock)
{
    try {
        outcome->response = co_await std::move(task);
    } catch (const HttpError& error) {
        outcome->error = error;
    }
    outcome->elapsedMs = clock.elapsed();
    outcome->done = true;
}

// Starts the send and returns at once; the outcome fills in when the exchange ends.
inline std::shared_ptr<HttpOutcome> startSend(const HttpClient& client, HttpRequest request,
                                              HttpCancelToken cancel = HttpCancelToken())
{
    auto outcome = std::make_shared<HttpOutcome>();
    QElapsedTimer clock;
    clock.start();
    httpCapture(client.send(std::move(request), std::move(cancel)), outcome, clock);
    return outcome;
}

// Waits for the exchange's end, however long it takes (see waitUntil).
inline bool finishes(const std::shared_ptr<HttpOutcome>& outcome,
                     std::source_location where = std::source_location::current())
{
    return waitUntil([&] { return outcome->done; }, noTimeLimit, where);
}

// Sends and waits for the end.
inline HttpOutcome sendAndWait(const HttpClient& client, HttpRequest request,
                               HttpCancelToken cancel = HttpCancelToken(),
                               std::source_location where = std::source_location::current())
{
    auto outcome = startSend(client, std::move(request), std::move(cancel));
    EXPECT_TRUE(finishes(outcome, where));
    return *outcome;
}

inline HttpRequest getRequest(const QUrl& url)
{
    HttpRequest request;
    request.url = url;
    return request;
}

// Runs the event loop for a while, so that anything that would still happen (a second request,
// a late chunk) has had its chance.
inline void settle(int ms = 200)
{
    QElapsedTimer clock;
    clock.start();
    waitUntil([&] { return clock.elapsed() >= ms; }, ms + 1000);
}

} // namespace velk::test
