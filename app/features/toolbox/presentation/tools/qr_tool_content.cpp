/*
 * Draws a QR code from the text in a field, and reads codes back from the camera or from a
 * picture. Text and outcome live in the shared ToolTextInput: generate() and showScannedValue()
 * write an outcome, its change signal runs refresh(), and refresh() builds or drops the preview
 * and result bar to match. A user edit clears the outcome, which takes the old code off the screen
 * by the same route. The two coroutines can outlast their widget, so they hold it or its button
 * through a QPointer and keep what they need in locals.
 */
#include "features/toolbox/presentation/tools/qr_tool_content.h"

#include "core/app_services/page_navigator.h"
#include "core/app_services/transient_message_bar.h"
#include "core/design/app_button_styles.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/text/limited_text.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/limited_line_edit.h"
#include "core/widgets/safe_text.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/application/text_model.h"
#include "features/toolbox/presentation/shared/dashboard_palette.h"
#include "features/toolbox/presentation/shared/tool_result.h"
#include "features/toolbox/presentation/shared/tool_sharing.h"
#include "features/toolbox/presentation/shared/tool_view_parts.h"
#include "features/toolbox/presentation/tools/scan_qr_page.h"
#include "features/toolbox/presentation/tools/tool_text_fields.h"
#include "platform/widgets/qt_image_file_picker.h"
#include "platform/widgets/zxing_qr_image_scanner.h"

#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryFile>
#include <QVBoxLayout>

namespace velk {

namespace qr_tool_content_style {
constexpr int gap = 12;
// Quiet zone on each side of the symbol. At the largest side of 256 it leaves 256 - 2 * 16 = 224
// for the modules. Both the widget and the shared PNG use it, so they look alike.
constexpr int margin = 16;
constexpr int pageMinLines = 3;
constexpr int pageMaxLines = 6;
constexpr int cardMinLines = 2;
constexpr int cardMaxLines = 4;
} // namespace qr_tool_content_style

// Fits the whole symbol into the square by scaling the module, which may be a fraction of a pixel:
// 25 modules in a 256 square with margin 16 are 224 / 25 = 8.96 wide. The module size comes from
// the width alone, so the caller must pass equal sides.
void paintQrSymbol(QPainter& painter, const QrSymbol& symbol, const QRectF& square, qreal margin)
{
    // The white goes down before the size check, so an empty symbol still yields a blank square,
    // and the division by the size below cannot meet zero.
    painter.fillRect(square, Qt::white);
    if (symbol.size <= 0)
        return;
    const QRectF inner = square.adjusted(margin, margin, -margin, -margin);
    const qreal module = inner.width() / symbol.size;
    // Without a pen each module is just its filled area; an outline would make dark modules larger
    // than light ones.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (int y = 0; y < symbol.size; ++y) {
        for (int x = 0; x < symbol.size; ++x) {
            if (!symbol.dark(x, y))
                continue;
            // Edges rounded outwards onto whole pixels, so neighbouring modules leave no gaps.
            const qreal left = inner.left() + x * module;
            const qreal top = inner.top() + y * module;
            painter.drawRect(QRectF(QPointF(left, top), QPointF(left + module, top + module)));
        }
    }
}

namespace {

// The square code, as wide as it may be up to the largest side.
class QrCodeImage : public QWidget {
public:
    QrCodeImage(QrSymbol symbol, QWidget* parent) : QWidget(parent), m_symbol(std::move(symbol))
    {
        setObjectName(QStringLiteral("qr.image"));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {ToolQrPreview::maxSide, ToolQrPreview::maxSide}; }
    bool hasHeightForWidth() const override { return true; }
    // Asks for a square up to the cap: a width of 200 wants height 200, a width of 600 wants 256.
    int heightForWidth(int width) const override { return qMin(width, int(ToolQrPreview::maxSide)); }
    // The drawn area, centred across and held to the top. A widget 300 wide and 256 high gives
    // side 256 at x = (300 - 256) / 2 = 22. Both paintEvent() and ToolQrPreview::render() take
    // their size from here.
    QRect square() const
    {
        const int side = qMin(qMin(width(), height()), int(ToolQrPreview::maxSide));
        return QRect((width() - side) / 2, 0, side, side);
    }
    const QrSymbol& symbol() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paintQrSymbol(painter, m_symbol, square(), qr_tool_content_style::margin);
    }

private:
    QrSymbol m_symbol;
};

} // namespace

// Takes over the symbol and keeps it in the image widget, so showing another code means building
// another preview, as QrToolContent::refresh() does. The share button needs both a listed platform
// and sharing support; otherwise m_share stays null, and its users check for that.
ToolQrPreview::ToolQrPreview(QrSymbol symbol, DevicePlatform platform, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("qr.preview"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(qr_tool_content_style::gap);
    m_image = new QrCodeImage(std::move(symbol), this);
    column->addWidget(m_image);
    const bool shareablePlatform = platform == DevicePlatform::android || platform == DevicePlatform::iOS ||
                                   platform == DevicePlatform::macOS || platform == DevicePlatform::windows;
    if (shareablePlatform && supportsToolSharing()) {
        m_share = new QPushButton(this);
        m_share->setObjectName(QStringLiteral("qr.share"));
        m_share->setAutoDefault(false);
        AppButtonStyles::setKind(m_share, ButtonKind::outlined);
        column->addWidget(m_share, 0, Qt::AlignLeading);
        connect(m_share, &QPushButton::clicked, this, [this] { shareImage(); });
    }
    bindRetranslate(this, [this] {
        m_image->setAccessibleName(l10n().qrTool());
        if (m_share)
            m_share->setText(escapeMnemonic(l10n().toolShareQr()));
    });
}

// Paints the symbol afresh instead of grabbing the widget, so screen scaling does not enter into
// the result. The side is that of the square as laid out now: a preview squeezed to 180 gives a
// 180 by 180 image.
QImage ToolQrPreview::render() const
{
    // The cast holds because the constructor is where m_image is set, and it makes a QrCodeImage.
    const auto* image = static_cast<const QrCodeImage*>(m_image);
    const QRect square = image->square();
    // A new QImage has undefined pixels; the white fill in paintQrSymbol() covers the whole square
    // before any module is drawn.
    QImage result(square.size(), QImage::Format_RGB32);
    result.setDevicePixelRatio(1);
    QPainter painter(&result);
    paintQrSymbol(painter, image->symbol(), QRectF(QPointF(0, 0), QSizeF(square.size())),
                  qr_tool_content_style::margin);
    return result;
}

// Reads the widget before the first wait and works from locals afterwards, so the preview may be
// replaced while the share is still running. A file that cannot be opened or written ends in a
// message if the button still exists to show it on.
QCoro::Task<> ToolQrPreview::shareImage()
{
    QPointer<QPushButton> button = m_share;
    // The file lives until the share sheet is done with it.
    auto file = std::make_unique<QTemporaryFile>(QStringLiteral("velk-qr-XXXXXX.png"));
    const QImage image = render();
    if (!file->open() || !image.save(file.get(), "PNG")) {
        if (button)
            TransientMessageBar::show(button, l10n().toolShareFailed());
        co_return;
    }
    // Closing flushes the PNG to disk before it is handed on by name. The file itself stays until
    // the QTemporaryFile is destroyed, when this coroutine ends.
    file->close();
    if (!button)
        co_return;
    auto shareToolContentTask = shareToolContent(button, std::nullopt, file->fileName());
    co_await shareToolContentTask;
}

// Keeps the input as a plain pointer, so the input must outlive this widget. A null input still
// gives a complete layout, but the field has no model, nothing is connected to an outcome, and the
// buttons do nothing.
QrToolContent::QrToolContent(DashboardController* controller, ToolTextInput<ToolQrOutcome>* input,
                             bool expanded, ToolInputs::UseInAssistant onUseInAssistant,
                             DevicePlatform platform, QWidget* parent, QrScanServices scanning)
    : QWidget(parent), m_controller(controller), m_input(input),
      m_onUseInAssistant(std::move(onUseInAssistant)), m_platform(platform), m_scanning(std::move(scanning))
{
    // Each service is filled in by itself, so a caller can supply just a picker or just a scanner.
    if (!m_scanning.picker)
        m_scanning.picker = std::make_shared<QtImageFilePicker>();
    if (!m_scanning.scanner)
        m_scanning.scanner = std::make_shared<ZxingQrImageScanner>();
    setObjectName(QStringLiteral("qr"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(qr_tool_content_style::gap);

    m_caption = toolparts::label(this, QStringLiteral("qr.caption"));
    m_field = new ToolTextEdit(input ? input->controller() : nullptr, inputLimit, this);
    m_field->setObjectName(QStringLiteral("qr.field"));
    m_field->setVisibleLines(
        expanded ? qr_tool_content_style::pageMinLines : qr_tool_content_style::cardMinLines,
        expanded ? qr_tool_content_style::pageMaxLines : qr_tool_content_style::cardMaxLines);
    m_caption->setBuddy(m_field);
    m_error = toolparts::errorLine(this, QStringLiteral("qr.error"));
    // A long paste keeps only what fits; the user is told rather than left to find the end missing.
    m_cut = toolparts::errorLine(this, QStringLiteral("qr.cut"));
    tellPasteNotices(m_field, m_cut);
    m_counter = new TextCounter(inputLimit, this);
    m_counter->setObjectName(QStringLiteral("qr.counter"));
    if (TextModel* model = input ? input->controller() : nullptr) {
        // The field counts as its limit does: user-perceived characters.
        const auto count = [this](const QString& text) {
            m_counter->setLength(limitedLength(text, TextLimitUnit::graphemes));
        };
        // The signal reports changes from now on; text already in the shared model has to be
        // counted once by hand.
        count(model->text());
        connect(model, &TextModel::textChanged, m_counter, count);
    }
    auto* fieldColumn = new QVBoxLayout;
    fieldColumn->setSpacing(4);
    fieldColumn->addWidget(m_caption);
    fieldColumn->addWidget(m_field);
    fieldColumn->addWidget(m_counter);
    fieldColumn->addWidget(m_cut);
    fieldColumn->addWidget(m_error);
    column->addLayout(fieldColumn);

    auto* row = new QWidget(this);
    auto* flow = new FlowLayout(row, 8, 8);
    m_generate = new QPushButton(row);
    m_generate->setObjectName(QStringLiteral("qr.generate"));
    m_generate->setAutoDefault(false);
    AppButtonStyles::setKind(m_generate, ButtonKind::filled);
    flow->addWidget(m_generate);
    // The two scan buttons are made together or not at all, so elsewhere a check of m_scan stands
    // for both.
    if (canScan()) {
        m_scan = new QPushButton(row);
        m_scan->setObjectName(QStringLiteral("qr.scan"));
        m_scan->setAutoDefault(false);
        AppButtonStyles::setKind(m_scan, ButtonKind::outlined);
        flow->addWidget(m_scan);
        m_scanImage = new QPushButton(row);
        m_scanImage->setObjectName(QStringLiteral("qr.scanImage"));
        m_scanImage->setAutoDefault(false);
        AppButtonStyles::setKind(m_scanImage, ButtonKind::outlined);
        flow->addWidget(m_scanImage);
        connect(m_scan, &QPushButton::clicked, this, &QrToolContent::scan);
        connect(m_scanImage, &QPushButton::clicked, this, [this] { scanImage(this); });
    }
    column->addWidget(row);

    // Stays in the layout even when hidden, because refresh() uses its position to place the
    // preview right below it.
    m_unavailable = toolparts::label(this, QStringLiteral("qr.unavailable"));
    m_unavailable->setWordWrap(true);
    m_unavailable->setVisible(!canScan());
    column->addWidget(m_unavailable);

    connect(m_generate, &QPushButton::clicked, this, &QrToolContent::generate);
    if (input) {
        // A shown code never belongs to another text.
        connect(input->controller(), &TextModel::userEdited, this, [this] {
            // An edit that is cut again says so once it has reached the model.
            m_cut->hide();
            // Clears only when there is something to clear, so ordinary typing does not set an
            // empty outcome again on each key. The reset reaches refresh() through the outcome's
            // change signal.
            if (m_input && m_input->outcome()->value())
                m_input->outcome()->setValue(std::nullopt);
        });
        connect(input->outcome(), &ObservableNotifier::changed, this, &QrToolContent::refresh);
    }
    bindRetranslate(this, [this] {
        m_caption->setText(l10n().toolQrHint());
        m_field->setAccessibleName(l10n().toolQrHint());
        m_generate->setText(escapeMnemonic(l10n().toolGenerateQr()));
        if (m_scan) {
            m_scan->setText(escapeMnemonic(l10n().toolScanQr()));
            m_scanImage->setText(escapeMnemonic(l10n().toolQrScanImage()));
        }
        m_unavailable->setText(l10n().toolQrUnavailable());
        // Forgetting what was shown makes refresh() rebuild the preview and result bar even though
        // the outcome is the same; the error line is also set again in the new language.
        m_hasShown = false;
        refresh();
    });
    onThemeChanged(this, [this] {
        const AppTheme& theme = ThemeContext::of(this);
        toolparts::setLabelStyle(m_caption, theme.text.bodySmall, theme.scheme.onSurfaceVariant);
        toolparts::setLabelStyle(m_unavailable, theme.text.bodyMedium, theme.scheme.onSurfaceVariant);
    });
}

// Defined here since QPointer casts from QObject to ToolResult, which needs the full type; the
// header only declares it.
ToolResult* QrToolContent::resultBar() const
{
    return m_result.data();
}

// A shorter list than the one for sharing: on Windows a code can be shared but not scanned.
bool QrToolContent::canScan(DevicePlatform platform)
{
    return platform == DevicePlatform::android || platform == DevicePlatform::iOS ||
           platform == DevicePlatform::macOS;
}

// Ends in one of three outcomes: error empty, error invalid, or a code together with its text. An
// error replaces the earlier outcome, so an old code disappears with it, and only a success is
// recorded as a use.
void QrToolContent::generate()
{
    if (!m_input || !m_input->controller() || m_busy)
        return;
    const QString text = m_input->controller()->text();
    // Trimming serves this test alone. Three spaces count as empty, while " a " is encoded and
    // kept with its spaces.
    if (text.trimmed().isEmpty()) {
        m_input->outcome()->setValue(ToolQrOutcome{std::nullopt, ToolInputError::empty, std::nullopt});
        return;
    }
    const std::optional<QrSymbol> symbol = validateToolQr(text);
    if (!symbol) {
        m_input->outcome()->setValue(ToolQrOutcome{std::nullopt, ToolInputError::invalid, std::nullopt});
        return;
    }
    m_input->outcome()->setValue(ToolQrOutcome{symbol, std::nullopt, text});
    if (m_controller)
        m_controller->record().recordUse(DashboardTool::qr);
}

// Opens the camera page and returns at once; the text arrives later in the callback, by which time
// this widget may be gone, hence the QPointer. The tool is not marked busy meanwhile.
void QrToolContent::scan()
{
    if (!m_input || m_busy)
        return;
    PageNavigator* navigator = PageNavigator::of(this);
    if (!navigator)
        return;
    auto* page = new ScanQrPage;
    DashboardPalette::scope(page);
    QPointer<QrToolContent> self(this);
    navigator->push(QString::fromLatin1(ScanQrPage::pageName), page, [self](const QVariant& result) {
        // Going back without a code changes nothing.
        if (self && result.typeId() == QMetaType::QString)
            self->showScannedValue(result.toString());
    });
}

namespace {
// Maps the scanner's codes one to one, in order, to the type qrValue() takes. Codes of other
// formats are passed on marked as other, leaving the choice to qrValue().
QList<ScannedCode> qrToolScannedCodes(const QList<DetectedCode>& detected)
{
    QList<ScannedCode> codes;
    codes.reserve(detected.size());
    for (const DetectedCode& code : detected)
        codes.append(ScannedCode{code.format == DetectedCode::Format::qr ? ScannedCode::Format::qr
                                                                         : ScannedCode::Format::other,
                                 code.text});
    return codes;
}
} // namespace

// Static with a QPointer because the widget can be destroyed during either wait; self is therefore
// tested again after each one. The ending is noted first and acted on after the try block, so
// success, cancel and a caught exception all pass the same place where busy is lifted.
QCoro::Task<> QrToolContent::scanImage(QPointer<QrToolContent> self)
{
    if (!self || !self->m_input || !self->m_input->controller() || self->m_busy)
        co_return;
    self->setBusy(true);
    // Compared by content after reading: if "abc" became "abd" in the other view, the scan is
    // dropped, but a text edited and put back to "abc" still accepts it.
    const QString before = self->m_input->controller()->text();
    // The services stay alive for the whole scan even if the tool closes meanwhile.
    const QrScanServices scanning = self->m_scanning;
    enum class Ending { quiet, failed, notFound, found };
    Ending ending = Ending::quiet;
    QString found;
    try {
        QCoro::Task<std::optional<PickedFile>> picking =
            scanning.picker->pickImage(self, l10n().toolQrScanImage());
        const std::optional<PickedFile> picked = co_await picking;
        // No picked file means the user backed out, and the ending stays quiet. A picked file with
        // an empty path cannot be read and counts as failed.
        if (self && picked) {
            if (picked->path.isEmpty()) {
                ending = Ending::failed;
            } else {
                QCoro::Task<QList<DetectedCode>> reading = scanning.scanner->scanFile(picked->path);
                const QList<DetectedCode> detected = co_await reading;
                // A text changed meanwhile (the other view of the tool shares it) wins silently.
                if (self && self->m_input && self->m_input->controller() &&
                    self->m_input->controller()->text() == before) {
                    const std::optional<QString> text = qrValue(qrToolScannedCodes(detected));
                    ending = text ? Ending::found : Ending::notFound;
                    found = text.value_or(QString());
                }
            }
        }
    } catch (const std::exception&) {
        ending = Ending::failed;
    }
    if (!self)
        co_return;
    // Lifted before any message or result is shown, so the field and buttons work again whatever
    // the ending.
    self->setBusy(false);
    switch (ending) {
    case Ending::quiet:
        break;
    case Ending::failed:
        TransientMessageBar::show(self, l10n().toolQrImageFailed());
        break;
    case Ending::notFound:
        TransientMessageBar::show(self, l10n().toolQrImageNotFound());
        break;
    case Ending::found:
        self->showScannedValue(found);
        break;
    }
}

// Common end of both scans. The outcome carries a value but no code, so refresh() shows the result
// bar and removes any preview; Generate can then draw the scanned text.
void QrToolContent::showScannedValue(const QString& text)
{
    if (!m_input || !m_input->controller())
        return;
    // Set from code, so the edit rule does not clear the outcome set next; a text longer than the
    // field's limit is kept whole, as the field does with any text set from elsewhere.
    m_input->controller()->setText(text);
    m_input->outcome()->setValue(ToolQrOutcome{std::nullopt, std::nullopt, text});
    if (m_controller)
        m_controller->record().recordUse(DashboardTool::qr);
}

// Locks this view alone; another view on the same input stays editable, which is why scanImage()
// compares the text. The flag also makes generate(), scan() and scanImage() return early.
void QrToolContent::setBusy(bool busy)
{
    m_busy = busy;
    m_field->setEnabled(!busy);
    m_generate->setEnabled(!busy);
    if (m_scan) {
        m_scan->setEnabled(!busy);
        m_scanImage->setEnabled(!busy);
    }
}

// Brings the view in line with the outcome, replacing just the part that differs from m_shown. If
// "abc" was generated and then scanned from a picture, the value is equal and the result bar
// stays, while the code is now missing and the preview goes.
void QrToolContent::refresh()
{
    if (!m_input)
        return;
    const std::optional<ToolQrOutcome>& outcome = m_input->outcome()->value();
    QString error;
    if (outcome && outcome->error)
        error = *outcome->error == ToolInputError::empty ? l10n().toolInvalidInput() : l10n().toolQrTooLong();
    // Runs without an error too: the empty string replaces whatever message the last outcome left.
    toolparts::showError(m_error, error);

    const std::optional<QrSymbol> symbol = outcome ? outcome->code : std::nullopt;
    const std::optional<QString> value = outcome ? outcome->value : std::nullopt;
    const bool sameCode = m_hasShown && m_shown && m_shown->code == symbol;
    const bool sameValue = m_hasShown && m_shown && m_shown->value == value;
    auto* column = static_cast<QVBoxLayout*>(layout());
    if (!sameCode) {
        // Deleting the widget also takes it out of the layout and nulls the QPointer, so preview()
        // gives null until a new one is made. Deleting null does nothing.
        delete m_preview;
        if (symbol) {
            m_preview = new ToolQrPreview(*symbol, m_platform, this);
            column->insertWidget(column->indexOf(m_unavailable) + 1, m_preview);
        }
    }
    if (!sameValue) {
        delete m_result;
        if (value) {
            m_result = new ToolResult(*value, DashboardTool::qr, m_controller, m_onUseInAssistant, true,
                                      nullptr, this);
            // Goes to the end of the column, while the preview is inserted below m_unavailable, so
            // the code stands above its text whichever is built first.
            column->addWidget(m_result);
        }
    }
    // No outcome is stored as an empty one, so that the next comparison finds a value in m_shown.
    // Going from an error to no outcome then counts as the same code and value, and nothing is
    // rebuilt.
    m_shown = outcome ? outcome : std::optional<ToolQrOutcome>(ToolQrOutcome{});
    m_hasShown = true;
}

} // namespace velk
