#include "core/design/theme_context.h"
#include "core/widgets/elided_label.h"
#include "features/ai/presentation/assistant_markdown.h"
#include "features/ai/presentation/model_identity.h"
#include "features/ai/presentation/model_labels.h"

#include "support/run_task.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace velk;

namespace {

QStringList markdownTexts(const QWidget& view)
{
    QStringList texts;
    for (const QLabel* label : view.findChildren<QLabel*>())
        texts.append(label->text());
    return texts;
}

QString viewsShotFolder()
{
    const QString folder = QDir::temp().filePath(QStringLiteral("velk-ai-views"));
    QDir().mkpath(folder);
    return folder;
}

} // namespace

TEST(AssistantMarkdownView, KeepsLineBreaksAndEscapesEverything)
{
    AssistantMarkdown view("one\ntwo <img src=\"https://h.example/x.png\"> &lt;b&gt;");
    const QStringList texts = markdownTexts(view);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains("one<br>two")) << texts[0].toStdString();
    EXPECT_FALSE(texts[0].contains("<img")) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains("&lt;img src")) << texts[0].toStdString();
    view.resize(200, 10);
    EXPECT_GT(view.heightForWidth(200), 0);
}

TEST(AssistantMarkdownView, LinksActOnlyThroughTheHandler)
{
    AssistantMarkdown inert("see [docs](https://h.example/d \"Docs\") now");
    const auto* plain = inert.findChild<QLabel*>("markdown.text");
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->text().contains("<a "));
    EXPECT_EQ(plain->textInteractionFlags(), Qt::NoTextInteraction);
    EXPECT_FALSE(plain->openExternalLinks());

    QList<QStringList> taps;
    AssistantMarkdown live("see [docs](https://h.example/d \"Docs\") and https://h.example/auto",
                           [&](const QString& text, const std::optional<QString>& href, const std::optional<QString>& title) {
                               taps.append({text, href.value_or("-"), title.value_or("-")});
                           });
    auto* label = live.findChild<QLabel*>("markdown.text");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->text().contains("<a href=\"0\""));
    emit label->linkActivated("0");
    emit label->linkActivated("1");
    emit label->linkActivated("https://elsewhere.example/");
    ASSERT_EQ(taps.size(), 2);
    EXPECT_EQ(taps[0], (QStringList{"docs", "https://h.example/d", "Docs"}));
    EXPECT_EQ(taps[1], (QStringList{"https://h.example/auto", "https://h.example/auto", "-"}));
}

TEST(AssistantMarkdownView, ImagesAreTextOrTheBuildersAndNothingLoads)
{
    AssistantMarkdown titled("![](https://h.example/a.png \"Sky\") ![](https://h.example/b.png)");
    const QString text = markdownTexts(titled).join("|");
    EXPECT_TRUE(text.contains(">Sky<")) << text.toStdString();
    EXPECT_TRUE(text.contains(">Image<")) << text.toStdString();
    EXPECT_TRUE(titled.findChildren<QNetworkAccessManager*>().isEmpty());

    QStringList built;
    AssistantMarkdown withBuilder("before ![alt](https://h.example/c.png) after",
                                  {}, [&](const QString& src, const std::optional<QString>&, const std::optional<QString>& alt) {
                                      built.append(src + "|" + alt.value_or("-"));
                                      auto* label = new QLabel("built");
                                      label->setObjectName("built");
                                      return label;
                                  });
    EXPECT_EQ(built, QStringList{"https://h.example/c.png|alt"});
    EXPECT_NE(withBuilder.findChild<QLabel*>("built"), nullptr);
    EXPECT_EQ(withBuilder.findChildren<QLabel*>("markdown.text").size(), 2);
}

TEST(AssistantMarkdownView, CodeScrollsSidewaysAndTablesRender)
{
    const QString source = "# Result\n\n| name | value |\n|---|--:|\n| alpha | 1 |\n| beta | 22 |\n\n```\n" +
                           QString("let line = ") + QString(200, u'x') + "\n  indented\n```\n\n> quoted *text*\n\n- one\n- [x] two";
    for (const Brightness b : {Brightness::light, Brightness::dark}) {
        ThemeContext::instance().apply(b);
        QWidget root;
        root.resize(420, 600);
        auto* view = new AssistantMarkdown(source, [](const QString&, const auto&, const auto&) {}, {}, &root);
        view->setGeometry(8, 8, 404, view->heightForWidth(404));
        root.show();
        QApplication::processEvents();
        auto* scroll = view->findChild<QScrollArea*>("markdown.codeScroll");
        ASSERT_NE(scroll, nullptr);
        EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0);
        auto* code = qobject_cast<QLabel*>(scroll->widget());
        ASSERT_NE(code, nullptr);
        EXPECT_TRUE(code->text().contains("\n  indented"));
        EXPECT_NE(view->findChild<QLabel*>("markdown.table"), nullptr);
        root.grab().save(QDir(viewsShotFolder()).filePath(
            b == Brightness::dark ? QStringLiteral("markdown-dark.png") : QStringLiteral("markdown-light.png")));
    }
    ThemeContext::instance().apply(Brightness::light);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    {
        QWidget root;
        root.resize(420, 600);
        auto* view = new AssistantMarkdown(QString::fromUtf8("# نتيجة\n\nسطر أول\nسطر ثان\n\n") + source, {}, {}, &root);
        view->setGeometry(8, 8, 404, view->heightForWidth(404));
        ModelIdentity::setDirectory(QStringLiteral(VELK_SOURCE_DIR "/assets/directory"));
        auto* identity = new ModelIdentity("deepseek-chat", "DeepSeek", "Fireworks", "deepseek-v3", &root);
        identity->setGeometry(8, 540, 404, 56);
        root.show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return identity->showsImage(); }, 30000));
        root.grab().save(QDir(viewsShotFolder()).filePath(QStringLiteral("markdown-rtl.png")));
        ModelIdentity::setDirectory(QString());
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

// A reply decides how deep it nests. Quotes beyond a few levels join the deepest frame, lists
// beyond a dozen lose their tags, and none of it recurses (30,000 quote levels used to exhaust the
// stack).
TEST(AssistantMarkdownView, DeepNestingRendersFlattened)
{
    AssistantMarkdown quotes(QString(30000, u'>') + QStringLiteral(" deep *text*\n\nafter"));
    const QList<QFrame*> frames = quotes.findChildren<QFrame*>("markdown.quote");
    EXPECT_GE(frames.size(), 1);
    EXPECT_LE(frames.size(), 4);
    const QStringList texts = markdownTexts(quotes);
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts.first().contains("deep <i>text</i>")) << texts.first().toStdString();
    EXPECT_TRUE(texts.last().contains("after")) << texts.last().toStdString();
    quotes.resize(300, 10);
    EXPECT_GT(quotes.heightForWidth(300), 0);

    QString list;
    for (int level = 0; level < 200; ++level)
        list += QString(level * 2, u' ') + QStringLiteral("- item %1\n").arg(level);
    AssistantMarkdown lists(list);
    const QStringList listTexts = markdownTexts(lists);
    ASSERT_EQ(listTexts.size(), 1);
    EXPECT_LE(listTexts[0].count("<ul>"), 13);
    EXPECT_EQ(listTexts[0].count("<ul>"), listTexts[0].count("</ul>"));
    EXPECT_TRUE(listTexts[0].contains("item 199"));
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
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.showsImage(); }, 30000));

    QTemporaryDir empty;
    ModelIdentity::setDirectory(empty.path());
    ModelIdentity missing("deepseek-chat", "DeepSeek");
    // The decode of the missing file has to end before its absence says anything.
    ASSERT_TRUE(missing.isDecoding());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !missing.isDecoding(); }, 30000));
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
    EXPECT_EQ(routed.findChild<ElidedLabel*>("modelIdentity.provider")->text(), "Service provider unavailable");
    EXPECT_EQ(routed.findChild<ElidedLabel*>("modelIdentity.upstream")->text(), QString::fromUtf8("Serving provider · Azure"));
    EXPECT_EQ(routed.findChild<ElidedLabel*>("modelIdentity.requested")->text(), QString::fromUtf8("Requested model · gpt-4o"));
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
    for (int i = 0; i <= int(ModelFailure::invalidResponse); ++i)
        failures.insert(ModelFailureLabel::label(ModelFailure(i), english));
    EXPECT_EQ(failures.size(), 12);
    QSet<QString> kinds;
    for (ModelKind kind : allModelKinds)
        kinds.insert(ModelKindLabel::label(kind, english));
    EXPECT_EQ(kinds.size(), 3);
}
