/*
 * Turns a QTextDocument into compact arrays that can stand in for it, and writes such arrays back
 * into a fresh document. Taking walks the frame tree once in document order, appending paragraphs,
 * their character runs and the structural steps between them, with formats replaced by indexes
 * into a table that several snapshots may share. Writing replays the steps in that order, first
 * putting in the paragraphs that came before each step. Paragraph positions double as offsets into
 * the raw text, so plain text and links can be read from the arrays alone.
 */
#include "core/widgets/long_text_snapshot.h"

#include "core/widgets/growing_text_view.h"

#include <QBrush>
#include <QColor>
#include <QMap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLength>
#include <QTextList>
#include <QTextTable>
#include <QVariant>

#include <algorithm>
#include <map>
#include <utility>

namespace velk {

namespace {

// A hash of what makes formats equal (their type and properties); equal formats hash the same.
std::size_t formatHash(const QTextFormat& format)
{
    std::size_t hash = std::size_t(format.type());
    const auto mix = [&hash](std::size_t value) { hash = hash * 1'000'003U ^ value; };
    // A QMap iterates by ascending key, so the order in which properties were set does not change
    // the hash.
    const QMap<int, QVariant> properties = format.properties();
    for (auto at = properties.cbegin(); at != properties.cend(); ++at) {
        mix(std::size_t(at.key()));
        const QVariant& value = at.value();
        switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
            mix(std::size_t(value.toInt()));
            break;
        case QMetaType::Double:
            mix(qHash(value.toDouble()));
            break;
        case QMetaType::QString:
            mix(qHash(value.toString()));
            break;
        case QMetaType::QColor:
            mix(value.value<QColor>().rgba());
            break;
        case QMetaType::QBrush:
            // Brushes that differ only in style or texture hash alike here; the comparison in add
            // tells them apart.
            mix(value.value<QBrush>().color().rgba());
            break;
        default:
            // Equal values of other types only hash by their key.
            break;
        }
    }
    return hash;
}

} // namespace

int LongTextFormats::add(const QTextFormat& format)
{
    const std::size_t hash = formatHash(format);
    // The hash only narrows the search: different formats may share one, so each candidate is
    // still compared in full.
    const auto [first, last] = m_byHash.equal_range(hash);
    for (auto at = first; at != last; ++at) {
        if (m_formats[std::size_t(at->second)] == format)
            return at->second;
    }
    m_formats.push_back(format);
    // The table only grows, so an index stays valid for every snapshot sharing it. A reference
    // from at() does not: a later push_back may move the formats.
    const int index = int(m_formats.size()) - 1;
    m_byHash.emplace(hash, index);
    return index;
}

// Serves one document and one snapshot: its caches are keyed by that document's format indexes and
// list pointers, which mean nothing in another. The snapshot's format table must be set before
// anything is taken.
class LongTextSnapshot::Taker {
public:
    explicit Taker(LongTextSnapshot& into) : m_into(into) {}

    // Recurses through frame() for nested frames. Paragraphs are appended in document order, which
    // keeps their positions ascending, as the binary search in blockAt needs.
    void walk(QTextFrame::iterator at)
    {
        for (; !at.atEnd(); ++at) {
            if (QTextFrame* child = at.currentFrame())
                frame(*child);
            else
                block(at.currentBlock());
        }
    }

    // A format of the document, kept once; `bare` drops the object it ties to, which a new
    // document numbers its own way.
    int format(int index, QTextFormat format, bool bare)
    {
        // The flag is part of the key because one document index can be asked for both with and
        // without its object index, giving two different kept formats.
        const auto key = std::pair{index, bare};
        if (const auto found = m_formats.find(key); found != m_formats.end())
            return found->second;
        if (bare)
            format.clearProperty(QTextFormat::ObjectIndex);
        const int kept = m_into.m_formats->add(format);
        m_formats.emplace(key, kept);
        return kept;
    }

private:
    void step(Step step)
    {
        // Callers leave this slot at 0 and it is filled here. With two paragraphs taken before a
        // table, its openTable step gets 2, and writeInto writes those two before inserting the
        // table.
        step.blocks = int(m_into.m_blocks.size());
        m_into.m_steps.push_back(step);
    }

    void frame(QTextFrame& frame)
    {
        const int shape = format(frame.formatIndex(), frame.format(), true);
        auto* table = qobject_cast<QTextTable*>(&frame);
        if (!table) {
            step({Step::Kind::openFrame, 0, shape});
            walk(frame.begin());
            step({Step::Kind::closeFrame});
            return;
        }
        step({Step::Kind::openTable, 0, shape, 0, 0, table->rows(), table->columns()});
        // Cells are joined before any is written: a join moves the joined cells' text.
        for (int row = 0; row < table->rows(); ++row) {
            for (int column = 0; column < table->columns(); ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                // cellAt returns the same cell for every place it covers, while row() and column()
                // name its top left. A cell at 0,0 spanning two columns is recorded at 0,0 and
                // passed over at 0,1, where its column is still 0.
                if (cell.row() == row && cell.column() == column &&
                    (cell.rowSpan() > 1 || cell.columnSpan() > 1))
                    step({Step::Kind::merge, 0, 0, row, column, cell.rowSpan(), cell.columnSpan()});
            }
        }
        for (int row = 0; row < table->rows(); ++row) {
            for (int column = 0; column < table->columns(); ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                // A place covered by a joined cell is skipped, or that cell's text would be taken
                // once per place.
                if (cell.row() != row || cell.column() != column)
                    continue;
                step({Step::Kind::cell, 0, 0, row, column});
                m_cellInRow = column > 0;
                walk(cell.begin());
            }
        }
        step({Step::Kind::closeTable});
    }

    // A run's format without its anchor's address, and the address apart.
    Run run(const QTextFragment& fragment)
    {
        Run kept{fragment.length()};
        // Runs sharing a format index share one cache entry, so the format is copied, stripped of
        // its address and looked up only once.
        const int index = fragment.charFormatIndex();
        auto found = m_runFormats.find(index);
        if (found == m_runFormats.end()) {
            QTextFormat chars = fragment.charFormat();
            QString href = chars.stringProperty(QTextFormat::AnchorHref);
            // Emptied in place: a format's properties compare in their order.
            if (!href.isEmpty())
                chars.setProperty(QTextFormat::AnchorHref, QString());
            found =
                m_runFormats.emplace(index, std::pair{m_into.m_formats->add(chars), std::move(href)}).first;
        }
        kept.format = found->second.first;
        const QString& href = found->second.second;
        if (!href.isEmpty()) {
            // The runs of one link, and a link met again, name its address once.
            if (m_into.m_hrefs.empty() || m_into.m_hrefs.back() != href)
                m_into.m_hrefs.push_back(href);
            // Only the last address kept is compared: runs linking to A, A, B, A leave the list A,
            // B, A and get the indexes 0, 0, 1, 2.
            kept.href = int(m_into.m_hrefs.size()) - 1;
        }
        return kept;
    }

    void block(const QTextBlock& block)
    {
        Block kept;
        kept.position = block.position();
        // The paragraph's shape loses its object index, which ties it to a list; membership is
        // kept in kept.list instead and restored by writeInto.
        kept.format = format(block.blockFormatIndex(), block.blockFormat(), true);
        kept.charFormat = format(block.charFormatIndex(), block.charFormat(), false);
        kept.fold = velk::continuesParagraph(block);
        // Reading the flag also clears it, so only the first paragraph of a cell is marked.
        kept.cellInRow = std::exchange(m_cellInRow, false);
        // Noted before the runs are appended. An empty paragraph adds none, so the next one starts
        // at the same index.
        kept.firstRun = int(m_into.m_runs.size());
        for (auto at = block.begin(); !at.atEnd(); ++at)
            m_into.m_runs.push_back(run(at.fragment()));
        // Lists are numbered by first appearance, and the format is stored at that same number for
        // writeInto to create the list from.
        if (QTextList* list = block.textList()) {
            const auto found = m_lists.find(list);
            if (found != m_lists.end()) {
                kept.list = found->second;
            } else {
                m_into.m_lists.push_back(format(list->formatIndex(), list->format(), true));
                kept.list = int(m_into.m_lists.size()) - 1;
                m_lists.emplace(list, kept.list);
            }
        }
        m_into.m_blocks.push_back(kept);
    }

    LongTextSnapshot& m_into;
    std::map<std::pair<int, bool>, int> m_formats;
    std::map<int, std::pair<int, QString>> m_runFormats;
    std::map<const QTextList*, int> m_lists;
    // The next block starts a cell after the first of its row.
    bool m_cellInRow = false;
};

LongTextSnapshot LongTextSnapshot::take(const QTextDocument& text, std::shared_ptr<LongTextFormats> formats)
{
    LongTextSnapshot snapshot;
    // Set before the taker runs, since it adds every format through this pointer.
    snapshot.m_formats = formats ? std::move(formats) : std::make_shared<LongTextFormats>();
    // The raw text has one character per document position, including paragraph and frame
    // boundaries, which lets block positions index it directly.
    snapshot.m_text = text.toRawText();
    Taker taker(snapshot);
    QTextFrame* root = text.rootFrame();
    snapshot.m_rootFormat = taker.format(root->formatIndex(), root->format(), true);
    taker.walk(root->begin());
    snapshot.m_hrefs.shrink_to_fit();
    snapshot.m_runs.shrink_to_fit();
    snapshot.m_blocks.shrink_to_fit();
    snapshot.m_steps.shrink_to_fit();
    snapshot.m_lists.shrink_to_fit();
    return snapshot;
}

int LongTextSnapshot::runsEnd(int block) const
{
    // Runs lie in paragraph order, so one paragraph's end where the next one's begin. With
    // firstRun 0, 2, 2 and five runs, the ends are 2, 2 and 5, and the middle paragraph is empty.
    return block + 1 < blockCount() ? m_blocks[std::size_t(block + 1)].firstRun : int(m_runs.size());
}

QTextCharFormat LongTextSnapshot::runFormat(const Run& run) const
{
    // The kept format holds an empty address for a link; setting it here completes the format for
    // this run.
    QTextCharFormat chars = m_formats->at(run.format).toCharFormat();
    if (run.href >= 0)
        chars.setAnchorHref(m_hrefs[std::size_t(run.href)]);
    return chars;
}

void LongTextSnapshot::writeInto(QTextDocument& text) const
{
    const LongTextFormats& formats = *m_formats;
    if (m_rootFormat >= 0)
        text.rootFrame()->setFrameFormat(formats.at(m_rootFormat).toFrameFormat());
    QTextCursor edit(&text);
    edit.beginEditBlock();
    QTextCursor cursor(&text);
    // Whether the cursor stands in a paragraph made for the next one (a frame's or cell's first,
    // the one after a frame) rather than after one written.
    bool fresh = true;
    // A stack of the open frames and tables: the innermost is last, and merge, cell and close
    // steps act on it.
    std::vector<QTextFrame*> frames;
    std::vector<QTextList*> lists(m_lists.size(), nullptr);
    // Carried across calls of writeBlocks, so each step continues where the previous one stopped.
    int next = 0;
    const auto writeBlocks = [&](int end) {
        for (; next < end; ++next) {
            const Block& block = m_blocks[std::size_t(next)];
            const QTextBlockFormat shape = formats.at(block.format).toBlockFormat();
            const QTextCharFormat chars = formats.at(block.charFormat).toCharFormat();
            // A paragraph already made by Qt is shaped in place. Inserting another would leave an
            // empty one before it and shift every later position by one.
            if (std::exchange(fresh, false)) {
                cursor.setBlockFormat(shape);
                cursor.setBlockCharFormat(chars);
            } else {
                cursor.insertBlock(shape, chars);
            }
            int at = block.position;
            for (int run = block.firstRun, end = runsEnd(next); run < end; ++run) {
                const Run& part = m_runs[std::size_t(run)];
                cursor.insertText(m_text.mid(at, part.length), runFormat(part));
                at += part.length;
            }
            // Joined after the shape is set, as the kept shape names no list. The first paragraph
            // creates the list, later ones are added to it.
            if (block.list >= 0) {
                QTextList*& list = lists[std::size_t(block.list)];
                if (list)
                    list->add(cursor.block());
                else
                    list = cursor.createList(formats.at(m_lists[std::size_t(block.list)]).toListFormat());
            }
        }
    };
    for (const Step& step : m_steps) {
        writeBlocks(step.blocks);
        switch (step.kind) {
        case Step::Kind::openFrame:
            frames.push_back(cursor.insertFrame(formats.at(step.index).toFrameFormat()));
            cursor = frames.back()->firstCursorPosition();
            fresh = true;
            break;
        case Step::Kind::openTable:
            // The cursor stays put here; the cell steps that follow move it into the table.
            frames.push_back(
                cursor.insertTable(step.rows, step.columns, formats.at(step.index).toTableFormat()));
            break;
        case Step::Kind::merge:
            if (auto* table = qobject_cast<QTextTable*>(frames.back()))
                table->mergeCells(step.row, step.column, step.rows, step.columns);
            break;
        case Step::Kind::cell:
            if (auto* table = qobject_cast<QTextTable*>(frames.back()))
                cursor = table->cellAt(step.row, step.column).firstCursorPosition();
            fresh = true;
            break;
        case Step::Kind::closeFrame:
        case Step::Kind::closeTable:
            // The paragraph after a frame comes with it.
            cursor.setPosition(frames.back()->lastPosition() + 1);
            frames.pop_back();
            fresh = true;
            break;
        }
    }
    // Writes what follows the last step, or the whole text when there are no steps.
    writeBlocks(blockCount());
    edit.endEditBlock();
}

int LongTextSnapshot::blockAt(int position) const
{
    const auto after = std::upper_bound(m_blocks.begin(), m_blocks.end(), position,
                                        [](int at, const Block& block) { return at < block.position; });
    // The paragraph before the first one starting after the position holds it: with starts 0, 10,
    // 25, position 12 gives 1. A negative position or an empty snapshot gives 0.
    return std::max(0, int(after - m_blocks.begin()) - 1);
}

bool LongTextSnapshot::continuesParagraph() const
{
    return !m_blocks.empty() && m_blocks.front().fold;
}

QString LongTextSnapshot::unfoldedText(int from, int to) const
{
    const int last = int(m_text.size());
    from = std::clamp(from, 0, last);
    // A negative end means the end of the text, and an end before the start becomes the start,
    // giving an empty result.
    to = to < 0 ? last : std::clamp(to, from, last);
    QString out;
    out.reserve(to - from);
    // As the document's plain text: paragraph and frame ends are line ends, no-break spaces spaces.
    const auto append = [&](int start, int end) {
        for (int at = start; at < end; ++at) {
            const QChar c = m_text[at];
            switch (c.unicode()) {
            case 0xfdd0:
            case 0xfdd1:
            case QChar::ParagraphSeparator:
            case QChar::LineSeparator:
                out += u'\n';
                break;
            case QChar::Nbsp:
                out += u' ';
                break;
            default:
                out += c;
            }
        }
    };
    // The first character not yet copied; it moves past each boundary handled below.
    int at = from;
    // A fold's paragraph end is the character before its first position.
    for (int block = blockAt(from) + 1; block < blockCount() && m_blocks[std::size_t(block)].position <= to;
         ++block) {
        const Block& kept = m_blocks[std::size_t(block)];
        // Ordinary paragraph ends are left to append, which makes them line ends.
        if (!kept.fold && !kept.cellInRow)
            continue;
        const int end = kept.position - 1;
        if (end < at)
            continue;
        // Copies up to the boundary character and then steps over it. In "ab", boundary, "cd", the
        // second paragraph starts at 3 and end is 2: a fold gives "abcd", a further cell of the
        // row gives the two parts with a tab between.
        append(at, end);
        if (!kept.fold)
            out += u'\t';
        at = end + 1;
    }
    append(at, to);
    return out;
}

std::vector<LongTextSnapshot::Anchor> LongTextSnapshot::anchorsIn(int index) const
{
    std::vector<Anchor> anchors;
    if (index < 0 || index >= blockCount())
        return anchors;
    const Block& block = m_blocks[std::size_t(index)];
    int at = block.position;
    for (int run = block.firstRun, end = runsEnd(index); run < end; ++run) {
        const Run& part = m_runs[std::size_t(run)];
        // Advanced before the skip below, so runs that are no link still count towards later
        // positions. Positions are those of the whole snapshot, not of the paragraph.
        const int start = std::exchange(at, at + part.length);
        if (part.href < 0 || !m_formats->at(part.format).boolProperty(QTextFormat::IsAnchor))
            continue;
        const QString& href = m_hrefs[std::size_t(part.href)];
        // A link whose words change style runs over several runs.
        if (!anchors.empty() && anchors.back().end == start && anchors.back().href == href)
            anchors.back().end = at;
        else
            anchors.push_back({start, at, href});
    }
    return anchors;
}

} // namespace velk
