// Bodies that are small on the wire and huge unpacked, an endless event-stream line, events of
// millions of lines or deltas and a feed of tens of thousands of items, each served by a server on 127.0.0.1
// in a thread of its own and read through the HTTP layer as the feed, article and model clients read them.
// Prints how each ended, how long it took and the longest the event loop went without a turn meanwhile (the
// stall), with the thread's own processor time in it. Run by hand: http_body_bench [shape name ...]: every
// served shape without arguments; the feed reader alone on a feed's text only by name (parse-30000-items,
// parse-100000-items). One shape a run gives its own peak memory.

#include "features/ai/domain/chat_response.h"
#include "features/ai/domain/model_failure.h"
#include "features/web_directory/data/website_feed_client.h"
#include "platform/http/http_client.h"
#include "platform/http/http_error.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <thread>

using namespace velk;

namespace {

constexpr qint64 httpBodyBenchMiB = 1024 * 1024;

// `unpacked` zero bytes packed by zlib: windowBits 15 + 16 gives gzip, 15 zlib, -15 raw deflate.
QByteArray httpBodyBenchPack(qint64 unpacked, int windowBits)
{
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY);
    const QByteArray zeros(httpBodyBenchMiB, '\0');
    QByteArray packed;
    QByteArray out(httpBodyBenchMiB, Qt::Uninitialized);
    for (qint64 fed = 0; fed <= unpacked;) {
        const bool last = fed == unpacked;
        const qint64 piece = last ? 0 : std::min<qint64>(zeros.size(), unpacked - fed);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
        stream.avail_in = uInt(piece);
        do {
            stream.next_out = reinterpret_cast<Bytef*>(out.data());
            stream.avail_out = uInt(out.size());
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            packed.append(out.constData(), out.size() - qsizetype(stream.avail_out));
        } while (stream.avail_out == 0);
        fed += piece;
        if (last)
            break;
    }
    deflateEnd(&stream);
    return packed;
}

// Serves one prepared response to every connection, from a thread of its own, until stopped.
class HttpBodyBenchServer {
public:
    explicit HttpBodyBenchServer(QByteArray response) : m_response(std::move(response))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 4);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~HttpBodyBenchServer()
    {
        m_stopping = true;
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_thread.join();
    }
    QUrl url(const char* path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(QLatin1String(path)));
    }

private:
    void serve()
    {
        while (!m_stopping) {
            const int connection = ::accept(m_listener, nullptr, nullptr);
            if (connection < 0)
                return;
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                request.append(buffer, std::size_t(got));
            }
            for (qsizetype sent = 0; sent < m_response.size();) {
                const ssize_t wrote = ::send(connection, m_response.constData() + sent,
                                             std::size_t(m_response.size() - sent), MSG_NOSIGNAL);
                if (wrote <= 0)
                    break;
                sent += wrote;
            }
            ::shutdown(connection, SHUT_WR);
            while (::recv(connection, buffer, sizeof buffer, 0) > 0) {
            }
            ::close(connection);
        }
    }

    QByteArray m_response;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

QByteArray httpBodyBenchResponse(const QByteArray& contentType, const QByteArray& encoding,
                                 const QByteArray& body)
{
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: " + contentType + "\r\n";
    if (!encoding.isEmpty())
        head += "Content-Encoding: " + encoding + "\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
    return head + body;
}

// Body bytes handed on so far by the shape that runs, to tell where in the body a stall fell.
qint64 httpBodyBenchHandedOn = 0;

struct HttpBodyBenchRun {
    double totalMs = 0;
    double longestStallMs = 0;
    // The thread's processor time in the longest stall (a busy machine stretches the stall, not this).
    double longestStallCpuMs = 0;
    // When the longest stall ended, and how much body had been handed on by then.
    double longestStallEndMs = 0;
    qint64 longestStallBytes = 0;
    std::string outcome;
};

// Runs `task` on the event loop; a 1 ms timer notes each turn, so a step that holds the thread
// shows as a gap that long.
HttpBodyBenchRun httpBodyBenchTime(const std::function<QCoro::Task<std::string>()>& start)
{
    HttpBodyBenchRun run;
    bool done = false;
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    const auto cpuMs = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    };
    double lastCpu = cpuMs();
    QTimer ticks;
    ticks.setInterval(1);
    ticks.setTimerType(Qt::PreciseTimer);
    httpBodyBenchHandedOn = 0;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const double cpu = cpuMs();
        if ((now - last) / 1e6 > run.longestStallMs) {
            run.longestStallMs = (now - last) / 1e6;
            run.longestStallCpuMs = cpu - lastCpu;
            run.longestStallEndMs = now / 1e6;
            run.longestStallBytes = httpBodyBenchHandedOn;
        }
        last = now;
        lastCpu = cpu;
    });
    ticks.start();
    auto runner = [&]() -> QCoro::Task<> {
        auto task = start();
        run.outcome = co_await std::move(task);
        done = true;
    };
    auto running = runner();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 end = clock.nsecsElapsed();
    if ((end - last) / 1e6 > run.longestStallMs) {
        run.longestStallMs = (end - last) / 1e6;
        run.longestStallCpuMs = cpuMs() - lastCpu;
    }
    run.totalMs = end / 1e6;
    return run;
}

std::string httpBodyBenchFailure(const HttpError& error)
{
    return "HttpError " + httpErrorKindName(error.kind()).toStdString() + " after " +
           std::to_string(error.bodyBytes()) + " bytes";
}

// A plain GET with the feed's (2 MiB) or the article reader's (4 MiB) cap and an 8 s limit.
QCoro::Task<std::string> httpBodyBenchGet(QUrl url, qint64 cap, bool identity)
{
    HttpRequest request;
    request.url = url;
    request.maxBodyBytes = cap;
    request.connectTimeout = std::chrono::seconds(8);
    request.overallTimeout = std::chrono::seconds(8);
    if (identity)
        request.withHeader("accept-encoding", "identity");
    try {
        auto sending = HttpClient().send(std::move(request));
        const HttpResponse response = co_await std::move(sending);
        co_return "response of " + std::to_string(response.body.size()) + " bytes";
    } catch (const HttpError& error) {
        co_return httpBodyBenchFailure(error);
    }
}

QCoro::Task<std::string> httpBodyBenchFeed(QUrl url)
{
    WebsiteFeedClient client;
    try {
        auto fetching = client.fetch(url);
        const QList<WebsiteUpdate> updates = co_await std::move(fetching);
        co_return std::to_string(updates.size()) + " entries";
    } catch (const WebsiteFeedFormatError& error) {
        co_return std::string("feed error \"") + error.what() + "\"";
    } catch (const HttpError& error) {
        co_return httpBodyBenchFailure(error);
    }
}

// A model reply read as the model client reads one: the 32 MiB cap, event streams through the
// event reader chunk by chunk.
QCoro::Task<std::string> httpBodyBenchModel(QUrl url)
{
    auto response = std::make_shared<ChatResponse>(ChatResponse::UpdateCallback());
    auto events = std::make_shared<ChatEventReader>(*response);
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.body = "{}";
    request.maxBodyBytes = 32 * httpBodyBenchMiB;
    request.overallTimeout = std::chrono::seconds(60);
    request.onChunk = [events](const QByteArray& chunk) {
        httpBodyBenchHandedOn += chunk.size();
        return events->push(chunk) ? HttpFlow::proceed : HttpFlow::stop;
    };
    try {
        auto sending = HttpClient().send(std::move(request));
        const HttpResponse response = co_await std::move(sending);
        co_return "response after " + std::to_string(response.bodyBytes) + " bytes";
    } catch (const HttpError& error) {
        co_return httpBodyBenchFailure(error);
    } catch (const ModelFailureError& error) {
        co_return std::string("model failure ") + error.what();
    }
}

// One event of `lines` empty data lines, then the end of the stream.
QByteArray httpBodyBenchDataLines(int lines)
{
    QByteArray text;
    text.reserve(qsizetype(lines) * 6 + 32);
    for (int i = 0; i < lines; ++i)
        text += "data:\n";
    return text + "\ndata: [DONE]\n\n";
}

// `count` events of a one-letter delta each, then the end of the stream.
QByteArray httpBodyBenchDeltas(int count)
{
    const QByteArray event = "data: {\"choices\":[{\"delta\":{\"content\":\"x\"}}]}\n\n";
    QByteArray text;
    text.reserve(qsizetype(count) * event.size() + 32);
    for (int i = 0; i < count; ++i)
        text += event;
    return text + "data: [DONE]\n\n";
}

// Items with a summary in markup, or short ones (30,000 of those fit the feed's 2 MiB).
QByteArray httpBodyBenchFeedText(int items, bool summaries)
{
    QByteArray text = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Big</title>";
    for (int i = 0; i < items; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "<item><title>P" + n + "</title><link>/" + n + "</link>";
        if (summaries)
            text += "<description>&lt;p&gt;Text " + n + "&lt;/p&gt;</description>";
        text += "</item>";
    }
    return text + "</channel></rss>";
}

long httpBodyBenchPeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList wanted = app.arguments().mid(1);
    const auto wants = [&](const char* name) {
        return wanted.isEmpty() || wanted.contains(QLatin1String(name));
    };
    const qint64 bomb = 1024 * httpBodyBenchMiB;

    struct Shape {
        const char* name;
        std::function<QByteArray()> response;
        std::function<QCoro::Task<std::string>(QUrl)> read;
    };
    const auto packed = [bomb](int windowBits) {
        return [=] { return httpBodyBenchPack(bomb, windowBits); };
    };
    const auto bombResponse = [](const char* type, const char* encoding, std::function<QByteArray()> pack) {
        return [=] { return httpBodyBenchResponse(type, encoding, pack()); };
    };
    const Shape shapes[] = {
        {"feed-gzip", bombResponse("application/rss+xml", "gzip", packed(15 + 16)), httpBodyBenchFeed},
        {"feed-deflate", bombResponse("application/rss+xml", "deflate", packed(15)), httpBodyBenchFeed},
        {"feed-raw-deflate", bombResponse("application/rss+xml", "deflate", packed(-15)), httpBodyBenchFeed},
        {"page-gzip", bombResponse("text/html", "gzip", packed(15 + 16)),
         [](QUrl url) { return httpBodyBenchGet(url, 4 * httpBodyBenchMiB, false); }},
        {"feed-gzip-identity", bombResponse("application/rss+xml", "", packed(15 + 16)),
         [](QUrl url) { return httpBodyBenchGet(url, 2 * httpBodyBenchMiB, true); }},
        {"model-gzip", bombResponse("text/event-stream", "gzip", packed(15 + 16)), httpBodyBenchModel},
        {"model-one-line",
         [] {
             return httpBodyBenchResponse("text/event-stream", "",
                                          "data: " + QByteArray(100 * httpBodyBenchMiB, 'x'));
         },
         httpBodyBenchModel},
        // One event of a million empty data lines, one of five million (30 MB, under the cap), and a
        // million events of a one-letter delta each (past the cap).
        {"model-million-data-lines",
         [] { return httpBodyBenchResponse("text/event-stream", "", httpBodyBenchDataLines(1'000'000)); },
         httpBodyBenchModel},
        {"model-5-million-data-lines",
         [] { return httpBodyBenchResponse("text/event-stream", "", httpBodyBenchDataLines(5'000'000)); },
         httpBodyBenchModel},
        {"model-million-deltas",
         [] { return httpBodyBenchResponse("text/event-stream", "", httpBodyBenchDeltas(1'000'000)); },
         httpBodyBenchModel},
        {"feed-30000-items",
         [] { return httpBodyBenchResponse("application/rss+xml", "", httpBodyBenchFeedText(30000, false)); },
         httpBodyBenchFeed},
    };
    // The feed reader alone, on the calling thread, over the text of a feed of that many items.
    for (const int items : {30000, 100000}) {
        const std::string name = "parse-" + std::to_string(items) + "-items";
        if (!wanted.contains(QString::fromStdString(name)))
            continue;
        const QString text = QString::fromUtf8(httpBodyBenchFeedText(items, true));
        const long peakBefore = httpBodyBenchPeakKiB();
        QElapsedTimer clock;
        clock.start();
        const QList<WebsiteUpdate> updates =
            parseWebsiteFeed(text, QUrl(QStringLiteral("https://feeds.example.org/rss.xml")));
        std::printf("%-20s %8.1f MB of text  %9.1f ms  peak +%ld MiB  %lld entries\n", name.c_str(),
                    text.size() * 2 / 1e6, clock.nsecsElapsed() / 1e6,
                    (httpBodyBenchPeakKiB() - peakBefore) / 1024, static_cast<long long>(updates.size()));
    }
    for (const Shape& shape : shapes) {
        if (!wants(shape.name))
            continue;
        const QByteArray response = shape.response();
        HttpBodyBenchServer server(response);
        const long peakBefore = httpBodyBenchPeakKiB();
        const HttpBodyBenchRun run = httpBodyBenchTime([&] { return shape.read(server.url("/body")); });
        std::printf(
            "%-26s %8.1f MB on the wire  %9.1f ms  longest stall %6.1f ms (%.1f ms running; ended at %.0f "
            "ms, %lld bytes handed on)  peak +%ld MiB  %s\n",
            shape.name, response.size() / 1e6, run.totalMs, run.longestStallMs, run.longestStallCpuMs,
            run.longestStallEndMs, static_cast<long long>(run.longestStallBytes),
            (httpBodyBenchPeakKiB() - peakBefore) / 1024, run.outcome.c_str());
        std::fflush(stdout);
    }
    return 0;
}
