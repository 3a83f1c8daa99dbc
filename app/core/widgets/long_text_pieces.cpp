// The pieces of a LongTextView as documents near the screen and as kept text and formats far from
// it, and what the view reads of a piece either way (its length, text, paragraphs and links).

#include "core/widgets/growing_text_view.h"
#include "core/widgets/long_text_snapshot.h"
#include "core/widgets/long_text_view.h"
#include "core/widgets/long_text_view_piece.h"

#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextFragment>

#include <algorithm>
#include <memory>
#include <set>

namespace velk {

QTextDocument& LongTextView::documentOf(Piece& piece) const
{
    if (!piece.text) {
        piece.text = std::make_unique<QTextDocument>();
        setUpDocument(*piece.text);
        // It takes the view's font and the setup as they are now; a restyle still owed follows
        // once it is shown.
        if (piece.kept)
            piece.kept->writeInto(*piece.text);
        piece.kept.reset();
        m_written.insert(piece.index);
    }
    return *piece.text;
}

void LongTextView::dropDocument(Piece& piece)
{
    if (!piece.text || piece.view)
        return;
    if (!m_keptFormats)
        m_keptFormats = std::make_shared<LongTextFormats>();
    piece.kept = std::make_unique<LongTextSnapshot>(LongTextSnapshot::take(*piece.text, m_keptFormats));
    piece.text.reset();
    m_written.erase(piece.index);
}

void LongTextView::dropFarDocuments(int from, int to)
{
    // Only the pieces holding a document: a few near the screen, and those written or read since.
    for (const int index : std::set<int>(m_written)) {
        Piece& piece = *m_pieces[std::size_t(index)];
        const int top = m_placement.top(index);
        if (index + 1 < pieceCount() && !piece.view && (top > to || top + m_placement.height(index) < from))
            dropDocument(piece);
    }
}

int LongTextView::documentCount() const
{
    return int(m_written.size());
}

int LongTextView::keptFormatCount() const
{
    return m_keptFormats ? m_keptFormats->size() : 0;
}

int LongTextView::pieceLength(int index) const
{
    if (index < 0 || index >= pieceCount())
        return 1;
    const Piece& piece = *m_pieces[std::size_t(index)];
    return piece.text ? piece.text->characterCount() : piece.kept->characterCount();
}

int LongTextView::pieceBlocks(int index) const
{
    if (index < 0 || index >= pieceCount())
        return 0;
    const Piece& piece = *m_pieces[std::size_t(index)];
    return piece.text ? piece.text->blockCount() : piece.kept->blockCount();
}

int LongTextView::pieceBlockAt(int index, int position) const
{
    const Piece& piece = *m_pieces[std::size_t(index)];
    return piece.text ? std::max(0, piece.text->findBlock(position).blockNumber())
                      : piece.kept->blockAt(position);
}

QString LongTextView::pieceText(int index, int from, int to) const
{
    if (index < 0 || index >= pieceCount())
        return {};
    const Piece& piece = *m_pieces[std::size_t(index)];
    return piece.text ? unfoldedText(*piece.text, from, to) : piece.kept->unfoldedText(from, to);
}

bool LongTextView::pieceContinues(int index) const
{
    if (index < 0 || index >= pieceCount())
        return false;
    const Piece& piece = *m_pieces[std::size_t(index)];
    return piece.text ? continuesParagraph(piece.text->firstBlock()) : piece.kept->continuesParagraph();
}

int LongTextView::piecesOwingRestyle() const
{
    return int(std::count_if(m_pieces.begin(), m_pieces.end(), [this](const std::unique_ptr<Piece>& piece) {
        return piece->style != m_style;
    }));
}

std::vector<LongTextView::Link> LongTextView::linksIn(int index, int number) const
{
    ++m_linkBlocksRead;
    std::vector<Link> links;
    const Piece& piece = *m_pieces[std::size_t(index)];
    if (!piece.text) {
        // Read from what the piece keeps: walking the links writes no far piece again.
        for (const LongTextSnapshot::Anchor& anchor : piece.kept->anchorsIn(number))
            links.push_back({index, anchor.start, anchor.end, anchor.href});
        return links;
    }
    const QTextBlock block = piece.text->findBlockByNumber(number);
    for (auto at = block.begin(); !at.atEnd(); ++at) {
        const QTextFragment fragment = at.fragment();
        const QTextCharFormat format = fragment.charFormat();
        if (!format.isAnchor() || format.anchorHref().isEmpty())
            continue;
        const int start = fragment.position();
        const int end = start + fragment.length();
        // A link whose words change style runs over several fragments.
        if (!links.empty() && links.back().end == start && links.back().href == format.anchorHref())
            links.back().end = end;
        else
            links.push_back({index, start, end, format.anchorHref()});
    }
    return links;
}

} // namespace velk
