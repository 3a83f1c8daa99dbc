#pragma once

#include "core/design/app_typography.h"

#include <QColor>
#include <QString>
#include <QTextCursor>

namespace velk {

// Looks of a model text written into a document.
struct WisdomMarkdownStyle {
    TextStyle body;
    TextStyle supporting;
    QColor codeBackground;
    QColor ruleColor;
};

// Writes a model's Markdown at the cursor, block by block, through the document's own text
// insertion: every piece of the model's text stays text (nothing it writes becomes markup), links
// read as the words around them and lead nowhere, and images show their description, never a
// picture. The cursor ends after the last inserted block. The first block goes into the cursor's
// current block when that is empty.
void insertWisdomMarkdown(QTextCursor& cursor, const QString& markdown, const WisdomMarkdownStyle& style);

} // namespace velk
