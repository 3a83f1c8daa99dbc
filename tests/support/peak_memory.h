#pragma once

#include <QByteArray>
#include <QFile>

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>

#if defined(__SANITIZE_ADDRESS__)
#define VELK_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELK_TEST_ASAN 1
#endif
#endif

#ifdef VELK_TEST_ASAN
// The sanitizer runtime's allocator interface, declared here: GCC does not install its header.
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                              void (*free_hook)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* block);
}
#endif

namespace velk::test {

#ifdef VELK_TEST_ASAN

// Under AddressSanitizer freed blocks wait in a quarantine of up to 256 MiB, so the resident size
// says little: its allocator's hooks count the bytes held instead.
struct PeakMemoryCount {
    static PeakMemoryCount& instance()
    {
        static PeakMemoryCount count;
        return count;
    }
    std::atomic<bool> counting{false};
    std::atomic<qint64> held{0};
    std::atomic<qint64> peak{0};

private:
    PeakMemoryCount() { __sanitizer_install_malloc_and_free_hooks(&allocated, &freed); }
    static void allocated(const volatile void*, std::size_t size)
    {
        PeakMemoryCount& count = instance();
        if (!count.counting)
            return;
        const qint64 now = count.held += qint64(size);
        qint64 peak = count.peak;
        while (now > peak && !count.peak.compare_exchange_weak(peak, now)) {
        }
    }
    static void freed(const volatile void* block)
    {
        PeakMemoryCount& count = instance();
        if (count.counting)
            count.held -= qint64(__sanitizer_get_allocated_size(block));
    }
};

// The most memory `work` held at once beyond what was held before it, in bytes (blocks freed by
// it that were made before only lower the figure).
inline std::optional<qint64> peakMemoryGrowth(const std::function<void()>& work)
{
    PeakMemoryCount& count = PeakMemoryCount::instance();
    count.held = 0;
    count.peak = 0;
    count.counting = true;
    work();
    count.counting = false;
    return count.peak.load();
}

#else

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM").
inline std::optional<qint64> peakMemoryStatusField(const QByteArray& name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith(name + ':'))
            continue;
        bool ok = false;
        const qint64 kib = line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong(&ok);
        if (ok)
            return kib * 1024;
    }
    return std::nullopt;
}

// The most memory `work` held at once beyond what was held before it, in bytes: the process's
// peak resident size, reset to the present one before the work, and read after it. None when the
// system does not let the peak be reset.
inline std::optional<qint64> peakMemoryGrowth(const std::function<void()>& work)
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        return std::nullopt;
    clear.close();
    const std::optional<qint64> before = peakMemoryStatusField("VmRSS");
    work();
    const std::optional<qint64> peak = peakMemoryStatusField("VmHWM");
    if (!before || !peak)
        return std::nullopt;
    return *peak - *before;
}

#endif

} // namespace velk::test
