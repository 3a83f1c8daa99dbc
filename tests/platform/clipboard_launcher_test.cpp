/*
 * Checks the Qt clipboard and URL launcher against Qt's own clipboard and desktop services, then
 * checks that the fakes can produce the failures other tests need. Calls go through finish, whose
 * outcome carries done, value and error. The clipboard is shared by the whole process, so a test
 * first puts there what it is going to read. URLs come back through a handler registered for a
 * private scheme, which keeps a browser out of the run.
 */
#include "platform/widgets/qt_clipboard.h"
#include "platform/widgets/qt_url_launcher.h"

#include "platform_tasks.h"
#include "support/fake_clipboard.h"
#include "support/fake_url_launcher.h"

#include <QBuffer>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <utility>

#include <gtest/gtest.h>

using namespace velk;
using namespace velk::test;

namespace {

// Takes the addresses QDesktopServices hands to a registered scheme handler.
class RecordingUrlHandler : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Qt finds this slot by the name given to setUrlHandler, so renaming it means changing that
    // string too.
    void openUrl(const QUrl& url) { urls.append(url); }
};

// Puts a small green picture on the clipboard.
void putPicture()
{
    // The sides differ, so a swapped width and height would show in the size check; the colour is
    // opaque, so PNG gives it back exactly.
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(QColor(10, 200, 30));
    QGuiApplication::clipboard()->setImage(image);
}

} // namespace

TEST(QtClipboard, ReadsBackWhatItWroteAndMarksSecrets)
{
    QtClipboard clipboard;
    // Mixes ASCII, signs beyond ASCII and an emoji, which takes two UTF-16 units, so a lossy
    // conversion on the way would show.
    const QString text = QStringLiteral("128 + 64 = 192 · ÷ 🙂");
    const auto plain = finish(clipboard.setText(text));
    ASSERT_TRUE(plain.done);
    EXPECT_FALSE(plain.error) << errorMessage(plain.error);
    EXPECT_EQ(finish(clipboard.text()).value, std::optional<QString>(text));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    // Ordinary text must not carry the hint; otherwise finding it on the secret below would prove
    // nothing.
    EXPECT_FALSE(data->hasFormat(QString::fromLatin1(QtClipboard::passwordManagerHint)));

    const QString secret = QStringLiteral("velk-nearby://pair?key=abc");
    ASSERT_FALSE(finish(clipboard.setText(secret, ClipboardContent::secret)).error);
    // Fetched again because writing to the clipboard replaces its data, and the earlier pointer
    // may no longer be valid.
    data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->text(), secret);
    EXPECT_EQ(data->data(QString::fromLatin1(QtClipboard::passwordManagerHint)), QByteArrayLiteral("secret"));
}

TEST(QtClipboard, GivesTheImageAsPngAndNoneWithoutOne)
{
    QtClipboard clipboard;
    QGuiApplication::clipboard()->setText(QStringLiteral("no picture"));
    const auto none = finish(clipboard.imagePng());
    ASSERT_FALSE(none.error) << errorMessage(none.error);
    // There are two layers here: the outer value is what the call delivered, the inner one says
    // whether there was a picture. No picture is an ordinary answer, not an error.
    EXPECT_FALSE(none.value->has_value());

    putPicture();
    const auto png = finish(clipboard.imagePng());
    ASSERT_FALSE(png.error) << errorMessage(png.error);
    ASSERT_TRUE(png.value->has_value());
    // These eight bytes are the signature that opens a PNG file; decoding the data then shows that
    // the rest holds the picture too.
    EXPECT_TRUE(png.value->value().startsWith("\x89PNG\r\n\x1a\n"));
    const QImage back = QImage::fromData(png.value->value(), "PNG");
    EXPECT_EQ(back.size(), QSize(3, 2));
    EXPECT_EQ(back.pixelColor(1, 1), QColor(10, 200, 30));
}

// Where the X clipboard cannot be read aside (here, the offscreen platform) the text comes from Qt.
TEST(QtClipboard, ReadsAPasteFromQtWhereThereIsNoXServer)
{
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        GTEST_SKIP() << "on X the read goes aside";
    QtClipboard clipboard;
    const QString text = QStringLiteral("Grüße 🙂");
    QGuiApplication::clipboard()->setText(text);
    // The text takes 12 bytes in UTF-8 though it shows as 7 characters; it has to come back whole
    // under the cap worked out from 3.
    EXPECT_EQ(finish(clipboard.textUpTo(clipboardByteCap(3))).value, std::optional<QString>(text));
    QGuiApplication::clipboard()->clear();
    const auto none = finish(clipboard.textUpTo(64));
    ASSERT_TRUE(none.value);
    EXPECT_FALSE(none.value->has_value());

    QGuiApplication::clipboard()->setText(text);
    QObject receiver;
    std::optional<PastedText> delivered;
    readClipboardText(&receiver, 64, PasteSource::clipboard,
                      [&delivered](PastedText pasted) { delivered = pasted; });
    // Nothing to wait for without an X server: the text is there at once.
    ASSERT_TRUE(delivered);
    EXPECT_EQ(delivered->outcome, PastedText::Outcome::text);
    EXPECT_EQ(delivered->text, text);
    // This platform has no primary selection: the middle-click paste brings nothing.
    delivered.reset();
    // Without the reset above, the earlier paste would satisfy the next check even if this call
    // never ran its callback.
    readClipboardText(&receiver, 64, PasteSource::selection,
                      [&delivered](PastedText pasted) { delivered = pasted; });
    ASSERT_TRUE(delivered);
    EXPECT_EQ(delivered->outcome, PastedText::Outcome::none);
    QGuiApplication::clipboard()->clear();
}

TEST(FakeClipboard, ReportsARefusedOrRewrittenWriteAsFailed)
{
    // One row sets up the fake: refuse turns the write down, readBackAs replaces what is read
    // afterwards, and fails says whether ClipboardError is expected. In the third row the write is
    // accepted, but "other" comes back instead of "text", and that counts as a failure.
    struct Case {
        const char* name;
        bool refuse;
        std::optional<QString> readBackAs;
        bool fails;
    };
    const Case cases[] = {
        {"kept", false, std::nullopt, false},
        {"refused", true, std::nullopt, true},
        {"rewritten by a clipboard manager", false, QStringLiteral("other"), true},
    };
    for (const Case& c : cases) {
        FakeClipboard clipboard;
        clipboard.refuseWrites = c.refuse;
        clipboard.readBackAs = c.readBackAs;
        const auto outcome = finish(clipboard.setText(QStringLiteral("text"), ClipboardContent::secret));
        EXPECT_EQ(raised<ClipboardError>(outcome.error), c.fails) << c.name;
        // An attempt is recorded even when it is refused, along with the kind of content it was
        // given.
        ASSERT_EQ(clipboard.attempts.size(), 1) << c.name;
        EXPECT_EQ(clipboard.attempts.front().content, ClipboardContent::secret) << c.name;
    }
}

TEST(QtUrlLauncher, HandsTheAddressToTheSystemAndReportsItsAnswer)
{
    RecordingUrlHandler handler;
    QDesktopServices::setUrlHandler(QStringLiteral("velk-test"), &handler, "openUrl");
    QtUrlLauncher launcher;
    const QUrl url(QStringLiteral("velk-test://open/a%20b?x=1"));
    EXPECT_EQ(finish(launcher.open(url)).value, true);
    ASSERT_EQ(handler.urls.size(), 1);
    // Both sides are compared fully encoded, so the space must still be %20 after passing through
    // the system call.
    EXPECT_EQ(handler.urls.front().toString(QUrl::FullyEncoded), url.toString(QUrl::FullyEncoded));
    // The handler is a local object, so the scheme lets go of it before it is destroyed.
    QDesktopServices::unsetUrlHandler(QStringLiteral("velk-test"));

    // Nothing to hand over: refused without asking the system.
    EXPECT_EQ(finish(launcher.open(QUrl())).value, false);
    // The bracket of the IPv6 host is never closed, which makes this URL invalid rather than
    // empty; both kinds must be refused.
    EXPECT_EQ(finish(launcher.open(QUrl(QStringLiteral("http://[::1")))).value, false);
}

TEST(FakeUrlLauncher, DrivesARefusedAndAFailingOpen)
{
    FakeUrlLauncher launcher;
    const QUrl url(QStringLiteral("https://example.org/"));
    launcher.answer = FakeUrlLauncher::Answer::refuse;
    EXPECT_EQ(finish(launcher.open(url)).value, false);
    launcher.answer = FakeUrlLauncher::Answer::raise;
    EXPECT_TRUE(raised<UrlLaunchError>(finish(launcher.open(url)).error));
    // Both opens are recorded, the refused one and the one that raised.
    EXPECT_EQ(launcher.opened, (QList<QUrl>{url, url}));
}

#include "clipboard_launcher_test.moc"
