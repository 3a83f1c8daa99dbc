// A reply with a heading, a table, wide code, a quote and a task list in light and dark, and in
// Arabic (right to left) with a model's identity under it.
#include "shots/shots_directory.h"
#include "support/test_support.h"

#include "core/design/theme_context.h"
#include "features/ai/presentation/assistant_markdown.h"
#include "features/ai/presentation/model_identity.h"

#include <QApplication>
#include <QDir>
#include <QTest>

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
