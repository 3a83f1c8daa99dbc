/*
 * Checks that a byte stream is split into the same lines wherever it happens to be cut.
 * splitPieces() pushes the pieces into one splitter in order and then calls finish() for a last
 * line without an end. The order matters, because an unfinished line and a CR at the end of a
 * piece both carry over to the next push.
 */
#include "platform/http/event_stream_lines.h"

#include <gtest/gtest.h>

using namespace velk;

namespace {

// Feeds the pieces in order and collects every line, the final unfinished one included.
QList<QByteArray> splitPieces(const QList<QByteArray>& pieces)
{
    EventStreamLineSplitter splitter;
    QList<QByteArray> lines;
    for (const QByteArray& piece : pieces)
        lines += splitter.push(piece);
    // Empty when nothing is unfinished, so input that ends with a line end gains no extra empty
    // line.
    if (auto last = splitter.finish())
        lines.append(*last);
    return lines;
}

} // namespace

TEST(EventStreamLineSplitter, EndsLinesAtLineFeedCarriageReturnOrBoth)
{
    struct Case {
        const char* name;
        QList<QByteArray> pieces;
        QList<QByteArray> lines;
    };
    // An LF right after a CR belongs to the same end, even in the next piece: "a\r" then "\r\n"
    // gives "a" and one empty line, not two.
    const Case cases[] = {
        {"line feeds", {"data: a\n\ndata: b\n"}, {"data: a", "", "data: b"}},
        {"carriage returns", {"data: a\r\rdata: b\r"}, {"data: a", "", "data: b"}},
        {"both", {"data: a\r\n\r\ndata: b\r\n"}, {"data: a", "", "data: b"}},
        {"CR LF split over two chunks", {"data: a\r", "\ndata: b\r\n"}, {"data: a", "data: b"}},
        {"CR at a chunk's end, then an empty line", {"a\r", "\r\n"}, {"a", ""}},
        {"LF LF split", {"a\n", "\n"}, {"a", ""}},
        {"a line over many chunks", {"da", "ta", ": x", "y\n"}, {"data: xy"}},
        {"unfinished last line", {"data: a\ndata: b"}, {"data: a", "data: b"}},
        {"empty chunks change nothing", {"", "a\r", "", "\n", ""}, {"a"}},
        {"LF CR is two ends", {"a\n\rb"}, {"a", "", "b"}},
        {"UTF-8 passes untouched",
         {"data: \xe4\xbd", "\xa0\xe5\xa5\xbd\n"},
         {"data: \xe4\xbd\xa0\xe5\xa5\xbd"}},
        {"a line in many pieces, the last unfinished",
         {"da", "ta: lo", "ng\r\nda", "ta: ", "end"},
         {"data: long", "data: end"}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(splitPieces(c.pieces), c.lines);
    }
}

TEST(EventStreamLineSplitter, HoldsOnlyTheUnfinishedLine)
{
    EventStreamLineSplitter splitter;
    EXPECT_EQ(splitter.push("data: one\ndata: tw"), QList<QByteArray>{"data: one"});
    // Only "data: tw" is still held, 8 bytes; the line already returned no longer counts.
    EXPECT_EQ(splitter.pendingBytes(), 8);
    EXPECT_EQ(splitter.push("o\n"), QList<QByteArray>{"data: two"});
    EXPECT_EQ(splitter.pendingBytes(), 0);
    EXPECT_EQ(splitter.finish(), std::nullopt);
}
