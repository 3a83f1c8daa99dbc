// A reply with a heading, a table, wide code, a quote and a task list in light and dark, and in
// Arabic (right to left) with a model's identity under it.
#include "shots/shots_directory.h"
#include "support/test_support.h"

#include "core/design/theme_context.h"
#include "features/ai/presentation/assistant_markdown.h"
#include "features/ai/presentation/model_identity.h"

#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace velk;
using namespace velk::test;

TEST(AssistantMarkdownShots, CodeTablesQuotesAndHeadings)
{
    const QDir dir(shotsDirectory(QStringLiteral("assistant_markdown")));
    const QString source = "# Result\n\n| name | value |\n|---|--:|\n| alpha | 1 |\n| beta | 22 |\n\n```\n" +
                           QString("let line = ") + QString(200, u'x') +
                           "\n  indented\n```\n\n> quoted *text*\n\n- one\n- [x] two";
    for (const Brightness b : {Brightness::light, Brightness::dark}) {
        ThemeContext::instance().apply(b);
        QWidget root;
        root.resize(420, 900);
        auto* view = new AssistantMarkdown(
            source, [](const QString&, const auto&, const auto&) {}, {}, {}, &root);
        view->setGeometry(8, 8, 404, view->heightForWidth(404));
        root.show();
        QApplication::processEvents();
        EXPECT_TRUE(
            root.grab().save(dir.filePath(b == Brightness::dark ? QStringLiteral("markdown-dark.png")
                                                                : QStringLiteral("markdown-light.png"))));
    }
    ThemeContext::instance().apply(Brightness::light);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    {
        QWidget root;
        root.resize(420, 900);
        auto* view = new AssistantMarkdown(
            QString::fromUtf8("# نتيجة\n\nسطر أول\nسطر ثان\n\nEnglish line\n\n") + source, {}, {}, {}, &root);
        view->setGeometry(8, 8, 404, view->heightForWidth(404));
        ModelIdentity::setDirectory(QStringLiteral(VELK_SOURCE_DIR "/assets/directory"));
        auto* identity = new ModelIdentity("deepseek-chat", "DeepSeek", "Fireworks", "deepseek-v3", &root);
        identity->setGeometry(8, 840, 404, 56);
        root.show();
        EXPECT_TRUE(waitUntil([&] { return identity->showsImage(); }));
        EXPECT_TRUE(root.grab().save(dir.filePath(QStringLiteral("markdown-rtl.png"))));
        ModelIdentity::setDirectory(QString());
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

// A long reply shown in light when the theme turns dark, once the change has gone through: the
// screen it was on, and a screen below it.
TEST(AssistantMarkdownShots, ALongReplyTakesADarkThemeOnScreenAndAsItScrolls)
{
    const QDir dir(shotsDirectory(QStringLiteral("assistant_markdown")));
    ThemeContext::instance().apply(Brightness::light);
    QString source;
    for (int i = 0; i < 400; ++i) {
        source +=
            QStringLiteral(
                "Paragraph %1 of a long reply, with **bold** words and a [link](https://h.example/%1). ")
                .arg(i) +
            QString::fromUtf8("\U0001F600\U0001F680").repeated(i % 7) + QStringLiteral("\n\n");
    }
    QScrollArea area;
    auto* content = new QWidget;
    content->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(content);
    auto* view = new AssistantMarkdown(source, [](const QString&, const auto&, const auto&) {});
    column->addWidget(view);
    column->addStretch(1);
    area.setWidgetResizable(true);
    area.setWidget(content);
    area.resize(420, 600);
    area.show();
    EXPECT_TRUE(waitUntil([&] { return view->complete(); }));
    area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum() / 3);
    for (int turn = 0; turn < 40; ++turn)
        QApplication::processEvents();
    ThemeContext::instance().apply(Brightness::dark);
    // The page's ground, as the pages in the window paint theirs.
    content->setPalette(ThemeContext::instance().theme().palette());
    for (int turn = 0; turn < 40; ++turn)
        QApplication::processEvents();
    EXPECT_TRUE(area.grab().save(dir.filePath(QStringLiteral("long-reply-light-to-dark.png"))));
    area.verticalScrollBar()->setValue(area.verticalScrollBar()->value() + 600);
    for (int turn = 0; turn < 40; ++turn)
        QApplication::processEvents();
    EXPECT_TRUE(area.grab().save(dir.filePath(QStringLiteral("long-reply-dark-scrolled.png"))));
    ThemeContext::instance().apply(Brightness::light);
}
