// How the assistant's reply views hold up on the UI thread with very long replies: a 1 MiB reply
// (and as much reasoning) streamed into the live reply at the workspace's repaint rate, 1 MiB of
// reasoning alone (the open reasoning pane following its end), then
// finished replies of 20,000 short paragraphs and of one 1,000,000-character line shown and
// resized, the long and wide shapes (tables of 20,000 and 100,000 rows and of thousands of
// columns, a code block of 20,000 lines, a paragraph of 50,000 links, a table cell of a million
// characters, a letter with 100,000 combining marks, an emoji chain of 30,000 joiners; Tab through
// the first links of each) and ordinary replies of 1, 4 and 10 MiB. A timer that should fire every
// 2 ms measures how long the event loop could not answer. Run by hand on a release build:
//   QT_QPA_PLATFORM=offscreen build-rel/bench/assistant_reply_bench
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "features/ai/presentation/assistant_markdown.h"
#include "features/assistant/presentation/assistant_message.h"
#include "features/assistant/presentation/assistant_progress.h"

#include "bench/lag_probe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace velk;

namespace {

// The UI thread's own processor time, which other processes on a busy machine do not stretch.
double replyBenchCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double replyBenchResidentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096 / (1024 * 1024) : 0;
}

// What the heap holds now, big blocks of their own included: the resident size keeps the highest
// the heap ever reached, this follows what is still held.
double replyBenchHeapMiB()
{
    const struct mallinfo2 heap = mallinfo2();
    return double(heap.uordblks + heap.hblkhd) / (1024 * 1024);
}

void replyBenchWait(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A column in a scroll area, as the conversation holds its entries.
struct ReplyBenchColumn {
    QScrollArea area;
    QWidget* content = new QWidget;
    QVBoxLayout* column = new QVBoxLayout(content);
    ReplyBenchColumn()
    {
        area.setWidgetResizable(true);
        area.setWidget(content);
        area.resize(760, 900);
        area.show();
    }
};

// Streams `total` characters of reasoning, and as much reply unless `reasoningOnly` (then the model
// only thinks, and the reasoning pane stays open at its end).
void benchStreaming(const QString& label, const QString& piece, qsizetype total, bool reasoningOnly = false)
{
    ReplyBenchColumn shown;
    AssistantMessage::Parts parts;
    parts.progress = new AssistantProgress(AssistantProgress::Values{{}, true, false, false});
    auto* live = new AssistantMessage(std::move(parts), nullptr);
    shown.column->addWidget(live);
    shown.column->addStretch(1);
    QCoreApplication::processEvents();
    BenchLagProbe probe;
    QString content;
    QString reasoning;
    QElapsedTimer clock;
    clock.start();
    probe.start();
    double worstUpdate = 0;
    double worstUpdateCpu = 0;
    while (reasoning.size() < total) {
        // One repaint's worth of deltas, as the pending reply hands them on every 32 ms.
        if (!reasoningOnly)
            content += piece;
        reasoning += piece;
        QElapsedTimer update;
        update.start();
        const double cpu = replyBenchCpuMs();
        live->setText(content);
        live->progress()->setValues(AssistantProgress::Values{reasoning, true, !reasoningOnly, false});
        QCoreApplication::processEvents();
        // The conversation follows the newest text while the view is at its end.
        shown.area.verticalScrollBar()->setValue(shown.area.verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        worstUpdate = std::max(worstUpdate, update.nsecsElapsed() / 1e6);
        worstUpdateCpu = std::max(worstUpdateCpu, replyBenchCpuMs() - cpu);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    replyBenchWait(200);
    std::printf(
        "%s: %lld characters of reply and %lld of reasoning in %.0f ms; worst update %.1f ms (%.1f ms of "
        "processor time), worst stall %.1f ms\n",
        qPrintable(label), static_cast<long long>(content.size()), static_cast<long long>(reasoning.size()),
        clock.nsecsElapsed() / 1e6, worstUpdate, worstUpdateCpu, probe.stop());
}

// The app has drawn text, tables and code before any reply arrives: a short reply is shown first, so
// that the first case measured does not carry the process's first font loading and glyph drawing.
void warmUp()
{
    ReplyBenchColumn shown;
    auto* view = new AssistantMarkdown(QStringLiteral(
        "A **warm-up** reply with `code`.\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n```\nx = 1\n```\n"));
    shown.column->addWidget(view);
    shown.column->addStretch(1);
    while (!view->complete())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    replyBenchWait(100);
}

// `followEnd`: the page is kept at its end while the reply is written, as a conversation follows
// its newest entry.
void benchFinished(const QString& label, const QString& markdown, bool followEnd = false)
{
    const double before = replyBenchResidentMiB();
    const double heapBefore = replyBenchHeapMiB();
    ReplyBenchColumn shown;
    BenchLagProbe probe;
    probe.start();
    QElapsedTimer clock;
    clock.start();
    auto* view = new AssistantMarkdown(markdown, [](const QString&, const auto&, const auto&) {});
    view->setSelectable(true);
    shown.column->addWidget(view);
    shown.column->addStretch(1);
    QCoreApplication::processEvents();
    const double first = clock.nsecsElapsed() / 1e6;
    while (!view->complete()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (followEnd)
            shown.area.verticalScrollBar()->setValue(shown.area.verticalScrollBar()->maximum());
    }
    const double whole = clock.nsecsElapsed() / 1e6;
    replyBenchWait(200);
    const double stall = probe.stop();
    const double stallCpu = probe.worstCpu();
    const double added = replyBenchResidentMiB() - before;
    const double heldWritten = replyBenchHeapMiB() - heapBefore;
    double worstResize = 0;
    double worstResizeCpu = 0;
    // The longest turn from the resize until the view has settled (the pieces left for later turns
    // are laid out by then), and the UI thread's processor time in it.
    for (const int width : {520, 760, 400, 760}) {
        probe.start();
        shown.area.resize(width, 900);
        benchSettle();
        if (const double worst = probe.stop(); worst > worstResize) {
            worstResize = worst;
            worstResizeCpu = probe.worstCpu();
        }
    }
    // Down the whole reply a screen at a time, as a reader scrolls through it.
    double worstScroll = 0;
    double worstScrollCpu = 0;
    QScrollBar* bar = shown.area.verticalScrollBar();
    for (int value = 0; value <= bar->maximum(); value += shown.area.viewport()->height()) {
        probe.start();
        bar->setValue(value);
        benchSettle();
        if (const double worst = probe.stop(); worst > worstScroll) {
            worstScroll = worst;
            worstScrollCpu = probe.worstCpu();
        }
        // The piece views left behind go as the app's event loop lets them go (this loop runs none).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const double heldScrolled = replyBenchHeapMiB() - heapBefore;
    // Tab through the first links, as a keyboard reader walks them from the top.
    bar->setValue(0);
    QCoreApplication::processEvents();
    double worstTab = 0;
    double worstTabCpu = 0;
    if (view->hasLinks()) {
        view->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        for (int press = 0; press < 300; ++press) {
            QElapsedTimer tab;
            tab.start();
            const double cpu = replyBenchCpuMs();
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QCoreApplication::sendEvent(view, &key);
            QCoreApplication::processEvents();
            worstTab = std::max(worstTab, tab.nsecsElapsed() / 1e6);
            worstTabCpu = std::max(worstTabCpu, replyBenchCpuMs() - cpu);
        }
    }
    // A theme change to dark and back, the page in the middle of the reply.
    bar->setValue(bar->maximum() / 2);
    benchSettle();
    double worstTheme = 0;
    double worstThemeCpu = 0;
    for (const Brightness brightness : {Brightness::dark, Brightness::light}) {
        probe.start();
        ThemeContext::instance().apply(brightness);
        benchSettle();
        if (const double worst = probe.stop(); worst > worstTheme) {
            worstTheme = worst;
            worstThemeCpu = probe.worstCpu();
        }
    }
    // A language change to Arabic (right to left), to Simplified Chinese (another font) and back.
    double worstLanguage = 0;
    double worstLanguageCpu = 0;
    for (const AppLanguage language :
         {AppLanguage::arabic, AppLanguage::simplifiedChinese, AppLanguage::english}) {
        probe.start();
        Localization::instance().setLanguage(language);
        QApplication::setLayoutDirection(Localization::instance().layoutDirection());
        benchSettle();
        if (const double worst = probe.stop(); worst > worstLanguage) {
            worstLanguage = worst;
            worstLanguageCpu = probe.worstCpu();
        }
    }
    std::printf(
        "%s: first part shown after %.0f ms, all written after %.0f ms, worst stall %.1f ms (%.1f ms of "
        "processor time), %.1f MiB added (heap holds %.1f MiB more once written, %.1f MiB after scrolling "
        "through), worst resize %.1f ms (%.1f), worst screen scrolled %.1f ms (%.1f), worst Tab %.1f ms "
        "(%.1f), worst theme change %.1f ms (%.1f), worst language change %.1f ms (%.1f)\n",
        qPrintable(label), first, whole, stall, stallCpu, added, heldWritten, heldScrolled, worstResize,
        worstResizeCpu, worstScroll, worstScrollCpu, worstTab, worstTabCpu, worstTheme, worstThemeCpu,
        worstLanguage, worstLanguageCpu);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ThemeContext::instance().apply(Brightness::light);
    warmUp();
    // An argument runs only the cases whose label holds it (for a profile of one).
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const auto wanted = [&](const QString& label) { return only.isEmpty() || label.contains(only); };
    const auto stream = [&](const QString& label, const QString& piece) {
        if (wanted(label))
            benchStreaming(label, piece, 1 << 20);
    };
    const auto finished = [&](const QString& label, const QString& markdown) {
        if (wanted(label))
            benchFinished(label, markdown);
    };
    const QString words = QStringLiteral("streamed words of an ordinary reply, ");
    stream(QStringLiteral("1 MiB streamed in 4 KiB pieces"), words.repeated(4096 / words.size()));
    stream(QStringLiteral("1 MiB streamed as one line without spaces"), QString(4096, u'x'));
    if (const QString label = QStringLiteral("1 MiB of reasoning streamed"); wanted(label)) {
        const QString thought = QStringLiteral("a line of the model's reasoning, as it thinks aloud\n");
        benchStreaming(label, thought.repeated(4096 / thought.size()), 1 << 20, true);
    }
    if (const QString label = QStringLiteral("8 MiB of reasoning without a line break"); wanted(label)) {
        const QString thought = QStringLiteral("the model thinks on without ever ending a line, ");
        benchStreaming(label, thought.repeated(16384 / thought.size()), 8 << 20, true);
    }

    QString paragraphs;
    for (int i = 0; i < 20000; ++i)
        paragraphs += QStringLiteral("p%1\n\n").arg(i % 10);
    finished(QStringLiteral("20,000 short paragraphs"), paragraphs);
    finished(QStringLiteral("one 1,000,000-character line"), words.repeated(1'000'000 / words.size()));
    QString table = QStringLiteral("| a | b |\n|---|---|\n");
    for (int i = 0; i < 20000; ++i)
        table += QStringLiteral("| %1 | x |\n").arg(i);
    finished(QStringLiteral("20,000 table rows"), table);
    for (int i = 20000; i < 100000; ++i)
        table += QStringLiteral("| %1 | x |\n").arg(i);
    finished(QStringLiteral("100,000 table rows"), table);

    // Shapes that once went whole into one piece, or laid out a table wider than the reply.
    const auto wideTable = [](int columns) {
        QString header = QStringLiteral("|");
        QString rule = QStringLiteral("|");
        QString row = QStringLiteral("|");
        for (int c = 0; c < columns; ++c) {
            header += QStringLiteral(" h%1 |").arg(c);
            rule += QStringLiteral("---|");
            row += QStringLiteral(" c%1 |").arg(c);
        }
        return header + u'\n' + rule + u'\n' + row + u'\n' + row + u'\n';
    };
    finished(QStringLiteral("a table of 128 columns"), wideTable(128));
    finished(QStringLiteral("a table of 1,000 columns"), wideTable(1000));
    finished(QStringLiteral("a table of 5,000 columns"), wideTable(5000));
    QString code = QStringLiteral("```\n");
    for (int i = 0; i < 20000; ++i)
        code += QStringLiteral("let value%1 = compute(%1);\n").arg(i);
    finished(QStringLiteral("a code block of 20,000 lines"), code + QStringLiteral("```\n"));
    if (const QString label = QStringLiteral("a code block of 1,000,000 lines"); wanted(label)) {
        QString lines = QStringLiteral("```\n");
        for (int i = 0; i < 1'000'000; ++i)
            lines += QStringLiteral("let value%1 = compute(%1);\n").arg(i);
        benchFinished(label, lines + QStringLiteral("```\n"));
        benchFinished(label + QStringLiteral(", the page following its end"), lines + QStringLiteral("```\n"),
                      true);
    }
    QString links;
    for (int i = 0; i < 50000; ++i)
        links += QStringLiteral("[l%1](https://h.example/%1) ").arg(i);
    finished(QStringLiteral("a paragraph of 50,000 links"), links);
    finished(QStringLiteral("a table cell of 1,000,000 characters"),
             QStringLiteral("| a | b |\n|---|---|\n| ") + QString(1'000'000, u'x') +
                 QStringLiteral(" | y |\n"));
    finished(QStringLiteral("one letter with 100,000 combining marks"),
             u'a' + QString(100'000, QChar(0x0301)));
    finished(QStringLiteral("an emoji chain of 30,000 joiners"),
             QString::fromUtf8("\U0001F468") +
                 (QString(QChar(0x200D)) + QString::fromUtf8("\U0001F469")).repeated(30'000));

    // Ordinary replies of growing size: paragraphs, a list, code and a table, again and again.
    const QString mixed = QStringLiteral(
        "## A heading\n\nA paragraph of an ordinary reply with **bold**, *emphasis*, `code` and a "
        "[link](https://h.example/page). It goes on for a sentence or two more, as replies do.\n\n"
        "- a first point\n- a second point with more words in it\n- a third\n\n"
        "```python\nfor item in items:\n    print(item)\n```\n\n"
        "| name | value | note |\n|---|--:|---|\n| alpha | 1 | first |\n| beta | 22 | second |\n\n");
    for (const int mib : {1, 4, 10}) {
        const QString label = QStringLiteral("a %1 MiB reply").arg(mib);
        if (wanted(label))
            benchFinished(label, mixed.repeated(qsizetype(mib) * (1 << 20) / mixed.size()));
    }
    return 0;
}
