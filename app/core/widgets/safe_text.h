#pragma once

#include <QString>

namespace velk {

// Texts from outside (web pages, model replies, device and file names) must never be read as markup
// or mnemonics. These helpers make them safe for the places Qt would otherwise interpret them.

// For tool tips, which guess rich text: the text shown exactly as written.
QString plainToolTip(const QString& text);
// For menu, button and action texts, where "&" marks a shortcut: "Search & reference" stays whole.
QString escapeMnemonic(const QString& text);

} // namespace velk

class QPainter;
class QRect;

namespace velk {

// Draws one line of plain text: placed by the widget's direction and the logical alignment
// (leading, centre, trailing), but ordered by the text's own direction, so an English name keeps
// its punctuation in a right-to-left interface and an Arabic one in a left-to-right interface.
void drawPlainLine(QPainter& painter, const QRect& rect, Qt::Alignment alignment, const QString& text,
                   Qt::LayoutDirection widgetDirection);
// The same with the text's order given, for a line cut from a longer paragraph whose first letters
// may not show that paragraph's direction.
void drawPlainLine(QPainter& painter, const QRect& rect, Qt::Alignment alignment, const QString& text,
                   Qt::LayoutDirection widgetDirection, Qt::LayoutDirection textDirection);
// The direction of the text's first strong letter; text with none (digits, punctuation) takes the fallback.
Qt::LayoutDirection plainTextDirection(const QString& text, Qt::LayoutDirection fallback);
// The direction a paragraph reads in a window of the given direction: in a right-to-left window any
// right-to-left letter makes it right to left, even when it opens with a Latin name; otherwise its
// first strong letter decides, and the window when it has none.
Qt::LayoutDirection paragraphDirection(const QString& text, Qt::LayoutDirection window);
// A number and the word it counts ("5 Minutes"), the number leading in the word's own reading order
// whatever the window's direction: an English word left untranslated in an Arabic window would
// otherwise read "Minutes 5". A mark of the word's direction leads when it differs from the window's.
QString numberBeforeWord(const QString& number, const QString& word, Qt::LayoutDirection window);

} // namespace velk

class QLabel;

namespace velk {

// Lays a label out in its text's own direction rather than the window's, so a text that falls back
// to English in an Arabic window starts at the left with its punctuation in place. Call it again
// after each setText.
void followTextDirection(QLabel* label);
// The same, yet the label keeps to the window's start edge like the lines around it: an English
// fallback in an Arabic window reads left to right from the right edge. The label's vertical
// alignment stays. Call it again after each setText.
void placeAtWindowStart(QLabel* label);
// The same for a label whose text changes: it keeps to the window's start edge for any text, and
// follows a change of the window's direction by itself, until it is given another alignment.
void keepAtWindowStart(QLabel* label);
// Keeps every label and single-line field of the application that is aligned to its start, as they
// are unless told otherwise, at the window's start edge (keepAtWindowStart) as it is first shown: a
// field's placeholder, too, aligns by its text's direction. Those aligned otherwise (centred, to
// their end, to an absolute edge) are left as they are. Lives as long as `owner`.
void keepLabelsAtWindowStart(QObject* owner);

} // namespace velk

class QPlainTextEdit;

namespace velk {

// Lays a multi-line field out in its text's own direction, and while it is empty in its
// placeholder's, so a question that falls back to English in an Arabic window reads, and is typed,
// from the left with its question mark at the end. Follows every edit and every change of the
// window's direction; call it again after changing the placeholder.
void followTextDirection(QPlainTextEdit* edit);

} // namespace velk
