// Receiving into the nearby inbox on a real preferences file: how long each task takes as the
// inbox fills, and what a task costs once it is full. Run by hand (see README.md).

#include "core/time/instant.h"
#include "features/product_discovery/data/nearby_inbox.h"
#include "platform/json_file_preferences_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <vector>

using namespace velk;

namespace {

template <typename T> std::optional<T> finish(QCoro::Task<T> task, bool* refused)
{
    std::optional<T> result;
    bool done = false;
    auto runner = [&]() -> QCoro::Task<> {
        try {
            result = co_await task;
        } catch (const NearbyInboxFullError&) {
            *refused = true;
        }
        done = true;
    };
    auto running = runner();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return result;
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
    const int total = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : NearbyInbox::capacity + 50;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    auto preferences = std::make_shared<JsonFilePreferencesStore>(path);
    NearbyInbox inbox(preferences);

    std::vector<double> accepted;
    std::vector<double> refusedTimes;
    for (int n = 0; n < total; ++n) {
        const DevelopmentTask task = largestTask(n);
        bool refused = false;
        QElapsedTimer timer;
        timer.start();
        finish(inbox.receive(task), &refused);
        const double ms = timer.nsecsElapsed() / 1e6;
        (refused ? refusedTimes : accepted).push_back(ms);
    }
    const auto slice = [&](std::size_t from, std::size_t to) {
        return median(std::vector<double>(accepted.begin() + std::min(from, accepted.size()),
                                          accepted.begin() + std::min(to, accepted.size())));
    };
    double sum = 0;
    for (const double ms : accepted)
        sum += ms;
    std::printf("task file %lld bytes; %zu accepted (%.0f ms in all), %zu refused\n",
                static_cast<long long>(largestTask(0).encode().size()), accepted.size(), sum,
                refusedTimes.size());
    std::printf("median per task: first 20 %.1f ms, last 20 accepted %.1f ms, refused %.1f ms\n",
                slice(0, 20), slice(accepted.size() >= 20 ? accepted.size() - 20 : 0, accepted.size()),
                median(refusedTimes));
    bool refused = false;
    QElapsedTimer timer;
    timer.start();
    finish(inbox.load(), &refused);
    std::printf("load of the full inbox %.1f ms; preferences file %lld bytes\n", timer.nsecsElapsed() / 1e6,
                static_cast<long long>(QFileInfo(path).size()));
    return 0;
}
