// libFuzzer target for the Markdown writer of model texts into a document (the wisdom tools'
// interpretations). Any text, nested however deep, is written without failing or stalling. (The
// assistant's view walks the same tree without recursion; the tree has its own target,
// ai_markdown_tree.)
#include "features/wisdom/presentation/wisdom_markdown_text.h"

#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Documents measure text with fonts, which need a GUI application; no screen is used.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const velk::WisdomMarkdownStyle style = [] {
        velk::WisdomMarkdownStyle made;
        made.body.size = 14;
        made.supporting.size = 12;
        return made;
    }();
    // Documents are slow to fill: the first kilobyte, as UTF-8, is enough to nest deeply.
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(std::min<size_t>(size, 1024)));
    // One document, emptied each time: making a document and its fonts costs more than the text.
    static QTextDocument document;
    document.setUndoRedoEnabled(false);
    document.clear();
    QTextCursor cursor(&document);
    velk::insertWisdomMarkdown(cursor, text, style);
    return 0;
}
