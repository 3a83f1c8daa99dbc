/*
 * Checks QR scanning from the tool's buttons down to the pixels. Most tests put the tool in a
 * window with a page navigator and a message bar, and replace file picker and image scanner by
 * fakes that answer at once or wait at a gate, so a test can act in the middle of a scan. A scan
 * goes from the picker to the scanner to the shared inputs, and from there to each tool that shows
 * them. Other tests feed generated pictures to the real reader, alone or behind the fake picker,
 * and one drives the real file dialog.
 */
#include "features/toolbox/application/dashboard_record.h"
#include "json_qr_dice/qr_scan_fakes.h"

#include "core/app_services/page_navigator.h"
#include "core/app_services/transient_message_bar.h"
#include "features/toolbox/domain/qr/tool_qr.h"
#include "features/toolbox/presentation/shared/tool_result.h"
#include "features/toolbox/presentation/tools/qr_tool_content.h"
#include "features/toolbox/presentation/tools/scan_qr_page.h"
#include "features/toolbox/presentation/tools/tool_text_fields.h"
#include "platform/qr_code_reading.h"
#include "platform/widgets/qr_picture_reading.h"
#include "platform/widgets/qt_image_file_picker.h"
#include "platform/widgets/zxing_qr_image_scanner.h"
#include "toolbox_tools/tools_fixture.h"

#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

#include <gtest/gtest.h>

namespace velk::test {
namespace {

// The first message stands for a pick or a file that failed, the second for a picture that was
// read but held no usable QR text.
const QString imageFailed = QStringLiteral("Couldn’t read the image. Try another file.");
const QString imageNotFound = QStringLiteral("No QR code was found in this image.");

// The symbol drawn black on white (or on nothing), `scale` pixels a module, with a four-module
// quiet zone, placed at `at` in a picture of `size` (the symbol's own size when empty).
QImage pictureOf(const QrSymbol& symbol, int scale, bool transparent = false, QSize size = {}, QPoint at = {})
{
    // Four light modules on each side make the 8. A symbol of 21 modules at scale 4 gives (21 + 8)
    // * 4 = 116 pixels.
    const int side = (symbol.size + 8) * scale;
    if (size.isEmpty())
        size = QSize(side, side);
    QImage picture(size, transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it has to be filled before only the dark modules are
    // painted.
    picture.fill(transparent ? Qt::transparent : Qt::white);
    QPainter painter(&picture);
    if (!transparent && at != QPoint())
        painter.fillRect(QRect(at, QSize(side, side)), Qt::white);
    // Light modules are left to the background, so on a transparent picture they are transparent
    // too. The 4 added to x and y skips the quiet zone.
    for (int y = 0; y < symbol.size; ++y) {
        for (int x = 0; x < symbol.size; ++x) {
            if (symbol.dark(x, y))
                painter.fillRect(at.x() + (x + 4) * scale, at.y() + (y + 4) * scale, scale, scale, Qt::black);
        }
    }
    return picture;
}

// EXPECT_TRUE does not leave the function, so a text that cannot be encoded gives a null image;
// saving that fails and reports a second time.
QImage qrPicture(const QString& text, int scale = 4)
{
    const std::optional<QrSymbol> symbol = validateToolQr(text);
    EXPECT_TRUE(symbol) << text.toStdString();
    return symbol ? pictureOf(*symbol, scale) : QImage();
}

// A Code 128 barcode: a code, but not a QR code.
QImage code128Picture()
{
    // The margin keeps light space around the bars, which a barcode reader needs to find their
    // start and end.
    const ZXing::BitMatrix bars = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::Code128)
                                      .setMargin(20)
                                      .encode(std::string("x-12345"), 400, 120);
    QImage picture(bars.width(), bars.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < bars.height(); ++y)
        for (int x = 0; x < bars.width(); ++x)
            picture.setPixel(x, y, bars.get(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return picture;
}

// Extends the toolbox fixture with the window around the tool, the two fakes and a folder for
// picture files.
class QrScanTest : public ToolsTest {
protected:
    void SetUp() override
    {
        // The base comes first, as open() below relies on its controller and inputs.
        ToolsTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        picker = std::make_shared<ScriptedImagePicker>();
        scanner = std::make_shared<ScriptedQrScanner>();
    }

    void TearDown() override
    {
        // The tool in the window works on the base fixture's controller and inputs, so it has to
        // be gone before the base class cleans up.
        window.reset();
        ToolsTest::TearDown();
    }

    // The tool at the root of a window with a page navigator and a message bar, as the app has.
    QrToolContent* open(DevicePlatform platform = DevicePlatform::macOS, QrScanServices services = {})
    {
        // The fakes step in only when a caller gives neither service; a caller that gives one has
        // to give both.
        if (!services.picker && !services.scanner)
            services = {picker, scanner};
        // A further call replaces the window and destroys the earlier tool with it, so pointers
        // from the call before must not be used again. The navigator and message pointers are set
        // anew just below.
        window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        navigator = new PageNavigator(window.get());
        column->addWidget(navigator);
        messages = new TransientMessageBar(window.get());
        // Made without a parent; it joins the window when it becomes the navigator's root page.
        auto* root = new QWidget;
        auto* rootColumn = new QVBoxLayout(root);
        auto* tool =
            new QrToolContent(controller.get(), inputs->qr(), true, {}, platform, root, std::move(services));
        rootColumn->addWidget(tool);
        rootColumn->addStretch(1);
        navigator->setRootPage(root);
        window->resize(600, 900);
        window->show();
        drainEvents();
        return tool;
    }

    // An empty string means that no message is showing, which the tests compare against when a
    // scan has to stay silent.
    QString lastMessage() const { return messages && messages->isShowing() ? messages->text() : QString(); }
    qsizetype uses() const
    {
        // A tool that was never used has no entry in the record, which counts as 0.
        const auto it = controller->record().usage().find(DashboardTool::qr);
        return it == controller->record().usage().end() ? 0 : it.value();
    }
    // Replaces the content by real key strokes, so it counts as an edit by the user. An empty text
    // would send no key and leave the old content in place.
    void type(QrToolContent* tool, const QString& text)
    {
        tool->field()->selectAll();
        QTest::keyClicks(tool->field(), text);
    }
    void generate(QrToolContent* tool, const QString& text)
    {
        type(tool, text);
        QTest::mouseClick(tool->generateButton(), Qt::LeftButton);
        drainEvents();
    }
    // Starts a picture scan and lets it run as far as the fakes allow.
    void scanImage(QrToolContent* tool)
    {
        // With a closed gate in a fake the tool is still busy on return. Without one, callers
        // still wait for the end of the scan before they look at the result.
        QTest::mouseClick(tool->scanImageButton(), Qt::LeftButton);
        drainEvents();
    }
    // Without a format, Qt takes it from the suffix of the name; a quality of -1 is Qt's default.
    QString save(const QImage& picture, const QString& name, const char* format = nullptr, int quality = -1)
    {
        const QString path = folder.filePath(name);
        EXPECT_TRUE(picture.save(path, format, quality)) << name.toStdString();
        return path;
    }
    // Null when another page, or none, is on top.
    ScanQrPage* scanPage() const { return qobject_cast<ScanQrPage*>(navigator->topPage()); }

    QTemporaryDir folder;
    std::shared_ptr<ScriptedImagePicker> picker;
    std::shared_ptr<ScriptedQrScanner> scanner;
    // Owns the navigator and the message bar through Qt parenting; the two raw pointers below are
    // good only as long as this window lives.
    std::unique_ptr<QWidget> window;
    PageNavigator* navigator = nullptr;
    TransientMessageBar* messages = nullptr;
};

TEST_F(QrScanTest, ScanningIsOfferedOnAndroidIosAndMacOsOnly)
{
    load();
    // The platform is passed in, so all the rows run on whichever system builds the tests.
    const struct {
        DevicePlatform platform;
        bool scans;
    } cases[] = {
        {DevicePlatform::android, true},       {DevicePlatform::iOS, true},
        {DevicePlatform::macOS, true},         {DevicePlatform::windows, false},
        {DevicePlatform::linuxDesktop, false}, {DevicePlatform::other, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.platform));
        QrToolContent* tool = open(c.platform);
        EXPECT_EQ(QrToolContent::canScan(c.platform), c.scans);
        EXPECT_EQ(tool->canScan(), c.scans);
        // Where scanning is not offered the buttons are not merely hidden: they do not exist, and
        // code that uses them has to expect null.
        EXPECT_EQ(tool->scanButton() != nullptr, c.scans);
        EXPECT_EQ(tool->scanImageButton() != nullptr, c.scans);
        EXPECT_EQ(tool->unavailableLine()->isVisible(), !c.scans);
        if (c.scans) {
            EXPECT_TRUE(tool->scanButton()->isVisible());
            EXPECT_EQ(tool->scanButton()->text(), QStringLiteral("Scan QR code"));
            EXPECT_EQ(tool->scanImageButton()->text(), QStringLiteral("Scan an image"));
        } else {
            EXPECT_EQ(
                tool->unavailableLine()->text(),
                QStringLiteral("Camera scanning is unavailable. Paste the text or open this tool on a device "
                               "with a camera."));
        }
    }
}

// Runs a whole scan for each outcome, always from a tool that already shows a generated code, so
// that what a failed scan leaves alone can be seen as well.
TEST_F(QrScanTest, PictureScanOutcomes)
{
    load();
    using F = DetectedCode::Format;
    struct Case {
        const char* name;
        std::optional<PickedFile> picked;
        bool pickFails;
        QList<DetectedCode> codes;
        bool scanFails;
        QString message;
        std::optional<QString> value; // what the field and the result bar end with
    };
    // The last row passes over the other barcode and the empty QR text, takes " t " with its
    // spaces and ignores "u", which comes later.
    const PickedFile file{QStringLiteral("/pictures/code.png")};
    const Case cases[] = {
        {"cancelled pick says nothing", std::nullopt, false, {}, false, QString(), std::nullopt},
        {"a file without a path", PickedFile{QString()}, false, {}, false, imageFailed, std::nullopt},
        {"the picker fails", file, true, {}, false, imageFailed, std::nullopt},
        {"the picture cannot be read", file, false, {}, true, imageFailed, std::nullopt},
        {"no code at all", file, false, {}, false, imageNotFound, std::nullopt},
        {"only another kind of barcode", file, false, {{F::other, "x"}}, false, imageNotFound, std::nullopt},
        {"only an empty QR code", file, false, {{F::qr, ""}}, false, imageNotFound, std::nullopt},
        {"the first QR text wins, spaces kept",
         file,
         false,
         {{F::other, "x"}, {F::qr, ""}, {F::qr, " t "}, {F::qr, "u"}},
         false,
         QString(),
         QStringLiteral(" t ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The inputs outlive the window, so without this the result of the row before would appear
        // in the new tool.
        inputs->qr()->outcome()->setValue(std::nullopt);
        QrToolContent* tool = open();
        generate(tool, QStringLiteral("hello"));
        ASSERT_NE(tool->preview(), nullptr);
        // Taken after generating, because that counts as a use of its own.
        const qsizetype usesBefore = uses();
        picker->answer = c.picked;
        picker->fail = c.pickFails;
        scanner->answer = c.codes;
        scanner->fail = c.scanFails;
        // The fake collects paths over all rows; cleared, the list shows only this scan.
        scanner->paths.clear();

        scanImage(tool);
        // The fakes answer through coroutines, so the end is awaited instead of being assumed
        // after the click.
        ASSERT_TRUE(waitUntil([&] { return !tool->busy(); }));
        drainEvents();
        EXPECT_EQ(picker->lastContext, tool);
        EXPECT_EQ(picker->lastTitle, QStringLiteral("Scan an image"));
        // The scanner only sees a picked file with a path.
        const bool scanned = c.picked && !c.picked->path.isEmpty() && !c.pickFails;
        EXPECT_EQ(scanner->paths, scanned ? QStringList{c.picked->path} : QStringList{});
        EXPECT_EQ(lastMessage(), c.message);
        // Field and button have to come back after each outcome, also when a fake threw.
        EXPECT_TRUE(tool->field()->isEnabled());
        EXPECT_TRUE(tool->generateButton()->isEnabled());
        if (c.value) {
            // A scanned text replaces the input and shows in the result bar, without a code image.
            EXPECT_EQ(tool->field()->toPlainText(), *c.value);
            EXPECT_EQ(inputs->qr()->controller()->text(), *c.value);
            ASSERT_NE(tool->resultBar(), nullptr);
            EXPECT_EQ(tool->resultBar()->text(), *c.value);
            // The preview of "hello" would no longer match the text, so it has to go.
            EXPECT_EQ(tool->preview(), nullptr);
            EXPECT_TRUE(tool->errorLine()->isHidden());
            EXPECT_EQ(uses(), usesBefore + 1);
        } else {
            // Nothing changes: the code generated before stays.
            EXPECT_EQ(tool->field()->toPlainText(), QStringLiteral("hello"));
            EXPECT_NE(tool->preview(), nullptr);
            ASSERT_NE(tool->resultBar(), nullptr);
            EXPECT_EQ(tool->resultBar()->text(), QStringLiteral("hello"));
            // Cancelled and failed scans are not counted as a use.
            EXPECT_EQ(uses(), usesBefore);
        }
    }
}

// Two views share one set of inputs: the tool that scanned and a card made afterwards.
TEST_F(QrScanTest, ScannedTextStaysUntilTheUserEditsIt)
{
    load();
    QrToolContent* tool = open();
    picker->answer = PickedFile{QStringLiteral("/p.png")};
    scanner->answer = {{DetectedCode::Format::qr, QStringLiteral("scanned")}};
    scanImage(tool);
    ASSERT_TRUE(waitUntil([&] { return tool->resultBar() != nullptr; }));
    // Set from code, so it does not count as an edit; the card opened now shows it too.
    auto* card = new QrToolContent(controller.get(), inputs->qr(), false, {}, DevicePlatform::macOS, nullptr,
                                   {picker, scanner});
    show(card);
    ASSERT_NE(card->resultBar(), nullptr);
    EXPECT_EQ(card->field()->toPlainText(), QStringLiteral("scanned"));
    // One key stroke in the tool ends the result in both views, which shows that the result
    // belongs to the shared inputs and not to a widget.
    QTest::keyClicks(tool->field(), QStringLiteral("!"));
    EXPECT_EQ(tool->resultBar(), nullptr);
    EXPECT_EQ(card->resultBar(), nullptr);
}

TEST_F(QrScanTest, ALongScannedTextIsKeptWhole)
{
    load();
    QrToolContent* tool = open();
    // A numeric code holds more characters than the field lets anyone type.
    const QString digits(5000, u'7');
    picker->answer = PickedFile{QStringLiteral("/p.png")};
    scanner->answer = {{DetectedCode::Format::qr, digits}};
    scanImage(tool);
    ASSERT_TRUE(waitUntil([&] { return tool->resultBar() != nullptr; }));
    EXPECT_EQ(tool->field()->toPlainText(), digits);
    EXPECT_EQ(tool->resultBar()->text(), digits);
}

TEST_F(QrScanTest, WhileAScanRunsTheFieldAndButtonsAreDisabled)
{
    load();
    QrToolContent* tool = open();
    type(tool, QStringLiteral("before"));
    // Two gates stop the same scan twice, first in the picker and then in the scanner, so the
    // disabled state can be checked in both phases.
    picker->hold = std::make_shared<ScanGate>();
    picker->answer = PickedFile{QStringLiteral("/p.png")};
    scanner->hold = std::make_shared<ScanGate>();
    scanner->answer = {{DetectedCode::Format::qr, QStringLiteral("read")}};

    scanImage(tool);
    // The first round finds the scan waiting in the picker. Opening that gate lets it run on to
    // the scanner, where the second round finds it.
    for (const std::shared_ptr<ScanGate>& gate : {picker->hold, scanner->hold}) {
        EXPECT_TRUE(tool->busy());
        EXPECT_FALSE(tool->field()->isEnabled());
        EXPECT_FALSE(tool->generateButton()->isEnabled());
        EXPECT_FALSE(tool->scanButton()->isEnabled());
        EXPECT_FALSE(tool->scanImageButton()->isEnabled());
        // No second scan and no generation meanwhile.
        QTest::mouseClick(tool->scanImageButton(), Qt::LeftButton);
        // Qt delivers no click to a disabled button, so the picker has still been called once and
        // no preview appears.
        QTest::mouseClick(tool->generateButton(), Qt::LeftButton);
        drainEvents();
        EXPECT_EQ(picker->calls, 1);
        EXPECT_EQ(tool->preview(), nullptr);
        gate->open();
        drainEvents();
    }
    ASSERT_TRUE(waitUntil([&] { return !tool->busy(); }));
    EXPECT_TRUE(tool->field()->isEnabled());
    EXPECT_TRUE(tool->scanImageButton()->isEnabled());
    EXPECT_EQ(tool->field()->toPlainText(), QStringLiteral("read"));
    // The scan alone was counted; the clicks on Generate left no trace.
    EXPECT_EQ(uses(), 1);
}

// The scan remembers which text it started from. If that has changed by the time the answer comes,
// the newer text wins and the answer is discarded without a message.
TEST_F(QrScanTest, AResultIsDroppedWhenTheTextChangedMeanwhile)
{
    load();
    QrToolContent* tool = open();
    type(tool, QStringLiteral("before"));
    // The card shares the text and is not busy, so it can change it during the scan.
    auto* card = new QrToolContent(controller.get(), inputs->qr(), false, {}, DevicePlatform::macOS, nullptr,
                                   {picker, scanner});
    show(card);
    picker->answer = PickedFile{QStringLiteral("/p.png")};
    // Only the scanner is held, so the pick is over and the edit falls into the reading phase.
    scanner->hold = std::make_shared<ScanGate>();
    scanner->answer = {{DetectedCode::Format::qr, QStringLiteral("read")}};
    scanImage(tool);
    ASSERT_TRUE(tool->busy());
    // The cursor goes to the end first, so the key makes "before!" and does not land in front of
    // the text.
    card->field()->moveCursor(QTextCursor::End);
    QTest::keyClicks(card->field(), QStringLiteral("!"));
    scanner->hold->open();
    ASSERT_TRUE(waitUntil([&] { return !tool->busy(); }));
    drainEvents();
    EXPECT_EQ(inputs->qr()->controller()->text(), QStringLiteral("before!"));
    EXPECT_EQ(tool->resultBar(), nullptr);
    EXPECT_EQ(lastMessage(), QString());
    // Neither the edit nor the discarded scan counts as a use.
    EXPECT_EQ(uses(), 0);
}

TEST_F(QrScanTest, AResultAfterTheToolClosedIsDropped)
{
    load();
    // The tool can vanish at either wait of the scan, so both are tried, with the gate in one fake
    // and none in the other.
    for (const bool whilePicking : {true, false}) {
        SCOPED_TRACE(whilePicking ? "closed while picking" : "closed while reading");
        QrToolContent* tool = open();
        type(tool, QStringLiteral("before"));
        auto gate = std::make_shared<ScanGate>();
        picker->hold = whilePicking ? gate : nullptr;
        scanner->hold = whilePicking ? nullptr : gate;
        picker->answer = PickedFile{QStringLiteral("/p.png")};
        scanner->answer = {{DetectedCode::Format::qr, QStringLiteral("read")}};
        scanImage(tool);
        ASSERT_TRUE(tool->busy());
        // The scan is suspended at this point. Its fake keeps its own reference to the gate, and
        // the answer arrives when the tool no longer exists. Qt takes a deleted child out of its
        // parent, so the window stays usable.
        delete tool;
        gate->open();
        drainEvents();
        // The inputs outlive the tool, so a late answer written to them would show here.
        EXPECT_EQ(inputs->qr()->controller()->text(), QStringLiteral("before"));
        EXPECT_EQ(inputs->qr()->outcome()->value(), std::nullopt);
        EXPECT_EQ(lastMessage(), QString());
        EXPECT_EQ(uses(), 0);
    }
    // A failure after closing says nothing either.
    QrToolContent* tool = open();
    picker->hold = std::make_shared<ScanGate>();
    picker->fail = true;
    scanImage(tool);
    // The window and its message bar are still there, so an error message from the orphaned scan
    // would be seen.
    delete tool;
    picker->hold->open();
    drainEvents();
    EXPECT_EQ(lastMessage(), QString());
}

// Drives the page without a camera by handing reads to detected(), as a camera scanner would.
TEST_F(QrScanTest, TheCameraPageReturnsTheFirstQrText)
{
    load();
    QrToolContent* tool = open();
    type(tool, QStringLiteral("before"));
    QTest::mouseClick(tool->scanButton(), Qt::LeftButton);
    drainEvents();
    ScanQrPage* page = scanPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(navigator->topName(), QStringLiteral("qr.scan"));
    EXPECT_EQ(page->title(), QStringLiteral("Scan QR code"));
    // No camera scanner here: the error view with Retry, which starts a fresh attempt.
    ASSERT_NE(page->errorText(), nullptr);
    EXPECT_TRUE(page->errorText()->isVisible());
    EXPECT_EQ(page->errorText()->text(),
              QStringLiteral("Camera scanning is unavailable. Paste the text or open this "
                             "tool on a device with a camera."));
    ASSERT_NE(page->retryButton(), nullptr);
    EXPECT_EQ(page->retryButton()->text(), QStringLiteral("Retry"));
    // The new attempt fails like the first, so the counter rises to 1 and the error view with its
    // button is back.
    QTest::mouseClick(page->retryButton(), Qt::LeftButton);
    EXPECT_EQ(page->attempt(), 1);
    ASSERT_NE(page->retryButton(), nullptr);

    // Reads without a usable QR text are ignored and the page stays.
    using F = ScannedCode::Format;
    // A read can carry no list at all, or a list with nothing usable; neither may finish the page.
    page->detected(std::nullopt);
    page->detected(QList<ScannedCode>{{F::other, "x"}, {F::qr, ""}});
    EXPECT_EQ(scanPage(), page);
    EXPECT_FALSE(page->done());

    // Delivering a text makes the page close, and it may be deleted at once or later. The guarded
    // pointer turns null in the first case, and the checks below then do not apply.
    QPointer<ScanQrPage> guard(page);
    page->detected(QList<ScannedCode>{{F::other, "x"}, {F::qr, " t "}});
    // Once done, later reads are ignored while the page goes away.
    if (guard) {
        EXPECT_TRUE(guard->done());
        guard->detected(QList<ScannedCode>{{F::qr, "second"}});
    }
    drainEvents();
    // The depth does not count the root page, so 0 means the camera page has gone.
    EXPECT_EQ(navigator->depth(), 0);
    // The spaces are kept, and "second" has not replaced the first text.
    EXPECT_EQ(inputs->qr()->controller()->text(), QStringLiteral(" t "));
    ASSERT_NE(tool->resultBar(), nullptr);
    EXPECT_EQ(tool->resultBar()->text(), QStringLiteral(" t "));
    EXPECT_EQ(tool->preview(), nullptr);
    EXPECT_EQ(uses(), 1);
}

TEST_F(QrScanTest, GoingBackFromTheCameraPageChangesNothing)
{
    load();
    QrToolContent* tool = open();
    generate(tool, QStringLiteral("hello"));
    QTest::mouseClick(tool->scanButton(), Qt::LeftButton);
    drainEvents();
    ASSERT_NE(scanPage(), nullptr);
    QTest::mouseClick(scanPage()->backButton(), Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(navigator->depth(), 0);
    EXPECT_EQ(tool->field()->toPlainText(), QStringLiteral("hello"));
    EXPECT_NE(tool->preview(), nullptr);
    // This one use comes from generating; opening and leaving the camera page adds none.
    EXPECT_EQ(uses(), 1);
}

// A page under another one must not finish the scan, as the user no longer sees it. The same text
// that is ignored while covered is accepted once the page is on top again.
TEST_F(QrScanTest, ACoveredCameraPageEmptiesAndIgnoresReads)
{
    load();
    QrToolContent* tool = open();
    QTest::mouseClick(tool->scanButton(), Qt::LeftButton);
    drainEvents();
    ScanQrPage* page = scanPage();
    ASSERT_NE(page, nullptr);
    navigator->push(QStringLiteral("other"), new QWidget);
    drainEvents();
    // Covering takes the content of the page away but keeps the page itself, so the pointer
    // remains good.
    EXPECT_EQ(page->errorText(), nullptr);
    page->detected(QList<ScannedCode>{{ScannedCode::Format::qr, "t"}});
    EXPECT_FALSE(page->done());
    navigator->pop();
    drainEvents();
    // Back on top, the page has built its view again, here the error for the absent camera.
    EXPECT_NE(page->errorText(), nullptr);
    page->detected(QList<ScannedCode>{{ScannedCode::Format::qr, "t"}});
    drainEvents();
    EXPECT_EQ(navigator->depth(), 0);
    EXPECT_EQ(inputs->qr()->controller()->text(), QStringLiteral("t"));
}

// The real reader: pictures made from our own encoder come back as the text.
TEST_F(QrScanTest, PicturesOfGeneratedCodesReadBack)
{
    const std::optional<QrSymbol> hello = validateToolQr(QStringLiteral("hello"));
    ASSERT_TRUE(hello);
    // Umlauts, the euro sign and an emoji need two, three and four bytes in UTF-8, so a wrong
    // guess of the text encoding would show.
    const QString utf8 = QStringLiteral("Grüße € 😀");
    struct Case {
        const char* name;
        QImage picture;
        const char* file;
        QString text;
    };
    // In the wide picture a symbol of 21 modules is (21 + 8) * 12 = 348 pixels high and fits the
    // 500 from y = 60 on. The 2,331 letters are what version 40 holds at correction level M; its
    // 177 modules at scale 3 make a picture 555 pixels wide.
    const Case cases[] = {
        {"PNG", qrPicture(QStringLiteral("hello")), "hello.png", QStringLiteral("hello")},
        {"spaces kept", qrPicture(QStringLiteral(" a ")), "spaces.png", QStringLiteral(" a ")},
        {"UTF-8 text in a JPEG", qrPicture(utf8), "utf8.jpg", utf8},
        {"black on transparent", pictureOf(*hello, 4, true), "clear.png", QStringLiteral("hello")},
        {"BMP", qrPicture(QStringLiteral("bmp")), "code.bmp", QStringLiteral("bmp")},
        // These two need the image-format plugins (qt6-image-formats-plugins).
        {"WebP", qrPicture(QStringLiteral("webp")), "code.webp", QStringLiteral("webp")},
        {"TIFF", qrPicture(QStringLiteral("tiff")), "code.tiff", QStringLiteral("tiff")},
        // Wider than the reader's largest side: read scaled down.
        {"a very wide picture", pictureOf(*hello, 12, false, QSize(5200, 500), QPoint(2400, 60)), "wide.png",
         QStringLiteral("hello")},
        {"a version 40 code", qrPicture(QString(2331, u'x'), 3), "v40.png", QString(2331, u'x')},
    };
    ZxingQrImageScanner reader;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = save(c.picture, QString::fromLatin1(c.file));
        const QList<DetectedCode> codes = finishTask(reader.scanFile(path));
        // Exactly one code is expected, so a symbol that is reported twice fails as well.
        ASSERT_EQ(codes.size(), 1);
        EXPECT_EQ(codes.first().format, DetectedCode::Format::qr);
        EXPECT_EQ(codes.first().text, c.text);
    }

    // A picture named wrongly is still read by its content.
    EXPECT_EQ(
        finishTask(reader.scanFile(save(qrPicture(QStringLiteral("named")), "named.txt", "PNG"))).size(), 1);
}

TEST_F(QrScanTest, PicturesWithoutAQrCodeGiveNothing)
{
    ZxingQrImageScanner reader;
    QImage blank(300, 200, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_TRUE(finishTask(reader.scanFile(save(blank, "blank.png"))).isEmpty());
    // A Code 128 barcode reads fine as such, but only QR codes are looked for.
    const QImage bars = code128Picture();
    const QImage grey = bars.convertToFormat(QImage::Format_Grayscale8);
    // The view only points into the image, which has to stay alive while it is read. The row
    // length is passed on because Qt pads rows to a multiple of four bytes.
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    // A cross-check: the library reads this barcode when asked for its format. The empty results
    // below therefore come from looking for QR codes only and not from a poor picture.
    EXPECT_TRUE(
        ZXing::ReadBarcode(view, ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::Code128)).isValid());
    EXPECT_TRUE(readQrCodes(grey.constBits(), grey.width(), grey.height(), grey.bytesPerLine()).isEmpty());
    EXPECT_TRUE(finishTask(reader.scanFile(save(bars, "bars.png"))).isEmpty());
}

TEST_F(QrScanTest, FilesThatAreNoPictureFail)
{
    ZxingQrImageScanner reader;
    // The file is closed when the lambda returns, so the bytes are on disk before the path is
    // used.
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    qrPicture(QStringLiteral("cut")).save(&buffer, "PNG");
    // The half PNG begins with a proper header and runs out in its data, so it has to fail as a
    // whole and not give half a picture. The SVG is well formed but is not accepted as a picture
    // here. The last three are a file that is not there, a folder and an empty path.
    const QStringList paths = {
        write(QStringLiteral("text.png"), "no picture at all"),
        write(QStringLiteral("empty.png"), QByteArray()),
        write(QStringLiteral("cut.png"), png.left(png.size() / 2)),
        write(QStringLiteral("drawing.svg"),
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"/>"),
        folder.filePath(QStringLiteral("missing.png")),
        folder.path(),
        QString(),
    };
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        // The outcome keeps the exception instead of throwing it, so the test can first check that
        // the task ended and then which type it ended with.
        const TaskOutcome<QList<DetectedCode>> outcome = runTask(reader.scanFile(path));
        ASSERT_TRUE(outcome.done);
        ASSERT_TRUE(outcome.error);
        EXPECT_THROW(std::rethrow_exception(outcome.error), QrImageError);
    }
    // The pixel reader refuses what does not add up instead of reading past the buffer.
    const uchar pixels[4] = {0, 0, 0, 0};
    EXPECT_TRUE(readQrCodes(nullptr, 2, 2, 2).isEmpty());
    EXPECT_TRUE(readQrCodes(pixels, 0, 2, 2).isEmpty());
    EXPECT_TRUE(readQrCodes(pixels, 4, 1, 2).isEmpty());
}

// The whole road with the real reader: a picked PNG of a generated code fills the tool.
TEST_F(QrScanTest, APickedPictureFillsTheTool)
{
    load();
    // Only the picker is a fake here, as it has to name the file.
    QrToolContent* tool = open(DevicePlatform::macOS, {picker, std::make_shared<ZxingQrImageScanner>()});
    picker->answer = PickedFile{save(qrPicture(QStringLiteral("https://example.org/?a=1")), "link.png")};
    scanImage(tool);
    ASSERT_TRUE(waitUntil([&] { return !tool->busy(); }));
    EXPECT_EQ(tool->field()->toPlainText(), QStringLiteral("https://example.org/?a=1"));
    ASSERT_NE(tool->resultBar(), nullptr);
    EXPECT_EQ(uses(), 1);

    // The second scan finds a readable picture without a QR code: a message appears and the text
    // from the first scan stays.
    picker->answer = PickedFile{save(code128Picture(), "bars.png")};
    scanImage(tool);
    ASSERT_TRUE(waitUntil([&] { return !tool->busy(); }));
    EXPECT_EQ(lastMessage(), imageNotFound);
    EXPECT_EQ(tool->field()->toPlainText(), QStringLiteral("https://example.org/?a=1"));
}

// The picture kinds the picker offers beyond Qt's own need the image-format plugins; a WebP
// picture must go the whole road, not end as "not a picture".
TEST_F(QrScanTest, APickedWebPPictureFillsTheTool)
{
    // Checked first, because without the plugin saving the picture would fail too and hide the
    // actual reason.
    ASSERT_TRUE(QImageReader::supportedImageFormats().contains("webp"))
        << "No WebP image plugin: install qt6-image-formats-plugins (scripts/setup.sh)";
    load();
    QrToolContent* tool = open(DevicePlatform::macOS, {picker, std::make_shared<ZxingQrImageScanner>()});
    // Quality 100 writes lossless WebP, so the modules stay crisp.
    picker->answer =
        PickedFile{save(qrPicture(QStringLiteral("https://example.org/webp")), "code.webp", "WEBP", 100)};
    scanImage(tool);
    ASSERT_TRUE(waitUntil([&] { return !tool->busy(); }));
    EXPECT_EQ(tool->field()->toPlainText(), QStringLiteral("https://example.org/webp"));
    EXPECT_EQ(uses(), 1);
}

// Answers the real dialog three ways: a file is accepted, the dialog is cancelled, and its window
// is destroyed.
TEST_F(QrScanTest, TheFileDialogGivesThePickedPicture)
{
    const QString path = save(qrPicture(QStringLiteral("x")), "pick.png");
    QWidget context;
    context.resize(400, 300);
    context.show();
    QtImageFilePicker filePicker;
    // The picker does not hand its dialog out, so it is searched for among the top-level windows.
    // Hidden ones are skipped, so a dialog left over from an earlier pick is not mistaken for the
    // current one.
    auto findDialog = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible())
                return d;
        // The cast gives both returns the same type, which a lambda without a declared return type
        // needs.
        return static_cast<QFileDialog*>(nullptr);
    };

    // The pick is started and not waited for, since the test itself has to answer the dialog.
    auto picked = startTask(filePicker.pickImage(&context, QStringLiteral("Scan an image")));
    ASSERT_TRUE(waitUntil([&] { return findDialog() != nullptr; }));
    QFileDialog* dialog = findDialog();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Scan an image"));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_TRUE(dialog->nameFilters().join(u' ').contains(QStringLiteral("*.png")));
    EXPECT_FALSE(dialog->nameFilters().join(u' ').contains(QStringLiteral("*.svg")));
    dialog->setDirectory(folder.path());
    dialog->selectFile(path);
    // The cast is needed because accept() is protected in QFileDialog but public in QDialog; being
    // virtual, it still runs the file dialog's version.
    static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept, which checks the file
    ASSERT_TRUE(waitUntil([&] { return picked->done; }));
    ASSERT_FALSE(picked->error);
    // Two layers of optional: the outer one says that the task delivered an answer, the inner one
    // that a file was picked.
    ASSERT_TRUE(picked->value && *picked->value);
    // Temporary folders can be reached through symbolic links, so both paths are resolved before
    // they are compared.
    EXPECT_EQ(QFileInfo((*picked->value)->path).canonicalFilePath(), QFileInfo(path).canonicalFilePath());

    // Cancelled: none.
    auto cancelled = startTask(filePicker.pickImage(&context, QStringLiteral("Scan an image")));
    ASSERT_TRUE(waitUntil([&] { return findDialog() != nullptr; }));
    findDialog()->reject();
    ASSERT_TRUE(waitUntil([&] { return cancelled->done; }));
    // Cancelling is an ordinary answer and not an error: the outer value is there and the inner
    // one is empty.
    ASSERT_TRUE(cancelled->value);
    EXPECT_FALSE(*cancelled->value);

    // The window closing under the dialog ends the pick with none.
    auto window = std::make_unique<QWidget>();
    window->show();
    auto orphaned = startTask(filePicker.pickImage(window.get(), QStringLiteral("Scan an image")));
    ASSERT_TRUE(waitUntil([&] { return findDialog() != nullptr; }));
    // Destroys the widget the dialog was opened for while the pick is still waiting. The task has
    // to end then, or its caller would wait for ever.
    window.reset();
    ASSERT_TRUE(waitUntil([&] { return orphaned->done; }));
    ASSERT_TRUE(orphaned->value);
    EXPECT_FALSE(*orphaned->value);
}

} // namespace
} // namespace velk::test
