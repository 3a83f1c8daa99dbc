#pragma once

class QPlainTextEdit;
class QTextDocument;

namespace velk {

// Has the paragraphs of `text` from position `from` to `to` keep their shaped glyphs after their next
// layout: Qt otherwise drops them, and a paint shapes every line it draws again (colour emoji have
// their pictures decoded again for their advances each time).
void keepShapedGlyphs(const QTextDocument& text, int from, int to);

// Has the field's paragraphs keep their shaped glyphs from being laid out until they change. Qt drops
// them after each use, so a long pasted paragraph was shaped again to place the caret and again to
// draw it, all in the turn of the paste. Keeping them costs a few dozen bytes a character while the
// text is there: for fields whose room is bounded. Call before the field is given its text.
void keepShapedParagraphs(QPlainTextEdit* field);

} // namespace velk
