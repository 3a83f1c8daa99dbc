#include "features/wisdom/presentation/wisdom_markdown_text.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

using namespace velk;

namespace {

QString written(const QString& markdown)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    WisdomMarkdownStyle style;
    style.body.size = 14;
    style.supporting.size = 12;
    insertWisdomMarkdown(cursor, markdown, style);
    return document.toPlainText();
}

} // namespace

// A model's reply decides how deep it nests; past a few dozen levels the rest is written as plain
// text instead of recursing further (30,000 quote levels used to exhaust the stack).
TEST(WisdomMarkdown, DeepNestingIsWrittenAsText)
{
    EXPECT_EQ(written(QString(30000, u'>') + QStringLiteral(" deep *words*")).trimmed(),
              QStringLiteral("deep words"));

    QString lists;
    for (int i = 0; i < 15000; ++i)
        lists += QStringLiteral("- ");
    lists += QStringLiteral("item");
    EXPECT_TRUE(written(lists).endsWith(QStringLiteral("item")));

    const QString emphasis = QString(5000, u'*') + QStringLiteral("x") + QString(5000, u'*');
    EXPECT_FALSE(written(emphasis).isEmpty());
}

// A link's words are isolated: a right-to-left override inside them ends with them, and the words
// after the link keep their order.
TEST(WisdomMarkdown, ALinksWordsCannotReorderTheTextAfterIt)
{
    EXPECT_EQ(written(QStringLiteral("see [\u202Etxt.exe](https://evil.example/a.exe) after")),
              QStringLiteral("see \u2068\u202Etxt.exe\u2069 after"));
    QTextDocument document;
    QTextCursor cursor(&document);
    WisdomMarkdownStyle style;
    style.body.size = 14;
    style.supporting.size = 12;
    insertWisdomMarkdown(cursor, QStringLiteral("[\u202Eexe.a](https://evil.example/) like after"), style);
    document.setTextWidth(2000);
    document.size();
    const QTextBlock block = document.begin();
    const QTextLine line = block.layout()->lineAt(0);
    const int after = int(block.text().indexOf(QStringLiteral("like after")));
    ASSERT_GT(after, 0);
    for (int at = after; at + 1 < block.text().size(); ++at)
        EXPECT_LT(line.cursorToX(at), line.cursorToX(at + 1)) << at;
}
