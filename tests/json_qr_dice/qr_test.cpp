/*
 * Tests a QR code tool by decoding what it draws instead of comparing pixels, so a layout change
 * passes as long as a reader still gets the text back. The first tests call the encoding and
 * scan-picking functions directly. The widget tests load the fixture, build QrToolContent views
 * over one shared input, type or paste into the field, press generate and then inspect the
 * preview, result bar, messages and usage count. Page and card views of the same input are opened
 * together to show which state they share and which belongs to one view.
 */
#include "core/widgets/limited_line_edit.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/domain/qr/tool_qr.h"
#include "features/toolbox/presentation/shared/tool_result.h"
#include "features/toolbox/presentation/shared/tool_sharing.h"
#include "features/toolbox/presentation/tools/qr_tool_content.h"
#include "features/toolbox/presentation/tools/tool_text_fields.h"
#include "toolbox_tools/tools_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <ZXing/ReadBarcode.h>

#include <gtest/gtest.h>

namespace velk::test {
namespace {

// What a scanner reads from the symbol drawn as the preview draws it.
std::optional<QString> readBack(const QImage& drawn)
{
    // Eight-bit gray gives one byte per pixel, which is the layout the Lum view below expects.
    const QImage gray = drawn.convertToFormat(QImage::Format_Grayscale8);
    // The view only points at the pixels, so gray must outlive the read. The row stride is passed
    // because QImage pads rows to four bytes: an image 21 pixels wide has rows of 24 bytes.
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                int(gray.bytesPerLine()));
    const ZXing::Result result =
        ZXing::ReadBarcode(view, ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode));
    // Nothing decoded gives nullopt, which compares unequal to any expected text, so an unreadable
    // drawing fails the caller's check.
    if (!result.isValid())
        return std::nullopt;
    return QString::fromStdWString(result.text());
}

QImage drawn(const QrSymbol& symbol)
{
    // The widget lives only for this call; the rendered image is returned by value and outlives
    // it.
    ToolQrPreview preview(symbol, DevicePlatform::linuxDesktop);
    preview.resize(300, 300);
    preview.show();
    return preview.render();
}

TEST(ToolQr, EncodesBytesAtLevelMInTheSmallestVersion)
{
    const std::optional<QrSymbol> hello = validateToolQr(QStringLiteral("hello"));
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->version, 1);
    // A symbol's side is 17 + 4 × version modules, so version 1 gives 21.
    EXPECT_EQ(hello->size, 21);
    EXPECT_EQ(readBack(drawn(*hello)), QStringLiteral("hello"));
    const std::optional<QrSymbol> spaced = validateToolQr(QStringLiteral(" a "));
    ASSERT_TRUE(spaced);
    // Surrounding spaces are part of the content and must survive encoding.
    EXPECT_EQ(readBack(drawn(*spaced)), QStringLiteral(" a "));

    // Version 40 at level M holds 2331 bytes in byte mode. Each x is one byte, so this text fills
    // the largest symbol exactly and one more character must be refused.
    const std::optional<QrSymbol> full = validateToolQr(QString(2331, u'x'));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->version, 40);
    EXPECT_FALSE(validateToolQr(QString(2332, u'x')));
    // 800 characters of three UTF-8 bytes each are 2400 bytes.
    EXPECT_FALSE(validateToolQr(QString(800, QChar(0x20AC))));
}

TEST(ToolQr, ValueIsTheFirstQrCodeWithText)
{
    using F = ScannedCode::Format;
    EXPECT_EQ(qrValue(std::nullopt), std::nullopt);
    EXPECT_EQ(qrValue(QList<ScannedCode>{}), std::nullopt);
    // A QR entry with empty text counts as no value, and a non-QR entry is passed over even though
    // it has text.
    EXPECT_EQ(qrValue(QList<ScannedCode>{{F::other, "x"}, {F::qr, ""}}), std::nullopt);
    EXPECT_EQ(qrValue(QList<ScannedCode>{{F::other, "x"}, {F::qr, "t"}}), QStringLiteral("t"));
    EXPECT_EQ(qrValue(QList<ScannedCode>{{F::qr, "a"}, {F::qr, "b"}}), QStringLiteral("a"));
}

class QrToolTest : public ToolsTest {
protected:
    // Builds the page form of the tool (third argument true); the tests pass false for a card.
    // Both take the same inputs->qr(), which is how an edit in one reaches the other.
    QrToolContent* make(DevicePlatform platform = DevicePlatform::linuxDesktop)
    {
        return show(new QrToolContent(controller.get(), inputs->qr(), true, {}, platform), 600);
    }
    qsizetype uses() const
    {
        // A tool that has not been used has no entry in the record, which is read as zero.
        const auto it = controller->record().usage().find(DashboardTool::qr);
        return it == controller->record().usage().end() ? 0 : it.value();
    }
};

TEST_F(QrToolTest, GenerateShowsTheCodeOrSaysWhatIsWrong)
{
    load();
    QrToolContent* tool = make();
    // Blank input is rejected with its own message, although spaces around real text are kept.
    QTest::keyClicks(tool->field(), QStringLiteral("   "));
    QTest::mouseClick(tool->generateButton(), Qt::LeftButton);
    EXPECT_EQ(tool->errorLine()->text(), QStringLiteral("Check the input and try again."));
    EXPECT_FALSE(tool->errorLine()->isHidden());
    EXPECT_EQ(tool->preview(), nullptr);

    tool->field()->selectAll();
    // 800 characters are well under the field's limit of 3000, yet their 2400 bytes exceed the
    // 2331 a symbol can hold. The field therefore accepts text that only generating can refuse.
    tool->field()->insertPlainText(QString(800, QChar(0x20AC)));
    QTest::mouseClick(tool->generateButton(), Qt::LeftButton);
    EXPECT_EQ(tool->errorLine()->text(), QStringLiteral("Shorten the text and try again."));
    // Neither failed attempt may count as a use; only the successful one below raises the count to
    // 1.
    EXPECT_EQ(uses(), 0);

    tool->field()->selectAll();
    tool->field()->insertPlainText(QStringLiteral(" hello "));
    QTest::mouseClick(tool->generateButton(), Qt::LeftButton);
    drainEvents();
    tool->resize(tool->width(), tool->sizeHint().height()); // as the page's scroll area would
    drainEvents();
    EXPECT_TRUE(tool->errorLine()->isHidden());
    ASSERT_NE(tool->preview(), nullptr);
    ASSERT_NE(tool->resultBar(), nullptr);
    EXPECT_EQ(tool->resultBar()->text(), QStringLiteral(" hello "));
    EXPECT_EQ(readBack(tool->preview()->render()), QStringLiteral(" hello "));
    EXPECT_EQ(uses(), 1);

    // Linux: no scanning, no sharing, and the text says why.
    EXPECT_FALSE(tool->unavailableLine()->isHidden());
    EXPECT_EQ(tool->preview()->shareButton(), nullptr);

    // A card opened now shows the same code; an edit removes code and result on both.
    QrToolContent* card =
        show(new QrToolContent(controller.get(), inputs->qr(), false, {}, DevicePlatform::linuxDesktop));
    ASSERT_NE(card->preview(), nullptr);
    // The key goes to the page's field only, so the card losing its preview shows that the result
    // is shared, not held per view.
    QTest::keyClicks(tool->field(), QStringLiteral("x"));
    EXPECT_EQ(tool->preview(), nullptr);
    EXPECT_EQ(tool->resultBar(), nullptr);
    EXPECT_EQ(card->preview(), nullptr);
}

// The field counts its characters under itself ("N/3000", at its trailing end), card and page
// alike, and turns to the error colour at the limit, where typing stops.
TEST_F(QrToolTest, TheFieldShowsACharacterCounter)
{
    load();
    QrToolContent* page = make();
    QrToolContent* card =
        show(new QrToolContent(controller.get(), inputs->qr(), false, {}, DevicePlatform::linuxDesktop));
    ASSERT_NE(page->counter(), nullptr);
    EXPECT_TRUE(page->counter()->isVisible());
    EXPECT_EQ(page->counter()->text(), QStringLiteral("0/3000"));
    // Right under the field.
    const QRect field(page->field()->mapTo(page, QPoint(0, 0)), page->field()->size());
    // Both rectangles are mapped into the page's coordinates so they can be compared whatever
    // widgets lie between.
    const QRect counter(page->counter()->mapTo(page, QPoint(0, 0)), page->counter()->size());
    EXPECT_GE(counter.top(), field.bottom());
    EXPECT_LE(counter.top() - field.bottom(), 12);

    // Characters as a reader counts them: a flag of two code points is one.
    QTest::keyClicks(page->field(), QStringLiteral("hi "));
    page->field()->insertPlainText(QStringLiteral("\U0001F1EF\U0001F1F5"));
    // Three characters from "hi " plus one flag make 4, while the same text is 7 UTF-16 units
    // long, because each half of the flag is a surrogate pair.
    EXPECT_EQ(page->counter()->text(), QStringLiteral("4/3000"));
    EXPECT_EQ(card->counter()->text(), QStringLiteral("4/3000"));

    page->field()->selectAll();
    // Replacing the selection with 3100 characters keeps 3000, so the limit holds for inserted
    // text as well as typing.
    page->field()->insertPlainText(QString(3100, u'x'));
    EXPECT_EQ(inputs->qr()->controller()->text().size(), 3000);
    EXPECT_EQ(page->counter()->text(), QStringLiteral("3000/3000"));
}

// A paste cut at the field's limit is told under the field, as the text tool tells it; an edit
// that fits takes the line away.
TEST_F(QrToolTest, APasteCutAtTheLimitIsToldUnderTheField)
{
    load();
    QrToolContent* page = make();
    QrToolContent* card =
        show(new QrToolContent(controller.get(), inputs->qr(), false, {}, DevicePlatform::linuxDesktop));
    EXPECT_TRUE(page->cutLine()->isHidden());

    QApplication::clipboard()->setText(QString(3500, u'q'));
    page->field()->setFocus();
    page->field()->paste();
    EXPECT_EQ(inputs->qr()->controller()->text(), QString(3000, u'q'));
    // The cursor ends after the kept text, not at the 3500 the full paste would have reached.
    EXPECT_EQ(page->field()->textCursor().position(), 3000);
    EXPECT_FALSE(page->cutLine()->isHidden());
    EXPECT_EQ(page->cutLine()->text(), QStringLiteral("The text was cut to its first 3,000 characters."));
    // The text is shared but the notice is not: only the view that took the paste shows it.
    EXPECT_TRUE(card->cutLine()->isHidden());
    // Under the field and its counter, above the buttons.
    EXPECT_GT(page->cutLine()->y(), page->counter()->geometry().bottom());
    EXPECT_LT(page->cutLine()->geometry().bottom(), page->generateButton()->mapTo(page, QPoint(0, 0)).y());

    // Backspace leaves 2999 characters, so the one-character paste below lands exactly on 3000
    // without being cut.
    QTest::keyClick(page->field(), Qt::Key_Backspace);
    EXPECT_TRUE(page->cutLine()->isHidden());
    // A paste that fits says nothing.
    QApplication::clipboard()->setText(QStringLiteral("z"));
    page->field()->paste();
    EXPECT_EQ(inputs->qr()->controller()->text().size(), 3000);
    EXPECT_TRUE(page->cutLine()->isHidden());
    // The clipboard belongs to the whole application, so it is emptied rather than left holding
    // this test's text.
    QApplication::clipboard()->clear();
}

// Stands in for the platform's share service and keeps the attached pictures instead of opening a
// share dialog.
class RecordingShare : public ToolShareService {
public:
    QCoro::Task<> share(std::optional<QString>, std::optional<QRect>,
                        std::optional<QString> attachment) override
    {
        // The attachment is a file path. The picture is loaded during the call, so the test does
        // not depend on the file remaining afterwards; a file that is not PNG yields a null image
        // and fails the size check.
        if (attachment)
            images.append(QImage(*attachment, "PNG"));
        co_return;
    }
    QList<QImage> images;
};

TEST_F(QrToolTest, OnWindowsTheCodeIsSharedAsA256PixelPng)
{
    load();
    auto share = std::make_shared<RecordingShare>();
    setToolShareService(share);
    // The platform is an argument, so the Windows behaviour is exercised on whatever system runs
    // the test.
    QrToolContent* tool = make(DevicePlatform::windows);
    QTest::keyClicks(tool->field(), QStringLiteral("hello"));
    QTest::mouseClick(tool->generateButton(), Qt::LeftButton);
    drainEvents();
    tool->resize(tool->width(), tool->sizeHint().height()); // as the page's scroll area would
    drainEvents();
    ASSERT_NE(tool->preview(), nullptr);
    ASSERT_NE(tool->preview()->shareButton(), nullptr);
    QTest::mouseClick(tool->preview()->shareButton(), Qt::LeftButton);
    // The click may return before the share has happened, so the test waits for a picture to
    // arrive.
    ASSERT_TRUE(waitUntil([&] { return !share->images.isEmpty(); }));
    // The service is set globally and is reset here; the local pointer still keeps the recorded
    // images alive for the checks below.
    setToolShareService(nullptr);
    const QImage image = share->images.first();
    EXPECT_EQ(image.size(), QSize(256, 256));
    // A QR symbol's own top-left module is dark, so an opaque white corner shows that the picture
    // includes a margin around the code.
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(readBack(image), QStringLiteral("hello"));
}

} // namespace
} // namespace velk::test
