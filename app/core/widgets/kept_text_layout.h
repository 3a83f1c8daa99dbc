#pragma once

class QPlainTextEdit;

namespace velk {

// Has the field's paragraphs keep their shaped glyphs from being laid out until they change. Qt drops
// them after each use, so a long pasted paragraph was shaped again to place the caret and again to
// draw it, all in the turn of the paste. Keeping them costs a few dozen bytes a character while the
// text is there: for fields whose room is bounded. Call before the field is given its text.
void keepShapedParagraphs(QPlainTextEdit* field);

} // namespace velk
