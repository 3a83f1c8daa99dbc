// How long the reader's article view takes on the UI thread with long and hard texts: opened (the
// text going in a part a turn), resized and scrolled a screen at a time, each as its longest turn.
// Run by hand on a release build:
//   QT_QPA_PLATFORM=offscreen build/bench/article_view_bench
#include "features/web_directory/presentation/article_text.h"

#include "bench/lag_probe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <utility>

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

// The longest turn from the start until the page has settled (the text going in a part a turn, and
// the pieces left for later), then the worst of four resizes; each with the UI thread's processor
// time in its longest turn.
void articleBenchShape(const char* label, const QString& text)
{
    BenchLagProbe probe;
    probe.start();
    QElapsedTimer clock;
    clock.start();
    QScrollArea page;
    page.setWidgetResizable(true);
    auto* article = new ArticleText(text);
    page.setWidget(article);
    page.resize(720, 800);
    page.show();
    while (!article->complete())
        QCoreApplication::processEvents();
    const double whole = clock.nsecsElapsed() / 1e6;
    benchSettle();
    const double open = probe.stop();
    const double openCpu = probe.worstCpu();
    double worstResize = 0;
    double worstResizeCpu = 0;
    for (const int width : {480, 720, 400, 720}) {
        probe.start();
        page.resize(width, 800);
        benchSettle();
        if (const double worst = probe.stop(); worst > worstResize) {
            worstResize = worst;
            worstResizeCpu = probe.worstCpu();
        }
    }
    // Down the text a screen at a time.
    double worstScroll = 0;
    double worstScrollCpu = 0;
    QScrollBar* bar = page.verticalScrollBar();
    for (int value = 0; value <= bar->maximum(); value += page.viewport()->height()) {
        probe.start();
        bar->setValue(value);
        benchSettle();
        if (const double worst = probe.stop(); worst > worstScroll) {
            worstScroll = worst;
            worstScrollCpu = probe.worstCpu();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::printf("article view, %s (%lld paragraphs): open %.1f ms (%.1f ms of processor time), all in after "
                "%.0f ms, worst resize %.1f ms (%.1f), worst screen scrolled %.1f ms (%.1f)\n",
                label, static_cast<long long>(article->paragraphs().size()), open, openCpu, whole,
                worstResize, worstResizeCpu, worstScroll, worstScrollCpu);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // An argument runs only the shapes whose label holds it.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // Ordinary prose: a 50,000-word article, and one as long as the page's byte cap lets through.
    const QString paragraph =
        QStringLiteral("A sentence of an ordinary article, of ordinary words and length. ").repeated(10);
    QString words;
    for (int i = 0; i < 500; ++i)
        words += paragraph + QStringLiteral("\n\n");
    QString capped;
    while (capped.size() < 4 * 1024 * 1024 - paragraph.size() - 2)
        capped += paragraph + QStringLiteral("\n\n");
    // One paragraph that would take seconds to lay out whole: letters without a space, and one
    // letter carrying combining marks.
    const QString marked = u'e' + QString(30, QChar(0x0301));
    const QString woman = QString::fromUtf8("\U0001F469");
    QString table;
    for (int c = 0; c < 1000; ++c)
        table += QStringLiteral("c%1\t").arg(c);
    for (const auto& [label, text] :
         {std::pair{"a 50,000-word article", words}, std::pair{"4 MiB of prose", capped},
          std::pair{"99,000 letters without a space", QString(99000, u'x')},
          std::pair{"a letter with 99,000 combining marks", u'a' + QString(99000, QChar(0x0301))},
          std::pair{"an emoji chain of 30,000 joiners",
                    QString::fromUtf8("\U0001F468") + (QString(QChar(0x200D)) + woman).repeated(30000)},
          std::pair{"rows of a 1,000-column table", (table + u'\n').repeated(20)},
          std::pair{"rows of letters with 30 marks each", (marked.repeated(30) + u'\n').repeated(1000)},
          std::pair{"zero-width and combining characters mixed",
                    (u'a' + QStringLiteral("\u200B\u0301\u200C\u0302\u200D").repeated(200) + u'\n')
                        .repeated(100)}}) {
        if (only.isEmpty() || QString::fromUtf8(label).contains(only))
            articleBenchShape(label, text);
    }
    std::printf("resident %.1f MiB\n", articleBenchResidentMiB());
    return 0;
}
