// libFuzzer target for the Markdown writer of model texts into a document (the wisdom tools'
// interpretations). Any text, nested however deep, is written without failing. (The assistant's view walks the same tree without recursion; the tree
// itself has its own target, ai_markdown_tree.)
#include "features/wisdom/presentation/wisdom_markdown_text.h"
#include "fuzz/fuzz_support.h"

#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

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
    velk::WisdomMarkdownStyle style;
    style.body.size = 14;
    style.supporting.size = 12;
    velk::fuzz::forEachText(data, size, [&](const QString& text) {
        QTextDocument document;
        QTextCursor cursor(&document);
        velk::insertWisdomMarkdown(cursor, text, style);
    });
    return 0;
}
