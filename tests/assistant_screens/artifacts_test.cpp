/*
 * Checks how files, pictures and videos attached to an assistant reply are linked, previewed and
 * downloaded, through real widgets but with a scripted HTTP server, a fake launcher and scripted
 * file dialogs. The fixture builds a window whose navigator holds a root page; helpers put a reply
 * body or a card on that root, and a preview arrives as a page on top of it. Callbacks in the
 * shared services record opened websites and count transfers, so a test can also prove that
 * nothing happened. Previews run as tasks: a test waits for the page, checks its state, pops it
 * and waits for the task to end.
 */
#include "core/app_services/page_navigator.h"
#include "core/app_services/transient_message_bar.h"
#include "core/design/theme_context.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/page_top_bar.h"
#include "core/widgets/safe_text.h"
#include "features/ai/data/artifact_transfer.h"
#include "features/ai/presentation/assistant_markdown.h"
#include "features/assistant/presentation/artifact_card.h"
#include "features/assistant/presentation/artifact_image_view.h"
#include "features/assistant/presentation/artifact_preview.h"
#include "features/assistant/presentation/assistant_response_body.h"

#include "screens_fixture.h"
#include "support/fake_url_launcher.h"
#include "support/scripted_http_server.h"

#include <QBuffer>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

#include <gtest/gtest.h>

namespace velk::test {
namespace {

// A mime of std::nullopt stands for an artifact that came without a type, which is a case of its
// own in the preview table below.
AssistantArtifact artifactOf(const QString& address, AssistantArtifactKind kind, std::optional<QString> mime,
                             const QString& name = QStringLiteral("result"))
{
    AssistantArtifact artifact;
    artifact.uri = QUrl(address);
    artifact.fileName = name;
    artifact.kind = kind;
    artifact.mimeType = std::move(mime);
    return artifact;
}

// The bytes travel inside the address, so cases built this way need no server script. For example,
// "hello" as text/plain gives data:text/plain;base64,aGVsbG8=.
QString dataAddress(const QString& mime, const QByteArray& bytes)
{
    return QStringLiteral("data:%1;base64,%2").arg(mime, QString::fromLatin1(bytes.toBase64()));
}

QByteArray pngOf(QSize size, const QColor& fill)
{
    // A new QImage holds undefined pixels, so the fill must come before the save.
    QImage image(size, QImage::Format_RGB32);
    image.fill(fill);
    QByteArray png;
    // The buffer writes straight into png, so the array is complete once save returns and must
    // outlive the buffer.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The table tests call TearDown and SetUp again for a fresh window per case. Members that SetUp
// does not assign, such as the server with its scripts and recorded requests, live on through all
// the cases of a test.
class ArtifactsTest : public AssistantScreenTest {
protected:
    void SetUp() override
    {
        // Must run first: the lines below build on the window.
        AssistantScreenTest::SetUp();
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        // The pages and the bar are plain pointers because Qt parents own them. They are assigned
        // anew here, so a pointer kept from an earlier SetUp must not be used afterwards.
        navigator = new PageNavigator(window.get());
        root = new QWidget;
        // Installs itself as root's layout. body() and card() add their widgets through
        // root->layout(), which would be null without this line.
        new QVBoxLayout(root);
        navigator->setRootPage(root);
        column->addWidget(navigator);
        bar = new TransientMessageBar(window.get());
        // Tables run several cases in one test: each starts with a fresh launcher and counts.
        launcher = std::make_shared<FakeUrlLauncher>();
        websites.clear();
        transfers = 0;
        services.launcher = launcher;
        services.fileDialogs = fileDialogs;
        // Records the address instead of opening a browser, which lets tests compare the exact
        // URLs and their order.
        services.openWebsite = [this](QWidget*, const QUrl& address) { websites.append(address); };
        services.onTransferMade = [this] { ++transfers; };
        // The endpoint sits on the test server's own host and port, so artifacts served from there
        // share its origin, while another loopback port does not.
        endpoint = server.url(QStringLiteral("/v1/chat/completions"));
        showWindow();
    }
    // Adds the whole reply, text and cards, to the root page. The root owns the widget, so callers
    // don't delete it.
    AssistantResponseBody* body(const AssistantReply& reply)
    {
        auto* made = new AssistantResponseBody(reply, endpoint, services, root);
        root->layout()->addWidget(made);
        showWindow();
        return made;
    }
    // Shows one artifact's card without a reply around it, for tests that press its preview and
    // download buttons.
    AssistantArtifactCard* card(const AssistantArtifact& artifact)
    {
        auto* made = new AssistantArtifactCard(artifact, endpoint, services, root);
        root->layout()->addWidget(made);
        showWindow();
        return made;
    }
    // Null while the top page is missing or of another type. Previews open asynchronously, so
    // tests wait for a non-null result before they use it.
    ArtifactPreview* shownPreview() const { return qobject_cast<ArtifactPreview*>(navigator->topPage()); }

    ScriptedHttpServer server;
    QUrl endpoint;
    PageNavigator* navigator = nullptr;
    QWidget* root = nullptr;
    TransientMessageBar* bar = nullptr;
    std::shared_ptr<FakeUrlLauncher> launcher = std::make_shared<FakeUrlLauncher>();
    ArtifactServices services;
    QList<QUrl> websites;
    // Raised by onTransferMade, so it counts transfers started on the client side, whether or not
    // the server has seen a request yet.
    int transfers = 0;
};

TEST_F(ArtifactsTest, LinksOpenOnlyArtifactsAndAddressesTheEndpointMayPointAt)
{
    const QString artifactAddress = server.url(QStringLiteral("/files/report.json")).toString();
    // Any port but the server's own: 1, or 2 if the server happens to listen on 1. Nothing needs
    // to listen there, as the link must be refused before any connection.
    const QString otherPort = QStringLiteral("http://127.0.0.1:%1/x").arg(server.port() == 1 ? 2 : 1);
    AssistantReply reply =
        replyOf(QStringLiteral("[a](%1) [b](https://example.org/page) [c](%2) [d](not a url)")
                    .arg(artifactAddress, otherPort));
    // Listing the address among the reply's artifacts is what makes link [a] open in the preview
    // rather than as a website.
    reply.artifacts.append(artifactOf(artifactAddress, AssistantArtifactKind::file,
                                      QStringLiteral("application/json"), QStringLiteral("report.json")));
    server.setScript("/files/report.json", HttpScript::response(200, "{\"ok\":true}"));
    AssistantResponseBody* view = body(reply);
    ASSERT_TRUE(view->markdown());
    EXPECT_TRUE(view->markdown()->selectable());
    // Only the links that open something are links, each saying where it leads; the others are
    // plain text.
    QList<std::optional<QString>> destinations;
    for (const AssistantMarkdown::Link& link : view->markdown()->links())
        destinations.append(link.destination);
    // Four links were written but three are expected: a Markdown destination can't hold bare
    // spaces, so [d] stays text. [c] is parsed as a link yet has no destination, because its port
    // is not the endpoint's.
    EXPECT_EQ(destinations, (QList<std::optional<QString>>{
                                artifactAddress, QStringLiteral("https://example.org/page"), std::nullopt}));
    // Each target is paired with the destination expected for it, std::nullopt meaning refused.
    // The https address in the link-local range shows that the scheme alone is not enough, and the
    // a%20b case that an existing escape is neither decoded nor escaped twice.
    const std::vector<std::pair<QString, std::optional<QString>>> targets{
        {QStringLiteral("http://example.org/page"), std::nullopt},
        {QStringLiteral("javascript:alert(1)"), std::nullopt},
        {QStringLiteral("file:///etc/passwd"), std::nullopt},
        {QStringLiteral("data:text/html,<b>x</b>"), std::nullopt},
        {QStringLiteral("/relative/page"), std::nullopt},
        {QStringLiteral("https://169.254.169.254/latest"), std::nullopt},
        {QStringLiteral("https://example.org/a%20b"), QStringLiteral("https://example.org/a%20b")},
        // Written out in ASCII: no character of it can hide or reorder another.
        {QString::fromUtf8("https://example.org/\u202Eexe.txt"),
         QStringLiteral("https://example.org/%E2%80%AEexe.txt")},
    };
    for (const auto& [target, destination] : targets)
        EXPECT_EQ(view->linkDestination(target), destination) << target.toStdString();

    // Activation has to refuse by itself, not rely on the text having drawn no link. All three
    // outlets are checked afterwards: the website callback, the launcher and the navigator.
    view->activateLink(otherPort);
    view->activateLink(QStringLiteral("not a url"));
    view->activateLink(std::nullopt);
    EXPECT_TRUE(websites.isEmpty());
    EXPECT_TRUE(launcher->opened.isEmpty());
    EXPECT_EQ(navigator->depth(), 0);

    view->activateLink(QStringLiteral("https://example.org/page"));
    EXPECT_EQ(websites, QList<QUrl>{QUrl(QStringLiteral("https://example.org/page"))});

    // A JSON file previews inside the application.
    view->activateLink(artifactAddress);
    // ASSERT rather than EXPECT, since the next lines dereference the page.
    ASSERT_TRUE(waitUntil([&] { return shownPreview() != nullptr; }));
    EXPECT_TRUE(waitUntil([&] { return shownPreview()->shown() == ArtifactPreview::Shown::text; }));
    EXPECT_EQ(shownPreview()->text(), QStringLiteral("{\"ok\":true}"));
}

TEST_F(ArtifactsTest, ImagesInTheTextAreAnchorsLiveOnlyForArtifacts)
{
    const QString artifactAddress = QStringLiteral("https://example.org/cat.png");
    AssistantReply reply = replyOf(
        QStringLiteral(
            "![A cat](%1)\n\n![Elsewhere](https://example.org/other.png)\n\n![](https://example.org/x.png)")
            .arg(artifactAddress));
    // Only the first of the three pictures is matched by an artifact, so one anchor is live and
    // one card appears.
    reply.artifacts.append(
        artifactOf(artifactAddress, AssistantArtifactKind::image, QStringLiteral("image/png")));
    AssistantResponseBody* view = body(reply);
    QStringList labels;
    QList<bool> enabled;
    for (const AssistantMarkdown::ImageAnchor& image : view->markdown()->images()) {
        labels.append(image.label);
        // activate is a callback; an empty one marks an anchor that does nothing when pressed.
        enabled.append(bool(image.activate));
    }
    // A picture with empty alternative text is labelled "Image", so its anchor still has something
    // to show.
    EXPECT_EQ(labels, (QStringList{"A cat", "Elsewhere", "Image"}));
    EXPECT_EQ(enabled, (QList<bool>{true, false, false}));
    EXPECT_EQ(view->cards().size(), 1);
    // Only the reply's own picture opens, in the preview.
    view->markdown()->activateAnchor(AssistantMarkdown::imageAnchor(1));
    // Gives a wrongly opened page the time to appear; checking the depth at once could pass too
    // early.
    drainEvents();
    EXPECT_EQ(navigator->depth(), 0);
    view->markdown()->activateAnchor(AssistantMarkdown::imageAnchor(0));
    EXPECT_TRUE(waitUntil([&] { return shownPreview() != nullptr; }));
}

TEST_F(ArtifactsTest, PreviewGoesInAppOrToTheSystemByKind)
{
    // The last three columns are the possible outcomes, and each row expects exactly one of them:
    // a page in the application, a hand-over to the launcher, or the failure message. The tooltip
    // has to announce the first as "Preview" and the others as "Open preview".
    const struct {
        const char* what;
        AssistantArtifact artifact;
        const char* tooltip;
        bool inApp;
        bool launched;
        bool failedMessage;
    } cases[] = {
        {"a JSON file",
         artifactOf(QStringLiteral("https://example.org/a.json"), AssistantArtifactKind::file,
                    QStringLiteral("application/json")),
         "Preview", true, false, false},
        {"a PDF",
         artifactOf(QStringLiteral("https://example.org/a.pdf"), AssistantArtifactKind::file,
                    QStringLiteral("application/pdf")),
         "Open preview", false, true, false},
        {"a file without a type",
         artifactOf(QStringLiteral("https://example.org/a.bin"), AssistantArtifactKind::file, std::nullopt),
         "Open preview", false, true, false},
        {"a video on https",
         artifactOf(QStringLiteral("https://example.org/v.mp4"), AssistantArtifactKind::video,
                    QStringLiteral("video/mp4")),
         "Open preview", false, true, false},
        {"a video as a data address",
         artifactOf(dataAddress(QStringLiteral("video/mp4"), "0000"), AssistantArtifactKind::video,
                    QStringLiteral("video/mp4")),
         "Open preview", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework has already run SetUp once for the test, so each case closes that round
        // and starts another. Otherwise a page, a launch or a message from the previous row would
        // count towards this one.
        TearDown();
        SetUp();
        AssistantArtifactCard* view = card(c.artifact);
        EXPECT_EQ(view->previewButton()->toolTip(), plainToolTip(QString::fromUtf8(c.tooltip)));
        QTest::mouseClick(view->previewButton(), Qt::LeftButton);
        drainEvents();
        // Comparing the condition with the flag checks both ways: the page must be there when
        // expected and absent when not.
        EXPECT_EQ(navigator->depth() == 1, c.inApp);
        EXPECT_EQ(launcher->opened.size() == 1, c.launched);
        EXPECT_EQ(bar->isShowing(), c.failedMessage);
        if (c.failedMessage) {
            EXPECT_EQ(
                bar->text(),
                QStringLiteral("Preview unavailable. You can download the file and open it on your device."));
        }
    }
}

// The same kind of artifact that the table above can't preview must still be saved, with its bytes
// taken from the address itself.
TEST_F(ArtifactsTest, DataVideoStillDownloads)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("clip.mp4"));
    // The answer is set before the press because the download asks the dialog for a path by
    // itself.
    fileDialogs->answer(path);
    AssistantArtifactCard* view =
        card(artifactOf(dataAddress(QStringLiteral("video/mp4"), "frames"), AssistantArtifactKind::video,
                        QStringLiteral("video/mp4"), QStringLiteral("clip.mp4")));
    EXPECT_EQ(view->downloadButton()->toolTip(), plainToolTip(QStringLiteral("Download")));
    QTest::mouseClick(view->downloadButton(), Qt::LeftButton);
    // Waits for both conditions, so the message is read after the download has ended and the file
    // can be checked.
    EXPECT_TRUE(waitUntil([&] { return !view->downloading() && bar->isShowing(); }));
    EXPECT_EQ(bar->text(), QStringLiteral("File saved"));
    // Stops the test here if no dialog was asked, as first() on an empty list is not allowed.
    ASSERT_EQ(fileDialogs->saves.size(), 1);
    EXPECT_EQ(fileDialogs->saves.first().suggestedName, QStringLiteral("clip.mp4"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("frames"));
}

TEST_F(ArtifactsTest, DownloadPressedTwiceStartsOneTransfer)
{
    // The server holds its answer until release(), which keeps the first transfer running while
    // the second press is made. The length of 7 matches "payload".
    server.setScript("/files/big.bin",
                     HttpScript().waitForRelease().write(
                         "HTTP/1.1 200 OK\r\ncontent-length: 7\r\nconnection: close\r\n\r\npayload"));
    fileDialogs->cancel();
    AssistantArtifactCard* view = card(artifactOf(server.url(QStringLiteral("/files/big.bin")).toString(),
                                                  AssistantArtifactKind::file, std::nullopt));
    QTest::mouseClick(view->downloadButton(), Qt::LeftButton);
    // Checked without waiting: the card must enter this state during the press itself, or a quick
    // second press could slip in before the button is disabled.
    EXPECT_TRUE(view->downloading());
    EXPECT_FALSE(view->downloadButton()->isEnabled());
    EXPECT_EQ(view->downloadButton()->toolTip(), plainToolTip(QStringLiteral("Downloading…")));
    QTest::mouseClick(view->downloadButton(), Qt::LeftButton);
    EXPECT_EQ(transfers, 1);
    server.release();
    EXPECT_TRUE(waitUntil([&] { return !view->downloading(); }));
    EXPECT_TRUE(view->downloadButton()->isEnabled());
    // A cancelled dialog says nothing.
    EXPECT_FALSE(bar->isShowing());
    // The server's own count backs up the client's: one transfer made and one request received.
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(ArtifactsTest, TextPreviewLimitIsTwoMebibytes)
{
    // 2 MiB is 2 * 1024 * 1024 = 2097152 bytes, so the first two rows sit on either side of the
    // limit, which is itself still allowed.
    const struct {
        const char* what;
        qsizetype size;
        ArtifactPreview::Shown shown;
        bool oneLine;
    } cases[] = {
        {"exactly 2 MiB", 2097152, ArtifactPreview::Shown::text, false},
        {"one byte more", 2097153, ArtifactPreview::Shown::failed, false},
        // Shown folded into lines of 2000, the text itself kept whole.
        {"one line of 2 MiB", 2097152, ArtifactPreview::Shown::text, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        // Lines of 64 bytes, the last one cut to reach the size.
        QByteArray text;
        text.reserve(c.size);
        // For 2097152 bytes the loop adds 32768 lines of 64 bytes and lands exactly on the size.
        // For 2097153 it adds one more line, reaching 2097216, and the truncation leaves a single
        // character of it. The one-line case fills up in one pass.
        while (text.size() < c.size)
            text += c.oneLine ? QByteArray(c.size, 'a') : QByteArray(63, 'a') + '\n';
        text.truncate(c.size);
        const AssistantArtifact artifact =
            artifactOf(dataAddress(QStringLiteral("text/plain"), text), AssistantArtifactKind::file,
                       QStringLiteral("text/plain"));
        card(artifact);
        // The task stays pending while its page is open, so it is started here and awaited only
        // after the pop.
        auto previewing = startTask(previewArtifact(root, artifact, endpoint, services));
        ASSERT_TRUE(waitUntil([&] { return shownPreview() != nullptr; }));
        ArtifactPreview* page = shownPreview();
        EXPECT_TRUE(waitUntil([&] { return page->shown() == c.shown; }));
        if (c.shown == ArtifactPreview::Shown::failed) {
            EXPECT_EQ(
                page->failureText(),
                QStringLiteral("Preview unavailable. You can download the file and open it on your device."));
            EXPECT_EQ(page->retryButton()->text(), QStringLiteral("Retry"));
        } else {
            EXPECT_EQ(page->text().size(), c.size);
            // Counted in the page's own text, not in the editor: the long line must still hold no
            // line break although it is shown folded.
            EXPECT_EQ(page->text().count(QLatin1Char('\n')), c.oneLine ? 0 : c.size / 64);
            auto* view = page->findChild<QPlainTextEdit*>(QStringLiteral("artifactText"));
            ASSERT_NE(view, nullptr);
            // The long line folds into 1048 full blocks of 2000 and one of 1152, and adding 1999
            // before dividing rounds up to those 1049. The other text has 32768 lines ending in a
            // line break, and the empty block after the last one makes 32769.
            EXPECT_EQ(view->document()->blockCount(), c.oneLine ? (c.size + 1999) / 2000 : c.size / 64 + 1);
        }
        // Closing the page lets the task finish. Waiting for it keeps a running preview from
        // reaching into the next case, which rebuilds the window and its own artifact.
        navigator->pop();
        EXPECT_TRUE(waitUntil([&] { return previewing->done; }));
    }
}

TEST_F(ArtifactsTest, ClosingThePreviewCancelsItsTransfer)
{
    server.setScript("/files/slow.txt", HttpScript::neverAnswer());
    const AssistantArtifact artifact = artifactOf(server.url(QStringLiteral("/files/slow.txt")).toString(),
                                                  AssistantArtifactKind::file, QStringLiteral("text/plain"));
    auto previewing = startTask(previewArtifact(root, artifact, endpoint, services));
    ASSERT_TRUE(waitUntil([&] { return shownPreview() != nullptr; }));
    // The connection has to be seen open first; without this, the final check for zero connections
    // would also pass if none had ever been made.
    EXPECT_TRUE(waitUntil([&] { return server.openConnectionCount() == 1; }));
    EXPECT_EQ(shownPreview()->shown(), ArtifactPreview::Shown::loading);
    navigator->pop();
    EXPECT_TRUE(waitUntil([&] { return previewing->done; }));
    // A finished task is not proof enough: the server must see the connection close, which shows
    // that the transfer was dropped and not left running behind the closed page.
    EXPECT_TRUE(waitUntil([&] { return server.openConnectionCount() == 0; }));
}

TEST_F(ArtifactsTest, ImagePreviewDecodesAtMost2048Wide)
{
    // Wider than the limit of 2048 but low, so the width alone decides the reduction.
    QImage big(3000, 100, QImage::Format_RGB32);
    big.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    big.save(&buffer, "PNG");
    const AssistantArtifact artifact = artifactOf(dataAddress(QStringLiteral("image/png"), png),
                                                  AssistantArtifactKind::image, QStringLiteral("image/png"));
    auto previewing = startTask(previewArtifact(root, artifact, endpoint, services));
    ASSERT_TRUE(waitUntil([&] { return shownPreview() != nullptr; }));
    ArtifactPreview* page = shownPreview();
    EXPECT_TRUE(waitUntil([&] { return page->shown() == ArtifactPreview::Shown::image; }));
    EXPECT_EQ(page->image().width(), 2048);

    // A narrow, very tall picture is bounded by its height too, so its decoding stays small.
    navigator->pop();
    EXPECT_TRUE(waitUntil([&] { return previewing->done; }));
    // The width of 100 is far below its limit, so the height decides: 40000 comes down to 4 * 2048
    // = 8192, a factor of about 0.2, which leaves the width near 20.
    QImage tall(100, 40000, QImage::Format_RGB32);
    tall.fill(Qt::blue);
    QByteArray tallPng;
    QBuffer tallBuffer(&tallPng);
    tallBuffer.open(QIODevice::WriteOnly);
    tall.save(&tallBuffer, "PNG");
    previewing =
        startTask(previewArtifact(root,
                                  artifactOf(dataAddress(QStringLiteral("image/png"), tallPng),
                                             AssistantArtifactKind::image, QStringLiteral("image/png")),
                                  endpoint, services));
    ASSERT_TRUE(waitUntil([&] { return shownPreview() != nullptr; }));
    page = shownPreview();
    EXPECT_TRUE(waitUntil([&] { return page->shown() == ArtifactPreview::Shown::image; }));
    EXPECT_EQ(page->image().height(), 4 * 2048);
    // Shows that the width shrank along with the height, instead of the picture being squashed or
    // cropped.
    EXPECT_LT(page->image().width(), 100);

    // Bytes that are no image show the failure text.
    navigator->pop();
    EXPECT_TRUE(waitUntil([&] { return previewing->done; }));
    // The declared type says PNG but the bytes do not. The transfer succeeds and the decoding
    // fails, which is a state of its own, apart from the failed one of a text over the limit.
    const AssistantArtifact broken = artifactOf(dataAddress(QStringLiteral("image/png"), "not an image"),
                                                AssistantArtifactKind::image, QStringLiteral("image/png"));
    auto again = startTask(previewArtifact(root, broken, endpoint, services));
    ASSERT_TRUE(waitUntil([&] { return shownPreview() != nullptr; }));
    EXPECT_TRUE(waitUntil([&] { return shownPreview()->shown() == ArtifactPreview::Shown::undecodable; }));
    navigator->pop();
    EXPECT_TRUE(waitUntil([&] { return again->done; }));
}

TEST_F(ArtifactsTest, EveryPreviewViewHasTheTopBarsArrowAndTitle)
{
    // The cases share one window, so each must pop its page before the next begins. The middle one
    // is a byte over the text limit, which brings up the retry view without a server.
    const struct {
        const char* what;
        AssistantArtifact artifact;
        ArtifactPreview::Shown shown;
    } cases[] = {
        {"an image",
         artifactOf(dataAddress(QStringLiteral("image/png"), pngOf({40, 30}, Qt::red)),
                    AssistantArtifactKind::image, QStringLiteral("image/png"), QStringLiteral("cat.png")),
         ArtifactPreview::Shown::image},
        {"the retry view",
         artifactOf(dataAddress(QStringLiteral("text/plain"), QByteArray(2097153, 'a')),
                    AssistantArtifactKind::file, QStringLiteral("text/plain"), QStringLiteral("a.txt")),
         ArtifactPreview::Shown::failed},
        {"a text",
         artifactOf(dataAddress(QStringLiteral("text/plain"), "hello"), AssistantArtifactKind::file,
                    QStringLiteral("text/plain"), QStringLiteral("b.txt")),
         ArtifactPreview::Shown::text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto previewing = startTask(previewArtifact(root, c.artifact, endpoint, services));
        ASSERT_TRUE(waitUntil([&] { return shownPreview() != nullptr; }));
        ArtifactPreview* page = shownPreview();
        EXPECT_TRUE(waitUntil([&] { return page->shown() == c.shown; }));
        QToolButton* back = page->topBar()->backButton();
        EXPECT_FALSE(back->icon().isNull());
        EXPECT_TRUE(back->isVisible());
        EXPECT_EQ(back->toolTip(), plainToolTip(QStringLiteral("Back")));
        // The title is the top bar's title style, not body text.
        const AppTheme& theme = ThemeContext::instance().theme();
        EXPECT_EQ(page->topBar()->title()->text(), c.artifact.fileName);
        // Compares size and weight, the two traits that set the title style apart here, rather
        // than the whole font.
        EXPECT_EQ(page->topBar()->title()->font().pixelSize(), theme.text.titleLarge.font().pixelSize());
        EXPECT_EQ(page->topBar()->title()->font().weight(), theme.text.titleLarge.font().weight());
        if (c.shown == ArtifactPreview::Shown::failed) {
            // The retry is a text button, not a filled one.
            EXPECT_EQ(page->retryButton()->property("appButton").toString(), QStringLiteral("text"));
        }
        navigator->pop();
        EXPECT_TRUE(waitUntil([&] { return previewing->done; }));
    }
}

// Opens pictures through the whole preview path, so the view is tested with the size and focus it
// gets inside its page.
class ArtifactImageViewTest : public ArtifactsTest {
protected:
    // Uses EXPECT because ASSERT macros can't stand in a function that returns a value. The caller
    // must pop the page and wait for previewing before opening another picture.
    ArtifactImageView* open(QSize size)
    {
        const AssistantArtifact artifact =
            artifactOf(dataAddress(QStringLiteral("image/png"), pngOf(size, Qt::darkGreen)),
                       AssistantArtifactKind::image, QStringLiteral("image/png"));
        previewing = startTask(previewArtifact(root, artifact, endpoint, services));
        EXPECT_TRUE(waitUntil([&] { return shownPreview() != nullptr; }));
        ArtifactPreview* page = shownPreview();
        EXPECT_TRUE(waitUntil([&] { return page->shown() == ArtifactPreview::Shown::image; }));
        // Handles the pending layout events, so the view has its final size before a test measures
        // it.
        drainEvents();
        return page->imageView();
    }
    // The picture's point under a place of the view.
    static QPointF pictureAt(const ArtifactImageView* view, QPointF at)
    {
        // Undoes the drawing: the view shows picture point p at origin + p * scale. With the
        // origin at (10, 0) and a scale of 0.5, the place (110, 50) is picture point (200, 100).
        return (at - view->pictureOrigin()) / view->scale();
    }
    // Qt counts 120 for one wheel notch; a positive delta zooms in.
    void ctrlWheel(ArtifactImageView* view, QPointF at, int delta)
    {
        QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        // sendEvent delivers before it returns, so the new scale can be read right after the call.
        QCoreApplication::sendEvent(view->viewport(), &wheel);
    }
    std::shared_ptr<TaskOutcome<void>> previewing;
};

TEST_F(ArtifactImageViewTest, OpensFittedAndZoomsAroundThePointer)
{
    // Both sides are below the decoding limits, so the picture keeps its 1600 by 1200 pixels and
    // the scale can be computed from them.
    ArtifactImageView* view = open({1600, 1200});
    const QSize viewport = view->viewport()->size();
    ASSERT_GT(viewport.width(), 0);
    // Fitted: the whole picture in view, nothing to pan.
    EXPECT_TRUE(view->isFitted());
    // The smaller of the two ratios fits both sides. In a viewport of 800 by 500 they would be 0.5
    // and about 0.417, and the second wins.
    EXPECT_NEAR(view->scale(), std::min(viewport.width() / 1600.0, viewport.height() / 1200.0), 1e-9);
    EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(view->verticalScrollBar()->maximum(), 0);
    // It takes the keys: + and - work without a click first.
    EXPECT_EQ(view->window()->focusWidget(), view);

    // Ctrl+wheel zooms in by a step per notch and keeps the point under the pointer.
    const QPointF at(viewport.width() * 0.3, viewport.height() * 0.4);
    // Taken before the zoom, to be compared with the picture point under the same place
    // afterwards.
    const QPointF before = pictureAt(view, at);
    const double fitted = view->scale();
    ctrlWheel(view, at, 120);
    EXPECT_NEAR(view->scale(), fitted * ArtifactImageView::kStep, 1e-9);
    EXPECT_FALSE(view->isFitted());
    EXPECT_GT(view->horizontalScrollBar()->maximum(), 0);
    const QPointF after = pictureAt(view, at);
    // Scroll bars hold whole pixels, so the point may shift by up to one view pixel, which is 1 /
    // scale in picture units.
    EXPECT_NEAR(after.x(), before.x(), 1.0 / view->scale() + 1e-6);
    EXPECT_NEAR(after.y(), before.y(), 1.0 / view->scale() + 1e-6);

    // A drag pans: the picture follows the pointer.
    const int h = view->horizontalScrollBar()->value();
    // Dragging 20 pixels to the left moves the picture left, so the scroll bar's value grows by
    // 20.
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
    QTest::mouseMove(view->viewport(), QPoint(180, 200));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(180, 200));
    EXPECT_EQ(view->horizontalScrollBar()->value(), h + 20);

    // The keys: + and - step, 0 goes back to the fitted view.
    const double zoomed = view->scale();
    QTest::keyClick(view, Qt::Key_Plus);
    EXPECT_NEAR(view->scale(), zoomed * ArtifactImageView::kStep, 1e-9);
    QTest::keyClick(view, Qt::Key_Minus);
    QTest::keyClick(view, Qt::Key_Minus);
    // One step in and two out leave one step below zoomed, which is the fitted scale again. The
    // key 0 must then restore the fitted state itself and not just a similar scale.
    EXPECT_NEAR(view->scale(), zoomed / ArtifactImageView::kStep, 1e-9);
    QTest::keyClick(view, Qt::Key_0);
    EXPECT_TRUE(view->isFitted());
    EXPECT_DOUBLE_EQ(view->scale(), fitted);
    navigator->pop();
    EXPECT_TRUE(waitUntil([&] { return previewing->done; }));
}

TEST_F(ArtifactImageViewTest, ZoomStaysWithinTheFittedViewAndTheDecodedBounds)
{
    // A least of -1 means the view's own minimumScale() is used, as the fitted scale of the tall
    // picture depends on the window's size. Its most follows from the side limit: 16384 / 8192 =
    // 2.
    const struct {
        const char* what;
        QSize size;
        double least;
        double most;
    } cases[] = {
        // Smaller than the view: never shown below its own pixels, up to eight times them.
        {"a small picture", {100, 80}, 1.0, ArtifactImageView::kMaxZoom},
        // The tallest a preview decodes (2048 by four times that): no side past 16384 pixels.
        {"the tallest decoded picture", {512, 8192}, -1, 2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ArtifactImageView* view = open(c.size);
        const double least = c.least > 0 ? c.least : view->minimumScale();
        // A picture opens at its lower bound, so the zoom range starts at the first view.
        EXPECT_DOUBLE_EQ(view->scale(), least);
        // Far more notches than the range needs, so the scale has to stop at the bound exactly
        // rather than overshoot it.
        for (int i = 0; i < 40; ++i)
            ctrlWheel(view, QPointF(10, 10), 120);
        EXPECT_DOUBLE_EQ(view->scale(), c.most);
        // Holds for both rows, though it is the deciding bound only for the tall picture; the
        // small one is stopped earlier by kMaxZoom.
        EXPECT_LE(std::max(c.size.width(), c.size.height()) * view->scale(),
                  ArtifactImageView::kMaxShownSide);
        // Twice as many steps out as in, to show that the lower bound holds as well, this time by
        // the keys.
        for (int i = 0; i < 80; ++i)
            QTest::keyClick(view, Qt::Key_Minus);
        EXPECT_DOUBLE_EQ(view->scale(), least);
        navigator->pop();
        EXPECT_TRUE(waitUntil([&] { return previewing->done; }));
    }
}

} // namespace
} // namespace velk::test
