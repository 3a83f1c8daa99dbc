// Preloaded into velk by the benches (LD_PRELOAD): a thread asks the UI thread for a queued call
// every 10 ms and times the answer. Every answer slower than STALLPROBE_MIN_MS (default 30) is
// written to STALLPROBE_OUT (default stallprobe.log) as "start_ms latency_ms", the start in
// milliseconds since the library was loaded; a summary line starting with '#' follows at exit.
// Links Qt Core only, which velk loads anyway. stallProbePause (found with dlsym) stops the asking
// for a while: a measure of velk's own processor time leaves out the probe's wake-ups.
#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<bool> stopping{false};
std::atomic<bool> paused{false};
std::mutex guard;
std::vector<double> latencies;
FILE* out = nullptr;
Clock::time_point origin;

double millisecondsOf(Clock::duration span)
{
    return std::chrono::duration<double, std::milli>(span).count();
}

void probe()
{
    while (!stopping && !QCoreApplication::instance())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const char* least = std::getenv("STALLPROBE_MIN_MS");
    const double minimum = least ? std::atof(least) : 30.0;
    while (!stopping) {
        if (paused) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            break;
        const Clock::time_point sent = Clock::now();
        // Shared with the queued call, which may still run after a stop.
        auto answered = std::make_shared<std::atomic<bool>>(false);
        QMetaObject::invokeMethod(
            app, [answered] { *answered = true; }, Qt::QueuedConnection);
        while (!*answered && !stopping)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        if (stopping)
            break;
        const double latency = millisecondsOf(Clock::now() - sent);
        {
            std::lock_guard<std::mutex> lock(guard);
            latencies.push_back(latency);
            if (latency >= minimum && out) {
                std::fprintf(out, "%.0f %.1f\n", millisecondsOf(sent - origin), latency);
                std::fflush(out);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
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
