#pragma once

#include <cstddef>

// What the parts of an answer look like, shared by the view and its writer: measures, the colours a
// format names (kept in the format, so a theme change restyles a piece without writing it again).

#include "core/design/app_typography.h"

#include <QColor>
#include <QStringList>
#include <QTextCharFormat>
#include <QTextFormat>

class QTextDocument;

namespace velk {

struct AppTheme;

namespace assistant_markdown_style {
inline constexpr qreal blockGap = 12;
inline constexpr qreal itemGap = 4;
inline constexpr qreal codePadding = 12;
inline constexpr qreal quoteIndent = 16;
inline constexpr qreal listIndent = 20;
inline constexpr qreal cellPadding = 6;
inline constexpr int imageSign = 18;
// Indents stop growing after a few levels, and emphasis nested deeper than this is written as
// plain text: a reply nesting thousands of levels renders as fast as one nesting a few.
inline constexpr int maxIndentLevels = 4;
inline constexpr int maxInlineDepth = 12;
// A table is laid out as a whole: a long one goes in parts of at most this many rows, cells and
// about this many characters, a wide one in groups of this many columns (the first one repeated in each
// later group), and a cell's text in parts of at most this many characters.
inline constexpr int tableRows = 50;
inline constexpr int tableCells = 200;
inline constexpr qsizetype tablePart = 4000;
inline constexpr int tableColumns = 8;
inline constexpr qsizetype tableCellPart = 1000;
// How far back from a part's bound a space is looked for to end it at.
inline constexpr qsizetype partSpaceSlack = 80;
// The least of a long block one step writes (characters, line ends).
inline constexpr qsizetype partCharacters = 1000;
inline constexpr int partLines = 8;
// A paragraph's inline content is turned into runs as it is written: this many runs at a time, and
// at most this many inline nodes visited in one step (a paragraph of empty links still ends a step).
inline constexpr std::size_t inlineRunsAtATime = 64;
inline constexpr int inlineNodesPerStep = 4096;
// The most runs one step writes (each link, emphasis or image is one or two): a step of a paragraph
// of links stays within a slice.
inline constexpr int runsPerStep = 128;
// A longer answer is parsed off the UI thread.
inline constexpr qsizetype parseOnThread = 32768;
// The time one slice of writing may take before the window gets its turn.
inline constexpr qint64 sliceMs = 8;
inline constexpr qreal disabledAlpha = 0.38;
} // namespace assistant_markdown_style

inline constexpr const char* kAssistantMarkdownImageSign = "velk-markdown:image";
inline constexpr const char* kAssistantMarkdownImageSignDisabled = "velk-markdown:image-disabled";

// Which of the theme's colours a format's text (ink) or fill takes, kept in the format, so that a
// theme change can give a piece the new theme's colours without writing it again.
inline constexpr int kInkProperty = QTextFormat::UserProperty + 0x0a01;
inline constexpr int kFillProperty = QTextFormat::UserProperty + 0x0a02;
enum AssistantMarkdownColour {
    colourBody = 1,
    colourSupporting,
    colourLink,
    colourHeading1,
    colourHeading2,
    colourHeading3,
    colourPrimary,
    colourDisabled,
    colourCode,
    colourRule,
};

QStringList assistantMarkdownMonospace();
QColor assistantMarkdownColour(const AppTheme& theme, int colour);
QTextCharFormat assistantMarkdownChars(const TextStyle& style, int ink);
// Gives a written piece the colours of `theme`: text and fills by the colour each format names,
// code boxes, table rules and dividers.
void assistantMarkdownRestyle(QTextDocument& text, const AppTheme& theme);

} // namespace velk
