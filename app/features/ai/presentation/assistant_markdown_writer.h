#pragma once

#include "features/ai/presentation/assistant_markdown.h"

#include <memory>

class QTextDocument;

namespace velk {

// Writes the tree into the document one block at a time, with a stack of its own (a reply decides
// how deep it nests), so that writing can stop after any block and go on at the next event. A block
// longer than a piece holds (a paragraph, a code block, a table's rows, columns or cells) is written
// a part at a time, each part in the piece it fits, so no piece costs more to lay out than a bound.
class AssistantMarkdown::Writer {
public:
    Writer(AssistantMarkdown& view, std::shared_ptr<const MarkdownTree> tree);
    ~Writer();

    bool done() const;
    // Whether the next step starts a block of its own (or goes on with a long block, which is
    // written in parts anyway), so the text may go on in another piece.
    bool atBlockStart() const;
    // Goes on writing into `text`, a new piece.
    void continueIn(QTextDocument* text);
    // Writes the next block (or part of one).
    void step();

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace velk
