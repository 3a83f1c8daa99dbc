#include "platform/clipboard.h"
#include "platform/widgets/qt_clipboard.h"
#include "platform/widgets/x11_clipboard_reader.h"

#include "support/run_task.h"
#include "x11_selection_owner.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <chrono>
#include <utility>

#include <gtest/gtest.h>

using namespace velk;
using namespace velk::test;

// CTest runs this program on an X server of its own (tests/support/with_xvfb.sh), with Qt on it
// too; run by hand it needs DISPLAY and QT_QPA_PLATFORM=xcb.

namespace {

// Runs `read` of an X selection on a thread of its own while this one answers whatever Qt owns,
// as the application does.
template <typename Read> auto offThread(Read read)
{
    auto reading = QtConcurrent::run(std::move(read));
    while (!reading.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return reading.result();
}

// The deadline of a read that should be answered: long, as it only guards against a hang.
constexpr std::chrono::milliseconds kAnswered{20000};

X11ClipboardText readText(qsizetype byteCap, std::chrono::milliseconds deadline = kAnswered,
                          X11Selection selection = X11Selection::clipboard)
{
    return offThread([=] { return readX11ClipboardText(byteCap, deadline, selection); });
}

// Puts a small green picture on the clipboard.
void putPicture()
{
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(QColor(10, 200, 30));
    QGuiApplication::clipboard()->setImage(image);
}

} // namespace

// However a read ends, the owner is left free: the next read (each one a client of its own) gets
// the whole text, from an owner that serves one requestor at a time and never gives up on a
// transfer by itself.
TEST(X11ClipboardReader, LeavesTheOwnerFreeWhereverTheRoomEnds)
{
    if (!hasXServer())
        GTEST_SKIP() << "needs an X server (DISPLAY)";
    constexpr qsizetype chunk = 64 * 1024;
    struct Case {
        const char* name;
        qsizetype size;
        qsizetype cap;
    };
    const Case cases[] = {
        {"in one piece, whole", 5000, 1 << 21},
        {"in one piece, cut", 5000, 100},
        {"in increments, cut inside a chunk", 1 << 20, clipboardByteCap(16000)},
        {"in increments, cut at a chunk's end", 1 << 20, 2 * chunk},
        {"in increments, with room for nothing", 1 << 20, 0},
        {"in increments, whole", 1 << 20, 1 << 21},
    };
    for (const Case& c : cases) {
        const QByteArray text = patterned(c.size);
        XSelectionOwner owner(text, "CLIPBOARD", XSelectionOwner::Mode::serve, chunk);
        ASSERT_TRUE(owner.owns()) << c.name;
        const X11ClipboardText first = readText(c.cap);
        EXPECT_EQ(first.outcome, X11ClipboardText::Outcome::text) << c.name;
        EXPECT_EQ(first.text, QString::fromLatin1(text.first(std::min(c.size, c.cap)))) << c.name;
        EXPECT_EQ(first.cut, c.cap < c.size) << c.name;
        const X11ClipboardText second = readText(1 << 21);
        EXPECT_EQ(second.outcome, X11ClipboardText::Outcome::text) << c.name;
        EXPECT_EQ(second.text.size(), c.size) << c.name;
        EXPECT_EQ(second.text, QString::fromLatin1(text)) << c.name;
        EXPECT_FALSE(second.cut) << c.name;
        if (c.size > chunk) {
            EXPECT_EQ(owner.finishedTransfers(), 2) << c.name;
        }
    }
}

// After a cut read a client of another kind, Qt's own clipboard, gets the whole text as well.
TEST(X11ClipboardReader, LeavesTheOwnerFreeForAnotherClient)
{
    if (!hasXServer() || !qtOnX())
        GTEST_SKIP() << "needs Qt on an X server (QT_QPA_PLATFORM=xcb)";
    const QByteArray text = patterned(1 << 20);
    XSelectionOwner owner(text, "CLIPBOARD");
    ASSERT_TRUE(owner.owns());
    const X11ClipboardText cut = readText(clipboardByteCap(16000));
    EXPECT_EQ(cut.text, QString::fromLatin1(text.first(clipboardByteCap(16000))));
    EXPECT_TRUE(cut.cut);
    EXPECT_EQ(QGuiApplication::clipboard()->text(QClipboard::Clipboard), QString::fromLatin1(text));
}

// An owner that never answers, or stops sending mid-transfer, fails the read by its deadline; the
// transfer is ended where the owner sees it, so once it goes on it serves the next read.
TEST(X11ClipboardReader, FailsByItsDeadlineWhenTheOwnerDoesNotAnswer)
{
    if (!hasXServer())
        GTEST_SKIP() << "needs an X server (DISPLAY)";
    constexpr std::chrono::milliseconds shortDeadline{300};
    {
        XSelectionOwner silent("never sent", "CLIPBOARD", XSelectionOwner::Mode::silent);
        ASSERT_TRUE(silent.owns());
        EXPECT_EQ(readText(1000, shortDeadline).outcome, X11ClipboardText::Outcome::failed);
        EXPECT_EQ(offThread([=] { return readX11ClipboardTargets(shortDeadline); }).outcome,
                  X11ClipboardTargets::Outcome::failed);
    }
    {
        XSelectionOwner silent("never sent", "PRIMARY", XSelectionOwner::Mode::silent);
        ASSERT_TRUE(silent.owns());
        EXPECT_EQ(readText(1000, shortDeadline, X11Selection::primary).outcome,
                  X11ClipboardText::Outcome::failed);
    }
    const QByteArray text = patterned(1 << 20);
    XSelectionOwner holding(text, "CLIPBOARD", XSelectionOwner::Mode::holdsChunks);
    ASSERT_TRUE(holding.owns());
    EXPECT_EQ(readText(1 << 21, shortDeadline).outcome, X11ClipboardText::Outcome::failed);
    // Its next chunk fails on the window that is gone, which ends the transfer.
    holding.release();
    waitUntil([&holding] { return !holding.transferring(); });
    const X11ClipboardText next = readText(1 << 21);
    EXPECT_EQ(next.outcome, X11ClipboardText::Outcome::text);
    EXPECT_EQ(next.text, QString::fromLatin1(text));
}

TEST(X11ClipboardReader, ReadsThePrimarySelection)
{
    if (!hasXServer())
        GTEST_SKIP() << "needs an X server (DISPLAY)";
    const QByteArray text = patterned(300 * 1024);
    XSelectionOwner owner(text, "PRIMARY");
    ASSERT_TRUE(owner.owns());
    const X11ClipboardText read = readText(clipboardByteCap(1000), kAnswered, X11Selection::primary);
    EXPECT_EQ(read.outcome, X11ClipboardText::Outcome::text);
    EXPECT_EQ(read.text, QString::fromLatin1(text.first(clipboardByteCap(1000))));
    EXPECT_TRUE(read.cut);
}

// Qt owns the clipboard here, so the worker's request is answered on this thread's event loop while
// the read waits aside; a text of 1 MiB comes in chunks and is held to the cap.
TEST(QtClipboard, ReadsTheXClipboardAsideAndHoldsItToTheCap)
{
    if (!hasXServer() || !qtOnX())
        GTEST_SKIP() << "needs Qt on an X server (QT_QPA_PLATFORM=xcb)";
    QtClipboard clipboard;
    const QString small = QStringLiteral("Grüße 🙂");
    QGuiApplication::clipboard()->setText(small);
    const X11ClipboardText direct = readText(1000);
    EXPECT_EQ(direct.outcome, X11ClipboardText::Outcome::text);
    EXPECT_EQ(direct.text, small);
    EXPECT_FALSE(direct.cut);

    const QString huge(1 << 20, u'a');
    QGuiApplication::clipboard()->setText(huge);
    const X11ClipboardText whole = readText(2 << 20);
    EXPECT_EQ(whole.outcome, X11ClipboardText::Outcome::text);
    EXPECT_EQ(whole.text.size(), huge.size());
    EXPECT_FALSE(whole.cut);
    const X11ClipboardText held = readText(clipboardByteCap(16000));
    EXPECT_EQ(held.outcome, X11ClipboardText::Outcome::text);
    EXPECT_EQ(held.text, huge.left(clipboardByteCap(16000)));
    EXPECT_TRUE(held.cut);
    EXPECT_EQ(runTask(clipboard.textUpTo(100)).value, std::optional<QString>(huge.left(100)));
    QGuiApplication::clipboard()->clear();
}

// Same set-up: the owner's formats are listed aside, and a text's owner gives no picture without Qt
// being asked; a picture's owner still gives its PNG.
TEST(QtClipboard, ListsTheXClipboardsFormatsAside)
{
    if (!hasXServer() || !qtOnX())
        GTEST_SKIP() << "needs Qt on an X server (QT_QPA_PLATFORM=xcb)";
    const auto listOffThread = [] { return offThread([] { return readX11ClipboardTargets(kAnswered); }); };
    QtClipboard clipboard;
    QGuiApplication::clipboard()->setText(QStringLiteral("no picture"));
    const X11ClipboardTargets text = listOffThread();
    EXPECT_EQ(text.outcome, X11ClipboardTargets::Outcome::listed);
    EXPECT_TRUE(text.names.contains(QStringLiteral("UTF8_STRING"))) << text.names.join(u' ').toStdString();
    EXPECT_FALSE(std::any_of(text.names.cbegin(), text.names.cend(),
                             [](const QString& name) { return name.startsWith(u"image/"); }));
    const auto none = runTask(clipboard.imagePng());
    ASSERT_FALSE(none.error) << errorMessage(none.error);
    EXPECT_FALSE(none.value->has_value());

    putPicture();
    EXPECT_TRUE(listOffThread().names.contains(QStringLiteral("image/png")));
    const auto png = runTask(clipboard.imagePng());
    ASSERT_FALSE(png.error) << errorMessage(png.error);
    ASSERT_TRUE(png.value->has_value());
    EXPECT_TRUE(png.value->value().startsWith("\x89PNG\r\n\x1a\n"));
    QGuiApplication::clipboard()->clear();
}
