#pragma once

#include <QString>
#include <QStringView>

namespace velk {

// How deep elements may nest in a page or fragment handed to gumbo. Gumbo's work per tag grows
// with the number of open elements, so a page nested tens of thousands deep takes minutes; real
// pages stay far below this.
inline constexpr int htmlMaxNesting = 256;

// How many attributes of one tag reach gumbo. It compares each attribute's name with every one
// before it, so a tag with 64,000 attributes took 40 s; real tags carry a few dozen at most.
inline constexpr int htmlMaxAttributes = 64;
// The same for formatting elements other than links (b, i, font...): the parser copies them with
// their attributes at every text while they wait to be reopened, twelve at a time.
inline constexpr int htmlMaxFormattingAttributes = 16;

// How many nodes (elements, texts, comments) a page or fragment may make. Gumbo spends about
// 250 bytes and a few microseconds on each, so a page of a million tiny elements (`<b>x</b>` to the
// 4 MiB cap) took 9 s and 490 MiB; real pages of that size make well under this.
inline constexpr int htmlMaxNodes = 200000;

// The text with every start tag that would open an element deeper than `maxDepth` replaced by a
// blank; the text inside stays, so the document is flattened below that depth rather than
// refused. Formatting elements (b, i, a, font...) open at once are bounded the same way, since
// the parser makes them again at every text. The
// depth is a conservative model of the parser's stack of open elements (implied end tags of
// paragraphs, list items and table cells, elements gumbo reopens, scopes where end tags are
// ignored) that stops a margin below the bound, so the tree gumbo builds, a document's html and
// body included, stays within it. Raw-text elements
// (script, style, textarea...) are kept, since dropping one would expose its text as markup.
// Attributes of a tag (start or end, kept or cut off by the end of the text) past
// htmlMaxAttributes (htmlMaxFormattingAttributes) are replaced by a blank as well. Text well within the
// bounds (real pages) comes back unchanged. Linear in the text times the bound.
QString htmlFlattenNesting(QStringView text, int maxDepth = htmlMaxNesting);

// The same, and the text cut short before the construct (tag, text run, comment) at which the nodes
// the parser would make pass `maxNodes`; `cut` tells whether it was. The count errs on the high
// side: every text run with the formatting elements it reopens, start tags with the table parts they
// imply, end tags that make an element (p, br) or clone formatting elements, comments.
QString htmlFlattenNesting(QStringView text, int maxDepth, int maxNodes, bool* cut);

// The text with every "<svg", "<math", "</svg" and "</math" that ends a tag name renamed to
// "<x-svg"... (any case), so gumbo makes plain HTML elements of them and never enters SVG or
// MathML content. The system's gumbo (0.10.1) aborts the process on some foreign content: it takes
// an SVG or MathML element named like a table, select or html element for the HTML one
// (`<table><math><select><mi><select><tr>`). Nothing read from a page needs the foreign
// namespaces: the text inside stays. Renamed wherever it stands, inside scripts and attribute
// values too, since a tag the model misplaces would reach the parser; those texts are never read.
QString htmlWithoutForeignContent(QStringView text);

} // namespace velk
