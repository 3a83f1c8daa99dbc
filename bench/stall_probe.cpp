// Preloaded into velk by the benches (LD_PRELOAD): a thread asks the UI thread for a queued call
// every millisecond and times the answer (the UI thread notes when it ran the call, so the time is
// the UI thread's own). Every answer slower than STALLPROBE_MIN_MS (default 30) is written to
// STALLPROBE_OUT (default stallprobe.log) as "start_ms latency_ms running_ms": the start in
// milliseconds since the library was loaded, and the time the UI thread spent running on a core
// meanwhile (its schedstat in /proc; "-" where the kernel keeps none). A stall with little running
// time was the thread waiting (for a core, the X server, a lock), not working. A summary line
// starting with '#' follows at exit. Links Qt Core only, which velk loads anyway. stallProbePause
// (found with dlsym) stops the asking for a while: a measure of velk's own processor time leaves out
// the probe's wake-ups.
#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<bool> stopping{false};
std::atomic<bool> paused{false};
std::mutex guard;
std::vector<double> latencies;
FILE* out = nullptr;
Clock::time_point origin;

// The UI thread's time on a core so far, in nanoseconds (the first field of its schedstat); -1 when
// it cannot be read.
long long runningNanoseconds(int schedstat)
{
    if (schedstat < 0)
        return -1;
    char text[96];
    const ssize_t length = ::pread(schedstat, text, sizeof text - 1, 0);
    if (length <= 0)
        return -1;
    text[length] = '\0';
    return std::strtoll(text, nullptr, 10);
}

// What one asking came to: when the UI thread ran the call (0 until it has), on the steady clock.
struct Answer {
    std::atomic<long long> at{0};
};

long long nowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

void probe()
{
    while (!stopping && !QCoreApplication::instance())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const char* least = std::getenv("STALLPROBE_MIN_MS");
    const double minimum = least ? std::atof(least) : 30.0;
    // The UI thread's id, from a call it runs, for its schedstat.
    auto uiThread = std::make_shared<std::atomic<long>>(0);
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [uiThread] { *uiThread = static_cast<long>(::syscall(SYS_gettid)); }, Qt::QueuedConnection);
    while (!stopping && *uiThread == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::string statPath = "/proc/self/task/" + std::to_string(uiThread->load()) + "/schedstat";
    const int schedstat = ::open(statPath.c_str(), O_RDONLY | O_CLOEXEC);
    Clock::time_point next = Clock::now();
    while (!stopping) {
        if (paused) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            next = Clock::now();
            continue;
        }
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            break;
        std::this_thread::sleep_until(next);
        const long long ranBefore = runningNanoseconds(schedstat);
        const long long sent = nowNanoseconds();
        // Shared with the queued call, which may still run after a stop.
        auto answer = std::make_shared<Answer>();
        QMetaObject::invokeMethod(
            app, [answer] { answer->at = nowNanoseconds(); }, Qt::QueuedConnection);
        while (answer->at == 0 && !stopping)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (stopping)
            break;
        const double latency = double(answer->at - sent) / 1e6;
        // The next question goes a millisecond after this one, or at once after a stall.
        next = Clock::time_point(std::chrono::nanoseconds(sent)) + std::chrono::milliseconds(1);
        std::lock_guard<std::mutex> lock(guard);
        latencies.push_back(latency);
        if (latency >= minimum && out) {
            const long long ranAfter = runningNanoseconds(schedstat);
            const long long originNs =
                std::chrono::duration_cast<std::chrono::nanoseconds>(origin.time_since_epoch()).count();
            const double startMs = double(sent - originNs) / 1e6;
            if (ranBefore >= 0 && ranAfter >= 0)
                std::fprintf(out, "%.0f %.1f %.1f\n", startMs, latency, double(ranAfter - ranBefore) / 1e6);
            else
                std::fprintf(out, "%.0f %.1f -\n", startMs, latency);
            std::fflush(out);
        }
    }
    if (schedstat >= 0)
        ::close(schedstat);
}

__attribute__((constructor)) void startProbe()
{
    origin = Clock::now();
    const char* path = std::getenv("STALLPROBE_OUT");
    out = std::fopen(path ? path : "stallprobe.log", "w");
    std::thread(probe).detach();
}

__attribute__((destructor)) void finishProbe()
{
    stopping = true;
    std::lock_guard<std::mutex> lock(guard);
    if (!out)
        return;
    std::vector<double> sorted = latencies;
    std::sort(sorted.begin(), sorted.end());
    const auto at = [&sorted](double fraction) {
        return sorted.empty() ? 0.0
                              : sorted[std::min(sorted.size() - 1, size_t(fraction * double(sorted.size())))];
    };
    std::fprintf(out, "# samples %zu p50 %.1f p99 %.1f max %.1f\n", sorted.size(), at(0.5), at(0.99),
                 sorted.empty() ? 0.0 : sorted.back());
    std::fclose(out);
    out = nullptr;
}

} // namespace

extern "C" __attribute__((visibility("default"))) void stallProbePause(bool pause)
{
    paused = pause;
}
