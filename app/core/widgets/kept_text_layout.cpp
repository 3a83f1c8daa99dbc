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
        const int end = from + added;
        for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() <= end;
             block = block.next())
            block.layout()->setCacheEnabled(true);
        QPlainTextDocumentLayout::documentChanged(from, removed, added);
    }
};

} // namespace

void keepShapedParagraphs(QPlainTextEdit* field)
{
    const QTextDocument* old = field->document();
    auto* document = new QTextDocument(field);
    document->setDefaultFont(old->defaultFont());
    document->setDefaultTextOption(old->defaultTextOption());
    document->setDocumentMargin(old->documentMargin());
    document->setDocumentLayout(new KeptPlainTextLayout(document));
    field->setDocument(document);
}

} // namespace velk
