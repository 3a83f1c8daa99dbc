/*
 * Replaces a plain text field's document with one whose layout turns on glyph caching for the
 * paragraphs each edit touches, just before they are laid out.
 */
#include "core/widgets/kept_text_layout.h"

#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace velk {

namespace {

class KeptPlainTextLayout : public QPlainTextDocumentLayout {
public:
    using QPlainTextDocumentLayout::QPlainTextDocumentLayout;

protected:
    void documentChanged(int from, int removed, int added) override
    {
        // Marked before the base class lays the changed paragraphs out, so that layout is kept.
        keepShapedGlyphs(*document(), from, from + added);
        QPlainTextDocumentLayout::documentChanged(from, removed, added);
    }
};

} // namespace

void keepShapedGlyphs(const QTextDocument& text, int from, int to)
{
    // The end is inclusive: after inserting "abcd" and a newline at 0, `to` is 5, so the paragraph
    // starting at 5 is marked too.
    for (QTextBlock block = text.findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        if (QTextLayout* layout = block.layout())
            layout->setCacheEnabled(true);
    }
}

void keepShapedParagraphs(QPlainTextEdit* field)
{
    const QTextDocument* old = field->document();
    auto* document = new QTextDocument(field);
    // Only these settings carry over; the old document's text does not.
    document->setDefaultFont(old->defaultFont());
    document->setDefaultTextOption(old->defaultTextOption());
    document->setDocumentMargin(old->documentMargin());
    // Set before setDocument(), since QPlainTextEdit accepts only a document whose layout is a
    // QPlainTextDocumentLayout.
    document->setDocumentLayout(new KeptPlainTextLayout(document));
    field->setDocument(document);
}

} // namespace velk
