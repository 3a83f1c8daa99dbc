#include "core/design/app_typography.h"
#include "core/design/theme_context.h"
#include "core/localization/locale_tag.h"
#include "core/localization/localization.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/long_text_placement.h"
#include "core/widgets/long_text_snapshot.h"
#include "features/ai/presentation/assistant_markdown.h"
#include "features/ai/presentation/model_identity.h"
#include "features/ai/presentation/model_labels.h"
#include "platform/html/parse_pool.h"

#include "support/run_task.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <QThreadPool>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <utility>

#include <gtest/gtest.h>

using namespace velk;

namespace {

// Every block of every piece of the text, in order.
QList<QTextBlock> markdownBlocks(const LongTextView& view)
{
    QList<QTextBlock> blocks;
    for (int piece = 0; piece < view.pieceCount(); ++piece) {
        for (QTextBlock block = view.piece(piece)->begin(); block.isValid(); block = block.next())
            blocks.append(block);
    }
    return blocks;
}

// Every anchor written into the text, in order.
QStringList markdownAnchors(const AssistantMarkdown& view)
{
    QStringList anchors;
    for (const QTextBlock& block : markdownBlocks(view)) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextCharFormat format = fragment.fragment().charFormat();
            if (format.isAnchor() && !anchors.contains(format.anchorHref()))
                anchors.append(format.anchorHref());
        }
    }
    return anchors;
}

bool markdownWritten(const AssistantMarkdown& view)
{
    return test::waitUntil([&] { return view.complete(); });
}

} // namespace

TEST(AssistantMarkdownView, KeepsLineBreaksAndEscapesEverything)
{
    AssistantMarkdown view("one\ntwo <img src=\"https://h.example/x.png\"> &lt;b&gt;");
    ASSERT_TRUE(markdownWritten(view));
    // A soft break stays a line break inside the one paragraph; markup stays text.
    EXPECT_EQ(markdownBlocks(view).size(), 1);
    EXPECT_EQ(view.toPlainText(), QStringLiteral("one\ntwo <img src=\"https://h.example/x.png\"> <b>"));
    view.resize(200, 10);
    EXPECT_GT(view.heightForWidth(200), 0);
}

TEST(AssistantMarkdownView, LinksActOnlyThroughTheHandler)
{
    AssistantMarkdown inert("see [docs](https://h.example/d \"Docs\") now");
    EXPECT_TRUE(markdownAnchors(inert).isEmpty());
    EXPECT_TRUE(inert.links().isEmpty());
    EXPECT_EQ(inert.textInteractionFlags(), Qt::NoTextInteraction);
    EXPECT_EQ(inert.toPlainText(), QStringLiteral("see \u2068docs\u2069 now"));

    QList<QStringList> taps;
    AssistantMarkdown live(
        "see [docs](https://h.example/d \"Docs\") and https://h.example/auto",
        [&](const QString& text, const std::optional<QString>& href, const std::optional<QString>& title) {
            taps.append({text, href.value_or("-"), title.value_or("-")});
        });
    EXPECT_EQ(markdownAnchors(live),
              (QStringList{AssistantMarkdown::linkAnchor(0), AssistantMarkdown::linkAnchor(1)}));
    live.activateAnchor(AssistantMarkdown::linkAnchor(1));
    live.activateAnchor(QStringLiteral("https://elsewhere.example/"));
    live.activateAnchor(AssistantMarkdown::linkAnchor(7));
    ASSERT_EQ(taps.size(), 1);
    EXPECT_EQ(taps[0], (QStringList{"https://h.example/auto", "https://h.example/auto", "-"}));

    // A click on the words of a link taps it; a click beside it does nothing.
    live.resize(400, live.heightForWidth(400));
    live.show();
    QApplication::processEvents();
    LongTextPiece* shown = live.pieceView(0);
    ASSERT_NE(shown, nullptr);
    QTextCursor onLink(shown->document());
    onLink.setPosition(int(QStringLiteral("see \u2068do").size()));
    QTest::mouseClick(shown->viewport(), Qt::LeftButton, {}, shown->cursorRect(onLink).center());
    QTextCursor beside(shown->document());
    beside.setPosition(1);
    QTest::mouseClick(shown->viewport(), Qt::LeftButton, {}, shown->cursorRect(beside).center());
    ASSERT_EQ(taps.size(), 2);
    EXPECT_EQ(taps[1], (QStringList{"docs", "https://h.example/d", "Docs"}));
}

// A link's words are isolated: a right-to-left override inside them ends with them, and the text
// after the link reads on left to right, with or without a link handler.
TEST(AssistantMarkdownView, ALinksWordsCannotReorderTheTextAfterIt)
{
    const QString source = QStringLiteral("see [\u202Etxt.exe looks](https://evil.example/a.exe) like after");
    for (const bool handled : {false, true}) {
        SCOPED_TRACE(handled);
        AssistantMarkdown view(
            source, handled ? AssistantMarkdown::TapLink([](const QString&, const auto&, const auto&) {})
                            : AssistantMarkdown::TapLink());
        ASSERT_TRUE(markdownWritten(view));
        QTextDocument* text = view.piece(0);
        text->setTextWidth(2000);
        text->documentLayout()->documentSize();
        const QTextBlock block = text->begin();
        const QString words = block.text();
        QTextLayout* layout = block.layout();
        ASSERT_EQ(layout->lineCount(), 1);
        const QTextLine line = layout->lineAt(0);
        const int after = int(words.indexOf(QStringLiteral("like after")));
        ASSERT_GT(after, 0);
        for (int at = after; at + 1 < words.size(); ++at)
            EXPECT_LT(line.cursorToX(at), line.cursorToX(at + 1)) << at;
        // The words before the link too.
        EXPECT_LT(line.cursorToX(0), line.cursorToX(1));
    }
}

// Only a link the view could open is drawn and acts as one; the others read as the words around
// them. Without a say of its owner, the view opens web addresses only.
TEST(AssistantMarkdownView, LinksThatOpenNothingArePlainText)
{
    const std::vector<std::pair<QString, std::optional<QString>>> cases{
        {"https://h.example/a?b=1", "https://h.example/a?b=1"},
        {"HTTP://H.example/x", "http://h.example/x"},
        {"javascript:alert(1)", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"data:text/html,x", std::nullopt},
        {"/relative/page", std::nullopt},
        {"page.html", std::nullopt},
        {"mailto:a@h.example", std::nullopt},
        {"https:///no-host", std::nullopt},
    };
    for (const auto& [href, destination] : cases) {
        SCOPED_TRACE(href.toStdString());
        EXPECT_EQ(AssistantMarkdown::webDestination(href), destination);
        int taps = 0;
        AssistantMarkdown view(QStringLiteral("a [link](<%1>) b").arg(href),
                               [&](const QString&, const auto&, const auto&) { ++taps; });
        ASSERT_TRUE(markdownWritten(view));
        ASSERT_EQ(view.links().size(), 1);
        EXPECT_EQ(view.links()[0].destination, destination);
        EXPECT_EQ(markdownAnchors(view).size(), destination ? 1 : 0);
        view.activateAnchor(AssistantMarkdown::linkAnchor(0));
        EXPECT_EQ(taps, destination ? 1 : 0);
    }
    // The owner says where links lead.
    AssistantMarkdown owned(
        "[x](https://h.example/) [y](https://other.example/)",
        [](const QString&, const auto&, const auto&) {}, {},
        [](const QString& href) -> std::optional<QString> {
            return href.contains(u"other") ? std::optional<QString>(QStringLiteral("elsewhere"))
                                           : std::nullopt;
        });
    ASSERT_TRUE(markdownWritten(owned));
    EXPECT_EQ(markdownAnchors(owned), QStringList{AssistantMarkdown::linkAnchor(1)});
}

// Where a link leads shows before it is followed: in a tip while the pointer rests on it and while
// the keyboard marks it (then also as the view's description); nothing over plain words.
TEST(AssistantMarkdownView, WhereALinkLeadsShowsOnHoverAndOnKeyboardFocus)
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* before = new QPushButton(QStringLiteral("Before"));
    column->addWidget(before);
    const QString far = QStringLiteral("https://h.example/") + QString(200, u'p') + QStringLiteral("?q=1");
    auto* view = new AssistantMarkdown(QStringLiteral("go [\u202Ehere](%1) or there").arg(far),
                                       [](const QString&, const auto&, const auto&) {});
    column->addWidget(view);
    window.resize(500, 300);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(markdownWritten(*view));
    QApplication::processEvents();
    LongTextPiece* shown = view->pieceView(0);
    ASSERT_NE(shown, nullptr);
    // Rests the pointer on the first point of the line that is over (or not over) a link.
    const auto hover = [&](bool onLink) {
        QTextCursor start(shown->document());
        const int y = shown->cursorRect(start).center().y();
        QPoint point(0, y);
        for (int x = 0; x < shown->viewport()->width(); ++x) {
            point.setX(x);
            if (shown->anchorAt(point).isEmpty() != onLink)
                break;
        }
        ASSERT_EQ(shown->anchorAt(point).isEmpty(), !onLink);
        QHelpEvent help(QEvent::ToolTip, point, shown->viewport()->mapToGlobal(point));
        QApplication::sendEvent(shown->viewport(), &help);
    };
    // The tip holds the whole address, in lines.
    const auto tipHoldsTheAddress = [&] {
        QTextDocument tip;
        tip.setHtml(QToolTip::text());
        return tip.toPlainText().remove(u'\n') == far;
    };
    hover(true);
    EXPECT_TRUE(tipHoldsTheAddress()) << QToolTip::text().toStdString();
    hover(false);
    // Over plain words the tip goes (fading out).
    EXPECT_TRUE(test::waitUntil([] { return !QToolTip::isVisible(); }));

    before->setFocus();
    QApplication::processEvents();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(view->hasFocus());
    EXPECT_EQ(view->focusedLinkText(), QStringLiteral("\u202Ehere"));
    EXPECT_EQ(view->accessibleDescription(), far);
    EXPECT_TRUE(tipHoldsTheAddress()) << QToolTip::text().toStdString();
    before->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(view->accessibleDescription().isEmpty());
    EXPECT_FALSE(QToolTip::isVisible());
}

// A copied table is rows of tab-separated cells, over every piece and part it was written in.
TEST(AssistantMarkdownView, ACopiedTableIsRowsOfTabSeparatedCells)
{
    QString source = QStringLiteral("Before.\n\n| name | value |\n|---|---|\n");
    QStringList rows{QStringLiteral("name\tvalue")};
    for (int row = 0; row < 300; ++row) {
        source += QStringLiteral("| r%1 | %2 |\n").arg(row).arg(row * 7);
        rows.append(QStringLiteral("r%1\t%2").arg(row).arg(row * 7));
    }
    source += QStringLiteral("\nAfter.");
    AssistantMarkdown view(source);
    ASSERT_TRUE(markdownWritten(view));
    ASSERT_GT(view.pieceCount(), 1);
    view.selectAll();
    const QString copied = view.selectedText();
    EXPECT_TRUE(copied.startsWith(QStringLiteral("Before.\n")));
    EXPECT_TRUE(copied.endsWith(QStringLiteral("\nAfter.")));
    QStringList lines = copied.split(u'\n', Qt::SkipEmptyParts);
    lines.removeFirst();
    lines.removeLast();
    EXPECT_EQ(lines, rows);
}

// The view isolates link texts for its own layout; a copy for other programs holds the reply's
// characters only, in a left-to-right reply and a right-to-left one alike.
TEST(AssistantMarkdownView, ACopiedReplyHoldsNoMarksOfTheView)
{
    const struct {
        const char* what;
        QString source;
        QString copied;
    } cases[] = {
        {"English",
         QStringLiteral("see [docs](https://h.example/d) and [more **here**](https://h.example/m) now"),
         QStringLiteral("see docs and more here now")},
        {"Arabic",
         QStringLiteral("انظر [الدليل](https://h.example/d) "
                        "الآن [docs](https://h.example/e)"),
         QStringLiteral("انظر الدليل الآن docs")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AssistantMarkdown view(
            c.source, [](const QString&, const std::optional<QString>&, const std::optional<QString>&) {});
        ASSERT_TRUE(markdownWritten(view));
        // The view's own text keeps its isolates; the clipboard gets none.
        EXPECT_TRUE(view.toPlainText().contains(QChar(0x2068)));
        view.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        QGuiApplication::clipboard()->clear();
        view.selectAll();
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.copied);
        QGuiApplication::clipboard()->clear();
        view.copy();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.copied);
    }
}

TEST(AssistantMarkdownView, ImagesAreTextOrTheBuildersAnchorsAndNothingLoads)
{
    AssistantMarkdown titled("![](https://h.example/a.png \"Sky\") ![](https://h.example/b.png)");
    EXPECT_EQ(titled.toPlainText(), QStringLiteral("Sky Image"));
    EXPECT_TRUE(titled.findChildren<QNetworkAccessManager*>().isEmpty());

    QStringList built;
    int opened = 0;
    AssistantMarkdown withBuilder(
        "before ![alt](https://h.example/c.png) after ![off](https://h.example/d.png)", {},
        [&](const QString& src, const std::optional<QString>&, const std::optional<QString>& alt) {
            built.append(src + "|" + alt.value_or("-"));
            AssistantMarkdown::ImageAnchor anchor{QStringLiteral("built ") + alt.value_or("-"), {}};
            if (alt == QStringLiteral("alt"))
                anchor.activate = [&] { ++opened; };
            return anchor;
        });
    EXPECT_EQ(built, (QStringList{"https://h.example/c.png|alt", "https://h.example/d.png|off"}));
    // The sign is our own picture; the one without an action is no anchor.
    EXPECT_TRUE(withBuilder.toPlainText().contains(QStringLiteral("built alt")));
    EXPECT_TRUE(withBuilder.toPlainText().contains(QStringLiteral("built off")));
    EXPECT_EQ(markdownAnchors(withBuilder), QStringList{AssistantMarkdown::imageAnchor(0)});
    withBuilder.activateAnchor(AssistantMarkdown::imageAnchor(1));
    withBuilder.activateAnchor(AssistantMarkdown::imageAnchor(0));
    EXPECT_EQ(opened, 1);
}

TEST(AssistantMarkdownView, CodeTablesQuotesAndHeadingsRenderInOneDocument)
{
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
        EXPECT_TRUE(view->findChildren<QLabel*>().isEmpty());
        QStringList lines;
        int tables = 0;
        int headings = 0;
        for (const QTextBlock& block : markdownBlocks(*view)) {
            lines.append(block.text());
            headings += block.blockFormat().headingLevel() > 0;
            if (auto* table = qobject_cast<QTextTable*>(QTextCursor(block).currentFrame());
                table && block.text() == "name") {
                ++tables;
                EXPECT_EQ(table->rows(), 3);
                EXPECT_EQ(table->columns(), 2);
            }
        }
        EXPECT_EQ(tables, 1);
        EXPECT_EQ(headings, 1);
        EXPECT_TRUE(lines.contains(QStringLiteral("  indented"))) << lines.join('|').toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("quoted text")));
        EXPECT_TRUE(lines.contains(QString::fromUtf8("\u2022 \u2611 two")));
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
        EXPECT_TRUE(test::waitUntil([&] { return identity->showsImage(); }));
        // Each paragraph runs in its own direction.
        const QTextBlock arabic = view->piece(0)->findBlockByNumber(1);
        const QTextBlock english = view->piece(0)->findBlockByNumber(2);
        EXPECT_EQ(arabic.textDirection(), Qt::RightToLeft);
        EXPECT_EQ(english.textDirection(), Qt::LeftToRight);
        ModelIdentity::setDirectory(QString());
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

// A reply decides how deep it nests: indents stop growing after a few levels, emphasis nested
// beyond a dozen is plain text, and none of it recurses (30,000 quote levels used to exhaust the
// stack).
TEST(AssistantMarkdownView, DeepNestingRendersFlattened)
{
    AssistantMarkdown quotes(QString(30000, u'>') + QStringLiteral(" deep *text*\n\nafter"));
    ASSERT_TRUE(markdownWritten(quotes));
    qreal widest = 0;
    for (const QTextBlock& block : markdownBlocks(quotes))
        widest = std::max(widest, block.blockFormat().leftMargin());
    EXPECT_LE(widest, 4 * 16);
    EXPECT_TRUE(quotes.toPlainText().contains(QStringLiteral("deep text")));
    EXPECT_TRUE(quotes.toPlainText().endsWith(QStringLiteral("after")));
    quotes.resize(300, 10);
    EXPECT_GT(quotes.heightForWidth(300), 0);

    QString list;
    for (int level = 0; level < 200; ++level)
        list += QString(level * 2, u' ') + QStringLiteral("- item %1\n").arg(level);
    AssistantMarkdown lists(list);
    ASSERT_TRUE(markdownWritten(lists));
    EXPECT_TRUE(lists.toPlainText().contains(QStringLiteral("item 199")));
    widest = 0;
    for (const QTextBlock& block : markdownBlocks(lists))
        widest = std::max(widest, block.blockFormat().leftMargin());
    EXPECT_LE(widest, 4 * 20);
}

// A long reply is parsed off the UI thread and written a slice at a time between events, and no
// block of the document is longer than the view folds them to.
TEST(AssistantMarkdownView, LongRepliesAreWrittenInSlicesAndFolded)
{
    QString paragraphs;
    for (int i = 0; i < 20000; ++i)
        paragraphs += QStringLiteral("p%1\n\n").arg(i);
    AssistantMarkdown many(paragraphs);
    EXPECT_FALSE(many.complete());
    int completions = 0;
    QObject::connect(&many, &AssistantMarkdown::completed, [&] { ++completions; });
    ASSERT_TRUE(markdownWritten(many));
    EXPECT_EQ(completions, 1);
    // Short paragraphs share blocks, a gap line between them, up to the fold.
    const QStringList shown = many.toPlainText().split(QRegularExpression(QStringLiteral("\n+")));
    ASSERT_EQ(shown.size(), 20000);
    EXPECT_EQ(shown.first(), QStringLiteral("p0"));
    EXPECT_EQ(shown.last(), QStringLiteral("p19999"));
    EXPECT_LT(markdownBlocks(many).size(), 400);

    const struct {
        const char* what;
        QString markdown;
    } cases[] = {
        {"a line without spaces", QString(100000, u'x')},
        {"a line of words", QStringLiteral("word ").repeated(30000)},
        {"a line in a code block", QStringLiteral("```\n") + QString(5000, u'y') + QStringLiteral("\n```")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AssistantMarkdown line(c.markdown);
        ASSERT_TRUE(markdownWritten(line));
        qsizetype written = 0;
        for (const QTextBlock& block : markdownBlocks(line)) {
            EXPECT_LE(block.length() - 1, kFoldedParagraph);
            written += block.text().size();
        }
        EXPECT_GE(written, c.markdown.trimmed().size() - 8);
    }
}

// A long reply costs what is on screen: of 20,000 paragraphs in a scrolling page only the pieces
// in and near the view are laid out, and a link far down works once the page gets there.
TEST(AssistantMarkdownView, ALongReplyLaysOutOnlyThePartOnScreen)
{
    QString source;
    for (int i = 0; i < 20000; ++i) {
        source += i % 1000 == 999 ? QStringLiteral("[link %1](https://h.example/%1)\n\n").arg(i)
                                  : QStringLiteral("p%1\n\n").arg(i);
    }
    QStringList taps;
    QScrollArea page;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* view = new AssistantMarkdown(
        source, [&](const QString&, const std::optional<QString>& href, const std::optional<QString>&) {
            taps.append(href.value_or(QStringLiteral("-")));
        });
    view->setSelectable(true);
    column->addWidget(view);
    column->addStretch(1);
    page.setWidgetResizable(true);
    page.setWidget(content);
    page.resize(500, 400);
    page.show();
    ASSERT_TRUE(markdownWritten(*view));
    QApplication::processEvents();
    EXPECT_EQ(view->links().size(), 20);
    EXPECT_GT(view->pieceCount(), 10);
    EXPECT_LE(view->pieceViews().size(), 3);
    EXPECT_EQ(view->toPlainText().split(QRegularExpression(QStringLiteral("\n+"))).size(), 20000);

    page.verticalScrollBar()->setValue(page.verticalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_LE(view->pieceViews().size(), 4);
    EXPECT_EQ(view->pieceView(0), nullptr);
    LongTextPiece* last = view->pieceView(view->pieceCount() - 1);
    ASSERT_NE(last, nullptr);
    const QTextCursor found = last->document()->find(QStringLiteral("link 19999"));
    ASSERT_FALSE(found.isNull());
    QTextCursor onLink(last->document());
    onLink.setPosition(found.selectionStart() + 2);
    QTest::mouseClick(last->viewport(), Qt::LeftButton, {}, last->cursorRect(onLink).center());
    EXPECT_EQ(taps, QStringList{QStringLiteral("https://h.example/19999")});
}

TEST(ModelIdentityView, PicksTheProviderImageOrTheGenericGlyph)
{
    const std::vector<std::pair<std::optional<QString>, std::optional<QString>>> table{
        {" DeepSeek ", "ai-provider-deepseek"},
        {"DeepSeek Pro", std::nullopt},
        {"Claude", "ai-provider-claude"},
        {"Google Gemini", "google"},
        {QString::fromUtf8("百度千帆"), "baidu"},
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [provider, icon] : table)
        EXPECT_EQ(ModelIdentity::iconNameFor(provider), icon) << provider.value_or("(none)").toStdString();

    ModelIdentity::setDirectory(QStringLiteral(VELK_SOURCE_DIR "/assets/directory"));
    ModelIdentity shown("deepseek-chat", " DeepSeek ");
    EXPECT_TRUE(test::waitUntil([&] { return shown.showsImage(); }));

    QTemporaryDir empty;
    ModelIdentity::setDirectory(empty.path());
    ModelIdentity missing("deepseek-chat", "DeepSeek");
    // The decode of the missing file has to end before its absence says anything.
    ASSERT_TRUE(missing.isDecoding());
    ASSERT_TRUE(test::waitUntil([&] { return !missing.isDecoding(); }));
    EXPECT_FALSE(missing.showsImage());
    const auto* icon = missing.findChild<QLabel*>("modelIdentity.icon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->size(), QSize(24, 24));
    ModelIdentity::setDirectory(QString());
}

TEST(ModelIdentityView, ShowsOnlyTheLinesThatSaySomething)
{
    ModelIdentity same("gpt-4o", "OpenAI", "OpenAI", "gpt-4o");
    EXPECT_TRUE(same.findChild<ElidedLabel*>("modelIdentity.upstream")->isHidden());
    EXPECT_TRUE(same.findChild<ElidedLabel*>("modelIdentity.requested")->isHidden());

    ModelIdentity routed("gpt-4o-2024", std::nullopt, "Azure", "gpt-4o");
    EXPECT_EQ(routed.findChild<ElidedLabel*>("modelIdentity.provider")->text(),
              "Service provider unavailable");
    EXPECT_EQ(routed.findChild<ElidedLabel*>("modelIdentity.upstream")->text(),
              QString::fromUtf8("Serving provider · Azure"));
    EXPECT_EQ(routed.findChild<ElidedLabel*>("modelIdentity.requested")->text(),
              QString::fromUtf8("Requested model · gpt-4o"));
}

TEST(ModelIdentityView, ALongLatinNameWrapsWholeAndStartsAtTheLeftInArabic)
{
    const QString name = QStringLiteral("qwen2.5-72b-instruct-with-a-rather-long-deployment-name");
    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    auto* identity = new ModelIdentity(name, "OpenRouter", std::nullopt, std::nullopt, &window);
    identity->setFixedWidth(200);
    window.resize(200, 300);
    identity->resize(200, identity->heightForWidth(200) > 0 ? identity->heightForWidth(200) : 200);
    window.show();
    QApplication::processEvents();
    auto* line = identity->findChild<ElidedLabel*>("modelIdentity.model");
    ASSERT_NE(line, nullptr);
    EXPECT_GT(line->visibleLines().size(), 1);
    EXPECT_EQ(line->visibleLines().join(QString()), name);
    EXPECT_FALSE(line->isElided());
    EXPECT_GE(line->height(), line->heightForWidth(line->width()));
    // Painted from the left edge, as a left-to-right paragraph.
    QImage image(line->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    line->render(&image);
    int first = image.width();
    for (int x = 0; x < image.width() && first == image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qAlpha(image.pixel(x, y)) > 0) {
                first = x;
                break;
            }
    EXPECT_LT(first, 4);
    // The icon goes first, at the left, beside the name.
    EXPECT_EQ(identity->layoutDirection(), Qt::LeftToRight);
    EXPECT_LT(identity->findChild<QLabel*>("modelIdentity.icon")->x(), line->x());
}

TEST(ModelLabels, EveryFailureAndKindHasItsText)
{
    const AppLocalizations english = englishLocalizations();
    EXPECT_EQ(ModelFailureLabel::label(ModelFailure::redirect, english),
              "The service redirected the request. Enter its final URL.");
    EXPECT_EQ(ModelKindLabel::label(ModelKind::internet, english), "Cloud model");
    QSet<QString> failures;
    EXPECT_EQ(ModelFailureLabel::label(ModelFailure::incomplete, english),
              "The connection ended before the reply was complete.");
    for (int i = 0; i <= int(ModelFailure::incomplete); ++i)
        failures.insert(ModelFailureLabel::label(ModelFailure(i), english));
    EXPECT_EQ(failures.size(), 13);
    QSet<QString> kinds;
    for (ModelKind kind : allModelKinds)
        kinds.insert(ModelKindLabel::label(kind, english));
    EXPECT_EQ(kinds.size(), 3);
}

// Every paragraph is as far from the next as any other: paragraphs sharing a block (an empty line
// between them), paragraphs in blocks of their own (a margin) and paragraphs in the next piece.
TEST(AssistantMarkdownView, ParagraphsAreOneGapApartWhereverTheyStand)
{
    QString markdown;
    for (int i = 0; i < 3000; ++i) {
        markdown += QStringLiteral("p%1\n\n").arg(i);
        // A longer paragraph now and then starts a block of its own.
        if (i % 700 == 0)
            markdown += QStringLiteral("word ").repeated(220) + QStringLiteral("\n\n");
    }
    AssistantMarkdown view(markdown);
    ASSERT_TRUE(markdownWritten(view));
    ASSERT_GT(view.pieceCount(), 3);
    // The text lines of the first pieces, top and bottom, each piece laid out below the one before.
    QList<std::pair<qreal, qreal>> lines;
    qreal pieceTop = 0;
    for (int piece = 0; piece < 4; ++piece) {
        QTextDocument* text = view.piece(piece);
        text->setTextWidth(600);
        for (QTextBlock block = text->begin(); block.isValid(); block = block.next()) {
            const QRectF box = text->documentLayout()->blockBoundingRect(block);
            const QTextLayout* layout = block.layout();
            for (int index = 0; index < layout->lineCount(); ++index) {
                const QTextLine line = layout->lineAt(index);
                const QString words =
                    block.text().mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator);
                if (!words.trimmed().isEmpty())
                    lines.append(
                        {pieceTop + box.top() + line.y(), pieceTop + box.top() + line.y() + line.height()});
            }
        }
        pieceTop += text->size().height();
    }
    ASSERT_GT(lines.size(), 400);
    int joined = 0;
    for (qsizetype index = 1; index < lines.size(); ++index) {
        const qreal gap = lines[index].first - lines[index - 1].second;
        // Lines of one long paragraph follow each other; paragraphs are 12 apart.
        if (gap < 1)
            continue;
        EXPECT_NEAR(gap, 12, 0.5) << "before line " << index;
        ++joined;
    }
    EXPECT_GT(joined, 400);
}

namespace {

// The text of the code boxes of a reply, in order: their lines, folds joined again.
QString markdownCode(const LongTextView& view)
{
    QString code;
    bool started = false;
    for (const QTextBlock& block : markdownBlocks(view)) {
        QTextFrame* frame = QTextCursor(block).currentFrame();
        if (!frame || frame == block.document()->rootFrame() || qobject_cast<QTextTable*>(frame))
            continue;
        if (started && !continuesParagraph(block))
            code += u'\n';
        code += block.text();
        started = true;
    }
    return code;
}

// Every piece holds a bounded text, whatever block it is made of.
void expectBoundedMarkdownPieces(const LongTextView& view)
{
    for (int piece = 0; piece < view.pieceCount(); ++piece) {
        EXPECT_LE(view.piece(piece)->characterCount(), LongTextView::kPieceCharacters + 3 * kFoldedParagraph);
        EXPECT_LE(view.piece(piece)->blockCount(), 2 * LongTextView::kPieceBlocks + 100);
        for (QTextBlock block = view.piece(piece)->begin(); block.isValid(); block = block.next())
            EXPECT_LE(block.length() - 1, kFoldedParagraph);
    }
}

} // namespace

// A paragraph of many links is turned into runs as it is written, a part at a time: while it is
// being written, the links taken (each numbered as its runs are made) are those written so far and
// at most a few dozen more, never the whole paragraph at once.
TEST(AssistantMarkdownView, ALongParagraphMakesItsRunsAsItIsWritten)
{
    QString linked;
    for (int i = 0; i < 50000; ++i)
        linked += QStringLiteral("[l%1](https://h.example/%1) ").arg(i % 10);
    AssistantMarkdown links(linked, [](const QString&, const auto&, const auto&) {});
    ASSERT_TRUE(test::waitUntil([&] { return !links.links().isEmpty(); }));
    ASSERT_FALSE(links.complete());
    const qsizetype written = markdownAnchors(links).size();
    EXPECT_GT(written, 0);
    EXPECT_LE(links.links().size() - written, 64);
    ASSERT_TRUE(markdownWritten(links));
    EXPECT_EQ(links.links().size(), 50000);
}

// A code block of 50,000 lines is written a part a turn, and what a turn does is bounded whatever
// was written before it: the placings look at the pieces near the screen, and no turn estimates
// the heights of every piece, with the page at the reply's start or following its end.
TEST(AssistantMarkdownView, ALongCodeBlockCostsEachTurnTheSameWork)
{
    QString source = QStringLiteral("```\n");
    for (int i = 0; i < 50000; ++i)
        source += QStringLiteral("let value%1 = compute(%1);\n").arg(i);
    source += QStringLiteral("```\n");
    for (const bool followEnd : {false, true}) {
        SCOPED_TRACE(followEnd);
        QScrollArea page;
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        auto* view = new AssistantMarkdown(source);
        column->addWidget(view);
        column->addStretch(1);
        page.setWidgetResizable(true);
        page.setWidget(content);
        page.resize(500, 400);
        page.show();
        // A reply this long is read into its tree off the thread.
        outsideParsePool()->waitForDone();
        QApplication::processEvents();
        ASSERT_GT(view->pieceCount(), 0);
        const int firstPieces = view->pieceCount();
        const qint64 summedBefore = view->piecesSummed();
        int mostLooked = 0;
        qint64 mostSummed = 0;
        int turns = 0;
        while (!view->complete() && turns < 100000) {
            const int looked = view->piecesLookedAt();
            const qint64 summed = view->piecesSummed();
            QApplication::processEvents();
            if (followEnd)
                page.verticalScrollBar()->setValue(page.verticalScrollBar()->maximum());
            mostLooked = std::max(mostLooked, view->piecesLookedAt() - looked);
            mostSummed = std::max(mostSummed, view->piecesSummed() - summed);
            ++turns;
        }
        ASSERT_TRUE(view->complete());
        EXPECT_GT(view->pieceCount(), 300);
        EXPECT_GT(turns, 1);
        // The first turn writes a part of the block, not the block. A turn's share is a span of
        // time, so how much it writes follows the machine's speed: compare with the whole only.
        EXPECT_LT(firstPieces, view->pieceCount() / 2);
        EXPECT_LE(mostLooked, 60);
        // The page narrows once, early, as its scroll bar comes: the pieces written by then are
        // estimated again, a share a turn, none after, however long the block grows (how many were
        // written by then follows the machine's speed, as the first turn's share does).
        EXPECT_LE(mostSummed, LongTextPlacement::kReestimatedPerTurn);
        EXPECT_LT(view->piecesSummed() - summedBefore, view->pieceCount() / 2);
    }
}

// Every long block goes in parts of bounded size, each part in the piece it fits, so a piece near
// the screen never costs more to lay out than a bound: a code block of 20,000 lines, a paragraph of
// 50,000 links, a table cell of 100,000 characters, a letter with 100,000 combining marks. The text
// is all there, in order, as the reply has it.
TEST(AssistantMarkdownView, LongBlocksGoInBoundedParts)
{
    QStringList lines;
    for (int i = 0; i < 20000; ++i)
        lines.append(QStringLiteral("let value%1 = %1;").arg(i));
    AssistantMarkdown code(QStringLiteral("```\n") + lines.join(u'\n') + QStringLiteral("\n```\n\nafter"));
    ASSERT_TRUE(markdownWritten(code));
    EXPECT_GT(code.pieceCount(), 100);
    expectBoundedMarkdownPieces(code);
    EXPECT_EQ(markdownCode(code), lines.join(u'\n'));
    EXPECT_TRUE(code.toPlainText().endsWith(QStringLiteral("after")));

    QString linked;
    for (int i = 0; i < 50000; ++i)
        linked += QStringLiteral("[l%1](https://h.example/%1) ").arg(i % 10);
    AssistantMarkdown links(linked, [](const QString&, const auto&, const auto&) {});
    ASSERT_TRUE(markdownWritten(links));
    EXPECT_GT(links.pieceCount(), 30);
    expectBoundedMarkdownPieces(links);
    EXPECT_EQ(links.links().size(), 50000);
    EXPECT_EQ(links.toPlainText(),
              linked.remove(QRegularExpression(QStringLiteral("\\(https://h.example/\\d\\)")))
                  .replace(u'[', QChar(0x2068))
                  .replace(u']', QChar(0x2069))
                  .trimmed());
    EXPECT_EQ(markdownAnchors(links).size(), 50000);

    // An emoji chain is one character; its emoji weigh more than letters, so it goes on in more
    // pieces, and comes back unchanged.
    const QString chain = QString::fromUtf8("\U0001F468") +
                          (QString(QChar(0x200D)) + QString::fromUtf8("\U0001F469")).repeated(3000);
    AssistantMarkdown emoji(chain);
    ASSERT_TRUE(markdownWritten(emoji));
    expectBoundedMarkdownPieces(emoji);
    // A piece goes past its bound by at most what a part of a long character weighs.
    for (int piece = 0; piece < emoji.pieceCount(); ++piece)
        EXPECT_LE(layoutWeight(emoji.piece(piece)->toPlainText()), LongTextView::kPieceCharacters +
                                                                       3 * kFoldedParagraph +
                                                                       kFoldedCluster * kWideCharacterWeight);
    EXPECT_GE(emoji.pieceCount(), 8);
    EXPECT_EQ(emoji.toPlainText().toStdString(), chain.toStdString());

    const QString marks = u'a' + QString(100000, QChar(0x0301));
    AssistantMarkdown letter(marks);
    ASSERT_TRUE(markdownWritten(letter));
    expectBoundedMarkdownPieces(letter);
    EXPECT_EQ(letter.toPlainText(), marks);
    for (const QTextBlock& block : markdownBlocks(letter))
        EXPECT_LE(block.length() - 1, kFoldedCluster);

    const QString cell(100000, u'z');
    AssistantMarkdown table(QStringLiteral("| a | b |\n|---|---|\n| ") + cell +
                            QStringLiteral(" | short |\n| c | d |"));
    ASSERT_TRUE(markdownWritten(table));
    EXPECT_GT(table.pieceCount(), 20);
    expectBoundedMarkdownPieces(table);
    // The long cell goes on in the first column of the rows that follow it, the short one stays in
    // its row, and the next row comes after all of it.
    QString first;
    QStringList second;
    for (const QTextBlock& block : markdownBlocks(table)) {
        auto* grid = qobject_cast<QTextTable*>(QTextCursor(block).currentFrame());
        if (!grid)
            continue;
        EXPECT_LE(grid->rows() * grid->columns(), 400);
        const QTextTableCell at = grid->cellAt(block.position());
        if (at.column() == 0 && block.text().startsWith(u'z'))
            first += block.text();
        else if (at.column() == 1 && !block.text().isEmpty())
            second.append(block.text());
    }
    EXPECT_EQ(first, cell);
    EXPECT_EQ(second, QStringList({"b", "short", "d"}));
}

// A table wider than a reply shows its columns in groups, each a table of its own that fits the
// reply's width, the first column again in each later group, so every column can be read; a table
// no wider than a group is one table, as it always was.
TEST(AssistantMarkdownView, EveryColumnOfAWideTableCanBeRead)
{
    const auto tableOf = [](int columns) {
        QStringList header;
        QStringList rule;
        QStringList row;
        for (int c = 0; c < columns; ++c) {
            header.append(QStringLiteral("h%1").arg(c));
            rule.append(QStringLiteral("---"));
            row.append(QStringLiteral("c%1").arg(c));
        }
        const auto line = [](const QStringList& cells) { return u'|' + cells.join(u'|') + u'|'; };
        return line(header) + u'\n' + line(rule) + u'\n' + line(row) + u'\n' + line(row);
    };
    for (const int columns : {3, 8, 128, 1000}) {
        SCOPED_TRACE(columns);
        AssistantMarkdown view(tableOf(columns));
        ASSERT_TRUE(markdownWritten(view));
        QSet<QTextTable*> tables;
        QSet<QString> shown;
        for (const QTextBlock& block : markdownBlocks(view)) {
            if (auto* grid = qobject_cast<QTextTable*>(QTextCursor(block).currentFrame())) {
                tables.insert(grid);
                shown.insert(block.text());
                EXPECT_EQ(grid->rows(), 3);
                EXPECT_LE(grid->columns(), 8);
                // A later group starts with the first column.
                EXPECT_EQ(grid->cellAt(0, 0).firstCursorPosition().block().text(), QStringLiteral("h0"));
            }
        }
        EXPECT_EQ(tables.size(), columns <= 8 ? 1 : 1 + (columns - 8 + 6) / 7);
        for (int c = 0; c < columns; ++c) {
            EXPECT_TRUE(shown.contains(QStringLiteral("h%1").arg(c))) << c;
            EXPECT_TRUE(shown.contains(QStringLiteral("c%1").arg(c))) << c;
        }
        // Laid out at a narrow reply's width, no table runs past it.
        for (int piece = 0; piece < view.pieceCount(); ++piece) {
            view.piece(piece)->setTextWidth(400);
            EXPECT_LE(view.piece(piece)->size().width(), 400.5);
        }
    }
}

// A piece coming on screen is laid out at the width it is shown at and no other: laid out first
// unbounded (the width its new layout found) or at a view's default width, a piece of tables cost
// as much again. Every size its layout reports is at the view's width.
TEST(AssistantMarkdownView, APieceComingOnScreenIsLaidOutOnlyAtItsWidth)
{
    QString wide = QStringLiteral("|");
    for (int c = 0; c < 20; ++c)
        wide += QStringLiteral(" h%1 |").arg(c);
    wide += QStringLiteral("\n|") + QStringLiteral("---|").repeated(20) + QStringLiteral("\n|") +
            QStringLiteral(" cell |").repeated(20) + u'\n';
    const QString source = QStringLiteral("word ").repeated(150) + QStringLiteral("\n\n") + wide;
    QWidget window;
    window.resize(500, 800);
    auto* view = new AssistantMarkdown(source, {}, {}, {}, &window);
    ASSERT_TRUE(markdownWritten(*view));
    ASSERT_EQ(view->pieceViews().size(), 0);
    QList<qreal> widths;
    for (int piece = 0; piece < view->pieceCount(); ++piece) {
        QTextDocument* text = view->piece(piece);
        QObject::connect(text, &QTextDocument::documentLayoutChanged, view, [text, &widths] {
            if (QAbstractTextDocumentLayout* layout = text->documentLayout())
                QObject::connect(layout, &QAbstractTextDocumentLayout::documentSizeChanged, layout,
                                 [&widths](const QSizeF& size) { widths.append(size.width()); });
        });
    }
    view->setGeometry(0, 0, 500, 800);
    window.show();
    QApplication::processEvents();
    ASSERT_FALSE(view->pieceViews().isEmpty());
    ASSERT_FALSE(widths.isEmpty());
    // The paragraph fills its lines: a layout at a view's default width reports a small one.
    for (const qreal width : std::as_const(widths)) {
        EXPECT_LE(width, 500);
        EXPECT_GT(width, 300);
    }
}

// Only an image's words come from the catalog: a language change leaves the pieces of a reply
// without images as they are (a long reply is not written again), and writes one with images anew
// in the new language.
TEST(AssistantMarkdownView, ALanguageChangeRewritesOnlyAReplyWithImages)
{
    Localization::instance().setLocale(LocaleTag(QStringLiteral("en")));
    AssistantMarkdown plain(QStringLiteral("Some words.\n\n```\ncode\n```"));
    AssistantMarkdown pictured(QStringLiteral("See ![](https://h.example/x.png)."));
    ASSERT_TRUE(markdownWritten(plain));
    ASSERT_TRUE(markdownWritten(pictured));
    const QTextDocument* before = plain.piece(0);
    EXPECT_EQ(pictured.toPlainText(), QStringLiteral("See Image."));
    Localization::instance().setLocale(LocaleTag(QStringLiteral("zh")));
    ASSERT_TRUE(markdownWritten(pictured));
    EXPECT_EQ(plain.piece(0), before);
    EXPECT_EQ(pictured.toPlainText(), QStringLiteral("See ") + l10n().chatArtifactImage() + u'.');
    EXPECT_NE(l10n().chatArtifactImage(), QStringLiteral("Image"));
    Localization::instance().setLocale(LocaleTag(QStringLiteral("en")));
}

namespace {

// The colour of the first link's text in a piece.
QColor firstLinkColour(const QTextDocument& text)
{
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            if (fragment.fragment().charFormat().isAnchor())
                return fragment.fragment().charFormat().foreground().color();
        }
    }
    return {};
}

} // namespace

// A theme change gives a reply written whole the new colours where the page shows it now, and each
// other piece its colours once the page gets there; nothing is written again.
TEST(AssistantMarkdownView, AThemeChangeRestylesOnlyThePiecesNearTheScreen)
{
    ThemeContext::instance().apply(Brightness::light);
    QString source;
    for (int i = 0; i < 3000; ++i)
        source += QStringLiteral("[link %1](https://h.example/%1) and `code` in a paragraph\n\n").arg(i);
    QScrollArea page;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* view = new AssistantMarkdown(source, [](const QString&, const auto&, const auto&) {});
    column->addWidget(view);
    column->addStretch(1);
    page.setWidgetResizable(true);
    page.setWidget(content);
    page.resize(500, 400);
    page.show();
    ASSERT_TRUE(markdownWritten(*view));
    QApplication::processEvents();
    const int pieces = view->pieceCount();
    ASSERT_GT(pieces, 10);
    const QColor light = AppTypography::linkText(ThemeContext::of(view)).color;
    const QTextDocument* first = view->piece(0);
    EXPECT_EQ(firstLinkColour(*view->piece(pieces - 1)), light);

    ThemeContext::instance().apply(Brightness::dark);
    QApplication::processEvents();
    const QColor dark = AppTypography::linkText(ThemeContext::of(view)).color;
    ASSERT_NE(dark, light);
    EXPECT_TRUE(view->complete());
    EXPECT_EQ(view->pieceCount(), pieces);
    EXPECT_EQ(view->piece(0), first);
    EXPECT_EQ(firstLinkColour(*view->piece(0)), dark);
    EXPECT_EQ(view->piecesOwingRestyle(), pieces - int(view->pieceViews().size()));
    EXPECT_LE(view->pieceViews().size(), 4);
    EXPECT_EQ(firstLinkColour(*view->piece(pieces - 1)), light);

    page.verticalScrollBar()->setValue(page.verticalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_EQ(firstLinkColour(*view->piece(pieces - 1)), dark);
    EXPECT_GT(view->piecesOwingRestyle(), pieces / 2);
    ThemeContext::instance().apply(Brightness::light);
}

// A piece of a reply far from the screen keeps only its text and formats: written again from them it
// is the piece it was (code boxes, tables in parts, column groups, folds, links), and scrolled
// through, the reply keeps only the documents of the pieces near the screen.
TEST(AssistantMarkdownView, APieceWrittenAgainIsThePieceItWas)
{
    QStringList wide;
    for (int column = 0; column < 12; ++column)
        wide.append(QStringLiteral("c%1").arg(column));
    const QString mixed = QStringLiteral(
        "## A heading\n\nA paragraph with **bold**, *emphasis*, `code` and a "
        "[link](https://h.example/page).\n\n"
        "- a first point\n- a second point\n  1. inside\n\n"
        "```python\nfor item in items:\n    print(item)\n```\n\n"
        "> a quote\n\n"
        "| name | value | note |\n|---|--:|---|\n| alpha | 1 | first |\n| beta | 22 | second |\n\n");
    const QString source = mixed.repeated(200) + u'|' + wide.join(u'|') + QStringLiteral("|\n|") +
                           QStringLiteral("---|").repeated(12) + u'\n' + u'|' + wide.join(u'|') +
                           QStringLiteral("|\n\n") + QStringLiteral("word ").repeated(3000) +
                           QStringLiteral("\n\n| a | b |\n|---|---|\n| ") + QString(5000, u'z') +
                           QStringLiteral(" | short |\n");
    QScrollArea page;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* view = new AssistantMarkdown(source, [](const QString&, const auto&, const auto&) {});
    column->addWidget(view);
    column->addStretch(1);
    page.setWidgetResizable(true);
    page.setWidget(content);
    page.resize(500, 400);
    ASSERT_TRUE(markdownWritten(*view));
    ASSERT_GT(view->pieceCount(), 20);
    const QString text = view->toPlainText();
    for (int piece = 0; piece < view->pieceCount(); ++piece) {
        const QTextDocument& original = *view->piece(piece);
        const LongTextSnapshot kept = LongTextSnapshot::take(original);
        std::unique_ptr<QTextDocument> written(original.clone());
        written->clear();
        // A clone leaves the margin out; the view sets every piece up with its own.
        written->setDocumentMargin(original.documentMargin());
        kept.writeInto(*written);
        EXPECT_EQ(written->toRawText(), original.toRawText()) << piece;
        const QString html = written->toHtml();
        const QString originalHtml = original.toHtml();
        qsizetype same = 0;
        while (same < html.size() && same < originalHtml.size() && html[same] == originalHtml[same])
            ++same;
        EXPECT_EQ(html, originalHtml) << piece << ": " << qPrintable(html.mid(same - 80, 240))
                                      << "\n against " << qPrintable(originalHtml.mid(same - 80, 240));
        EXPECT_EQ(kept.unfoldedText(), unfoldedText(original)) << piece;
        EXPECT_EQ(kept.continuesParagraph(), continuesParagraph(original.firstBlock())) << piece;
        int anchors = 0;
        for (int block = 0; block < kept.blockCount(); ++block)
            anchors += int(kept.anchorsIn(block).size());
        int expected = 0;
        for (QTextBlock block = original.begin(); block.isValid(); block = block.next()) {
            bool inLink = false;
            for (auto at = block.begin(); !at.atEnd(); ++at) {
                const bool link = at.fragment().charFormat().isAnchor();
                expected += link && !inLink;
                inLink = link;
            }
        }
        EXPECT_EQ(anchors, expected) << piece;
    }

    page.show();
    QApplication::processEvents();
    int most = view->documentCount();
    QScrollBar* bar = page.verticalScrollBar();
    for (int value = 0; value <= bar->maximum(); value += page.viewport()->height()) {
        bar->setValue(value);
        QApplication::processEvents();
        most = std::max(most, view->documentCount());
    }
    EXPECT_LE(most, 12);
    EXPECT_EQ(view->toPlainText(), text);
}
