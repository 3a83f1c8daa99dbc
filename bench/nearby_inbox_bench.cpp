// Receiving into a large nearby inbox on a real preferences file: how long one receive takes in
// all, and the longest the UI thread went without turning its event loop meanwhile (the stall).
// Run by hand (see README.md).

#include "core/time/instant.h"
#include "features/product_discovery/data/nearby_inbox.h"
#include "platform/json_file_preferences_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace velk;

namespace {

// The longest gap between two turns of the event loop while `task` runs: a 1 ms timer notes
// each turn, so a step that holds the thread shows as a gap that long.
struct Timed {
    double totalMs = 0;
    double longestStallMs = 0;
};

template <typename T> Timed finish(QCoro::Task<T> task)
{
    bool done = false;
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    double longest = 0;
    QTimer ticks;
    ticks.setInterval(1);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, (now - last) / 1e6);
        last = now;
    });
    ticks.start();
    auto runner = [&]() -> QCoro::Task<> {
        co_await task;
        done = true;
    };
    auto running = runner();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 end = clock.nsecsElapsed();
    longest = std::max(longest, (end - last) / 1e6);
    return {end / 1e6, longest};
}

QString repeated(const QString& piece, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

// The largest task the file rules allow: every text at its limit in four-byte UTF-8 characters.
DevelopmentTask largestTask(int n)
{
    const QString wide = QString::fromUcs4(U"\U0001F600", 1);
    const QString number = QString::number(n).rightJustified(6, u'0');
    QString path = QStringLiteral("https://example.com/") + number + u'/';
    path += repeated(QStringLiteral("a"), int(DevelopmentTask::maxSourceCodePoints) - int(path.size()));
    return DevelopmentTask(*Instant::fromCivil(2026, 1, 2, 3, 4, 5, 6000, Instant::Utc), QUrl(path),
                           number + repeated(wide, int(DevelopmentTask::maxTitleCodePoints) - 6),
                           repeated(wide, int(DevelopmentTask::maxProposalCodePoints)),
                           repeated(wide, int(DevelopmentTask::maxAcceptanceCodePoints)),
                           QStringLiteral("T") + repeated(QStringLiteral("a"), 39));
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int stored = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 1000;
    const int receives = argc > 2 ? QString::fromLatin1(argv[2]).toInt() : 20;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    auto preferences = std::make_shared<JsonFilePreferencesStore>(path);
    NearbyInbox inbox(preferences);

    // The inbox filled at once: receiving them one by one would take minutes and measure the same.
    QStringList texts;
    for (int n = 0; n < stored; ++n)
        texts.append(NearbyInboxEntry{largestTask(n), std::nullopt}.toStoredText());
    const Timed filled = finish(preferences->setStringList(NearbyInbox::key, texts));

    std::vector<double> totals;
    std::vector<double> stalls;
    for (int n = 0; n < receives; ++n) {
        const Timed timed = finish(inbox.receive(largestTask(stored + n)));
        totals.push_back(timed.totalMs);
        stalls.push_back(timed.longestStallMs);
    }
    const Timed loaded = finish(inbox.load());
    std::printf("task file %lld bytes; %d stored (written in %.0f ms); preferences file %lld bytes\n",
                static_cast<long long>(largestTask(0).encode().size()), stored, filled.totalMs,
                static_cast<long long>(QFileInfo(path).size()));
    std::printf("%d receives: median %.1f ms, slowest %.1f ms; longest UI-thread stall median %.1f ms, "
                "worst %.1f ms\n",
                receives, median(totals), *std::max_element(totals.begin(), totals.end()), median(stalls),
                *std::max_element(stalls.begin(), stalls.end()));
    std::printf("load: %.1f ms, longest UI-thread stall %.1f ms\n", loaded.totalMs, loaded.longestStallMs);
    return 0;
}
