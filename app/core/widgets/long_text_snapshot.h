#pragma once

#include <QString>
#include <QTextFormat>

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

class QTextDocument;

namespace velk {

// Formats kept once for every piece of a text that names them: pieces of one text share most of
// their formats (a style per heading, link, code, cell), and each piece's document had its own copy.
// A link's address is left out of its format and kept by its run, so links share one format too.
class LongTextFormats {
public:
    // The index of `format`, added when no equal one is kept yet.
    int add(const QTextFormat& format);
    const QTextFormat& at(int index) const { return m_formats[std::size_t(index)]; }
    int size() const { return int(m_formats.size()); }

private:
    std::vector<QTextFormat> m_formats;
    std::unordered_multimap<std::size_t, int> m_byHash;
};

// What a piece of a long text needs to be written again once its document is gone: its raw text,
// its formats (as indexes into formats kept once for the whole text), its paragraphs with their
// runs of characters, and its frames, tables and lists as steps to make them again. A few bytes a
// character where the document with its layouts takes tens, and enough to read the piece's plain
// text and links without its document.
class LongTextSnapshot {
public:
    // A run of anchor text inside one paragraph.
    struct Anchor {
        int start = 0;
        int end = 0;
        QString href;
    };

    // Keeps the formats in `formats` (shared with other pieces of the same text), else in its own.
    static LongTextSnapshot take(const QTextDocument& text, std::shared_ptr<LongTextFormats> formats = {});
    // Writes the text into `text`, a fresh document set up as the piece's was, at the same
    // positions and in the same formats.
    void writeInto(QTextDocument& text) const;

    // As the document's own: the characters with the closing paragraph end.
    int characterCount() const { return int(m_text.size()) + 1; }
    int blockCount() const { return int(m_blocks.size()); }
    // The paragraph holding `position` (the last one past the end).
    int blockAt(int position) const;
    // Whether the first paragraph is a fold of the piece before.
    bool continuesParagraph() const;
    // The plain text from `from` to `to` (-1: the end), folds joined again and cells of a row apart
    // by tabs, as unfoldedText gives it.
    QString unfoldedText(int from = 0, int to = -1) const;
    // The anchors of paragraph `block`, a link whose words change style split in its runs.
    std::vector<Anchor> anchorsIn(int block) const;
    // The raw characters from `from` to `to`.
    QString text(int from, int to) const { return m_text.mid(from, to - from); }
    // The formats it names (for tests).
    const LongTextFormats& formats() const { return *m_formats; }

private:
    struct Run {
        int length = 0;
        int format = 0;
        // The anchor's address (an index into m_hrefs), -1 for none.
        int href = -1;
    };
    struct Block {
        int position = 0;
        int format = 0;
        int charFormat = 0;
        int firstRun = 0;
        // The list it belongs to (an index into the lists made so far), -1 for none.
        int list = -1;
        bool fold = false;
        // It starts a table cell after the first of its row.
        bool cellInRow = false;
    };
    // One step of making the structure again, taken after the blocks before it are written.
    struct Step {
        enum class Kind { openFrame, closeFrame, openTable, merge, cell, closeTable };
        Kind kind = Kind::openFrame;
        // How many blocks come before it.
        int blocks = 0;
        // The frame's or table's format.
        int index = 0;
        int row = 0;
        int column = 0;
        int rows = 0;
        int columns = 0;
    };
    class Taker;

    int runsEnd(int block) const;
    QTextCharFormat runFormat(const Run& run) const;

    QString m_text;
    std::shared_ptr<LongTextFormats> m_formats;
    std::vector<QString> m_hrefs;
    std::vector<Run> m_runs;
    std::vector<Block> m_blocks;
    std::vector<Step> m_steps;
    // Each list's format, by the index blocks name.
    std::vector<int> m_lists;
    int m_rootFormat = -1;
};

} // namespace velk
