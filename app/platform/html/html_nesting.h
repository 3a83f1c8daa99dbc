#pragma once

#include <QString>
#include <QStringView>

namespace velk {

// How deep elements may nest in a page or fragment handed to gumbo. Gumbo's work per tag grows
// with the number of open elements, so a page nested tens of thousands deep takes minutes; real
// pages stay far below this.
inline constexpr int htmlMaxNesting = 256;

// The text with every start tag that would open an element deeper than `maxDepth` replaced by a
// blank; the text inside stays, so the document is flattened below that depth rather than
// refused. Formatting elements (b, i, a, font...) open at once are bounded the same way, since
// the parser makes them again at every text. The
// depth is a conservative model of the parser's stack of open elements (implied end tags of
// paragraphs, list items and table cells, elements gumbo reopens, scopes where end tags are
// ignored) that stops a margin below the bound, so the tree gumbo builds, a document's html and
// body included, stays within it. Raw-text elements
// (script, style, textarea...) are kept, since dropping one would expose its text as markup.
// Start tags of table and select parts inside SVG or MathML are blanked as well: gumbo aborts on
// some of them, and no foreign element has those names.
// Text well within the bound (real pages) comes back unchanged. Linear in the text times the bound.
QString htmlFlattenNesting(QStringView text, int maxDepth = htmlMaxNesting);

} // namespace velk
