// How long the reader's article view takes on the UI thread with the longest text it shows: made,
// shown and laid out with its first screen, the rest going in between events (the longest of those
// turns and the time until all is in), then resized between two widths. Run by hand on a release
// build:
//   QT_QPA_PLATFORM=offscreen build/bench/article_view_bench
#include "features/web_directory/presentation/article_text.h"

#include "bench/lag_probe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollArea>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

using namespace velk;

namespace {

double articleBenchResidentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096 / (1024 * 1024) : 0;
}

double articleBenchMedian(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Paragraphs of ordinary prose, well past what the view shows, so it shows its most.
    QString article;
    const QString paragraph =
        QStringLiteral("A sentence of an ordinary article, of ordinary words and length. ").repeated(6);
    while (article.size() < 2 * articleTextMaxCodePoints)
        article += paragraph + QStringLiteral("\n\n");

    std::vector<double> opens;
    std::vector<double> turns;
    std::vector<double> fills;
    std::vector<double> resizes;
    std::vector<double> added;
    for (int run = 0; run < 7; ++run) {
        const double before = articleBenchResidentMiB();
        QElapsedTimer timer;
        timer.start();
        // In a scrolling page, as the reader shows it.
        QScrollArea page;
        page.setWidgetResizable(true);
        auto* text = new ArticleText(article);
        page.setWidget(text);
        page.resize(720, 800);
        page.show();
        QCoreApplication::processEvents();
        opens.push_back(timer.nsecsElapsed() / 1e6);
        // Each later turn of the event loop: nothing is left for them now, all is in at once.
        double longest = 0;
        for (int turn = 0; turn < 5; ++turn) {
            QElapsedTimer clock;
            clock.start();
            QCoreApplication::processEvents();
            longest = std::max(longest, clock.nsecsElapsed() / 1e6);
        }
        turns.push_back(longest);
        fills.push_back(timer.nsecsElapsed() / 1e6);
        added.push_back(articleBenchResidentMiB() - before);
        for (const int width : {480, 720}) {
            timer.restart();
            page.resize(width, 800);
            QCoreApplication::processEvents();
            resizes.push_back(timer.nsecsElapsed() / 1e6);
        }
    }
    // One paragraph that would take seconds to lay out whole: letters without a space, and one
    // letter carrying combining marks.
    const QString marked = u'e' + QString(30, QChar(0x0301));
    const QString woman = QString::fromUtf8("\U0001F469");
    for (const auto& [label, text] :
         {std::pair{"99,000 letters without a space", QString(99000, u'x')},
          std::pair{"a letter with 99,000 combining marks", u'a' + QString(99000, QChar(0x0301))},
          std::pair{"an emoji chain of 30,000 joiners",
                    QString::fromUtf8("\U0001F468") + (QString(QChar(0x200D)) + woman).repeated(30000)},
          std::pair{"rows of letters with 30 marks each", (marked.repeated(30) + u'\n').repeated(1000)},
          std::pair{"zero-width and combining characters mixed",
                    (u'a' + QStringLiteral("\u200B\u0301\u200C\u0302\u200D").repeated(200) + u'\n')
                        .repeated(100)}}) {
        // The longest turn from the start until the page has settled, pieces left for later included.
        BenchLagProbe probe;
        probe.start();
        QScrollArea page;
        page.setWidgetResizable(true);
        page.setWidget(new ArticleText(text));
        page.resize(720, 800);
        page.show();
        benchSettle();
        const double open = probe.stop();
        double worstResize = 0;
        for (const int width : {480, 720, 400, 720}) {
            probe.start();
            page.resize(width, 800);
            benchSettle();
            worstResize = std::max(worstResize, probe.stop());
        }
        std::printf("article view, %s: open %.1f ms, worst resize %.1f ms\n", label, open, worstResize);
    }
    std::printf(
        "article view, %lld code points shown (medians of 7): open %.1f ms, longest later turn %.1f ms "
        "(worst run %.1f ms), all in after %.1f ms, resize %.1f ms, first show adds %.1f MiB\n",
        static_cast<long long>(articleTextMaxCodePoints), articleBenchMedian(opens),
        articleBenchMedian(turns), *std::max_element(turns.begin(), turns.end()), articleBenchMedian(fills),
        articleBenchMedian(resizes), articleBenchMedian(added));
    return 0;
}
