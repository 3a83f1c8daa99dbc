// A reply with a heading, a table, wide code, a quote and a task list in light and dark, and in
// Arabic (right to left) with a model's identity under it.
#include "shots/shots_directory.h"
#include "support/test_support.h"

#include "core/design/theme_context.h"
#include "core/widgets/keyboard_navigation.h"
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

// Renders assistant replies with the real markdown widget and saves them as pictures, checking
// that each one is written. One test shows a reply that mixes block kinds, one switches the theme
// under a long reply that is already on screen, and one gives a reply the keyboard focus. Long or
// focused replies are first waited on until the view reports itself complete, since scroll
// positions and the ring depend on the finished layout. Theme and direction are shared by the
// application and are set back to light and left to right as the tests finish.
TEST(AssistantMarkdownShots, CodeTablesQuotesAndHeadings)
{
    const QDir dir(shotsDirectory(QStringLiteral("assistant_markdown")));
    // The code line holds 200 letters without a space, far wider than the 404 pixels the view
    // gets, so the picture shows how a code block treats a line that cannot fit.
    const QString source = "# Result\n\n| name | value |\n|---|--:|\n| alpha | 1 |\n| beta | 22 |\n\n```\n" +
                           QString("let line = ") + QString(200, u'x') +
                           "\n  indented\n```\n\n> quoted *text*\n\n- one\n- [x] two";
    for (const Brightness b : {Brightness::light, Brightness::dark}) {
        ThemeContext::instance().apply(b);
        QWidget root;
        root.resize(420, 900);
        // The view is a child of the root on the stack and goes with it at the end of the pass, so
        // each theme gets a view built after it was applied.
        auto* view = new AssistantMarkdown(
            source, [](const QString&, const auto&, const auto&) {}, {}, {}, &root);
        // There is no layout here, so the height is asked from the view for the exact width it
        // gets. With 8 on either side, 404 fills the 420 of the root.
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
        // Two Arabic lines and an English one come before the shared source, so one picture holds
        // paragraphs of both directions under a right to left layout.
        auto* view = new AssistantMarkdown(
            QString::fromUtf8("# نتيجة\n\nسطر أول\nسطر ثان\n\nEnglish line\n\n") + source, {}, {}, {}, &root);
        view->setGeometry(8, 8, 404, view->heightForWidth(404));
        // The images are read from the source tree, so the directory is set before the identity is
        // created.
        ModelIdentity::setDirectory(QStringLiteral(VELK_SOURCE_DIR "/assets/directory"));
        auto* identity = new ModelIdentity("deepseek-chat", "DeepSeek", "Fireworks", "deepseek-v3", &root);
        // Placed by hand near the foot of the root: 840 plus 56 ends at 896, inside its 900.
        identity->setGeometry(8, 840, 404, 56);
        root.show();
        // The image may arrive after the widget is shown, so the grab waits for it rather than
        // catching the identity without its picture.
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
        // The number replaces both marks in the text, giving each paragraph its own link. The
        // emoji pairs grow with the remainder by 7: none for paragraph 0, six pairs for paragraph
        // 6, none again for paragraph 7, which varies the paragraph lengths.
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
    // The content follows the width of the area, so the reply wraps to it and only the height
    // scrolls. The area takes ownership of the content with setWidget.
    area.setWidgetResizable(true);
    area.setWidget(content);
    area.resize(420, 600);
    area.show();
    // The scroll range depends on the full height of the reply, so a third of the maximum is a
    // steady position only once the view is complete.
    EXPECT_TRUE(waitUntil([&] { return view->complete(); }));
    // A third of the way down leaves text both above and below the visible part when the theme
    // changes.
    area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum() / 3);
    for (int turn = 0; turn < 40; ++turn)
        QApplication::processEvents();
    ThemeContext::instance().apply(Brightness::dark);
    // The page's ground, as the pages in the window paint theirs.
    content->setPalette(ThemeContext::instance().theme().palette());
    // Turns of the event loop let work queued by the theme change run before the picture; there is
    // no single condition to wait for here.
    for (int turn = 0; turn < 40; ++turn)
        QApplication::processEvents();
    EXPECT_TRUE(area.grab().save(dir.filePath(QStringLiteral("long-reply-light-to-dark.png"))));
    // Moves down by the height given to the area, so the second picture shows text that was below
    // the screen when the theme changed.
    area.verticalScrollBar()->setValue(area.verticalScrollBar()->value() + 600);
    for (int turn = 0; turn < 40; ++turn)
        QApplication::processEvents();
    EXPECT_TRUE(area.grab().save(dir.filePath(QStringLiteral("long-reply-dark-scrolled.png"))));
    ThemeContext::instance().apply(Brightness::light);
}

// A reply holding the keyboard itself (no link marked): its ring around the text, clear of the
// letters, in light, dark and Arabic.
TEST(AssistantMarkdownShots, TheKeyboardRing)
{
    KeyboardNavigation::install();
    const QDir dir(shotsDirectory(QStringLiteral("assistant_markdown")));
    // Each case carries its file name, theme, direction and text together. The two left to right
    // cases share one text, so their pictures differ by theme alone.
    const struct {
        const char* name;
        Brightness brightness;
        Qt::LayoutDirection direction;
        QString source;
    } cases[] = {
        {"markdown-ring-light.png", Brightness::light, Qt::LeftToRight,
         QStringLiteral("# Result\n\nA first line of the reply, long enough to wrap.\n\n- one\n- two")},
        {"markdown-ring-dark.png", Brightness::dark, Qt::LeftToRight,
         QStringLiteral("# Result\n\nA first line of the reply, long enough to wrap.\n\n- one\n- two")},
        {"markdown-ring-rtl.png", Brightness::light, Qt::RightToLeft,
         QStringLiteral("# \u0646\u062a\u064a\u062c\u0629\n\n\u0633\u0637\u0631 \u0623\u0648\u0644 "
                        "\u0645\u0646 \u0627\u0644\u0631\u062f\u060c \u0637\u0648\u064a\u0644 "
                        "\u0628\u0645\u0627 \u064a\u0643\u0641\u064a.\n\n- \u0648\u0627\u062d\u062f\n- "
                        "\u0627\u062b\u0646\u0627\u0646")},
    };
    for (const auto& c : cases) {
        ThemeContext::instance().apply(c.brightness);
        QApplication::setLayoutDirection(c.direction);
        // In a page's margin, as the conversation's rows are.
        QWidget root;
        root.resize(400, 260);
        auto* column = new QVBoxLayout(&root);
        // The margin leaves 16 pixels on each side of the view, room in which a ring drawn around
        // the text can be seen.
        column->setContentsMargins(16, 16, 16, 16);
        auto* view = new AssistantMarkdown(c.source, [](const QString&, const auto&, const auto&) {});
        column->addWidget(view);
        column->addStretch(1);
        root.show();
        EXPECT_TRUE(waitUntil([&] { return view->complete(); }));
        // The window is made active first, because a widget in an inactive window does not get the
        // keyboard focus.
        QApplication::setActiveWindow(&root);
        // The reason given is a keyboard one, not a mouse click, since the ring belongs to focus
        // that came from the keyboard.
        view->setFocus(Qt::ShortcutFocusReason);
        for (int turn = 0; turn < 20; ++turn)
            QApplication::processEvents();
        EXPECT_TRUE(root.grab().save(dir.filePath(QLatin1String(c.name))));
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
    ThemeContext::instance().apply(Brightness::light);
}
