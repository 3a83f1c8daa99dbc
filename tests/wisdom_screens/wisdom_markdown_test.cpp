#include "features/wisdom/presentation/wisdom_markdown_text.h"

#include <QTextCursor>
#include <QTextDocument>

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
