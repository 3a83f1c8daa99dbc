#pragma once

#include "features/toolbox/application/tool_inputs.h"
#include "features/toolbox/domain/checklist/checklist_reminder.h"
#include "features/toolbox/domain/qr/tool_qr.h"
#include "platform/image_file_picker.h"
#include "platform/qr_image_scanner.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QPainter;
class QRectF;
class QPushButton;

namespace velk {

class DashboardController;
class TextCounter;
class ToolResult;
class ToolTextEdit;

// Black square modules on white, with a quiet margin of `margin` inside the square.
void paintQrSymbol(QPainter& painter, const QrSymbol& symbol, const QRectF& square, qreal margin);

// The drawn code: black modules on white with a quiet margin, at most 256 pixels a side, and
// where sharing exists a button that shares it as a PNG.
class ToolQrPreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxSide = 256;

    explicit ToolQrPreview(QrSymbol symbol, DevicePlatform platform = currentDevicePlatform(),
                           QWidget* parent = nullptr);

    QWidget* image() const { return m_image; }
    QPushButton* shareButton() const { return m_share; }
    // The code as an image at one pixel per logical pixel.
    QImage render() const;

private:
    QCoro::Task<> shareImage();

    QWidget* m_image;
    QPushButton* m_share = nullptr;
};

// What reading a code from a picture needs; a missing one is the system's own (the toolkit's
// file dialog, ZXing-cpp).
struct QrScanServices {
    std::shared_ptr<ImageFilePicker> picker;
    std::shared_ptr<QrImageScanner> scanner;
};

// The QR tool: a text field, Generate, the code and the text's result bar; where a camera scanner
// exists also scanning from the camera and from a picture file. Its text and outcome live in
// ToolInputs, so a card and the full page show the same.
class QrToolContent : public QWidget {
    Q_OBJECT
public:
    static constexpr qsizetype inputLimit = 3000;

    QrToolContent(DashboardController* controller, ToolTextInput<ToolQrOutcome>* input, bool expanded,
                  ToolInputs::UseInAssistant onUseInAssistant = {},
                  DevicePlatform platform = currentDevicePlatform(), QWidget* parent = nullptr,
                  QrScanServices scanning = {});

    // Scanning is offered on Android, iOS and macOS only.
    static bool canScan(DevicePlatform platform);

    ToolTextEdit* field() const { return m_field; }
    QLabel* errorLine() const { return m_error; }
    // Says a paste or typed text was cut at the field's limit; hidden until then.
    QLabel* cutLine() const { return m_cut; }
    // "N/3000" under the field.
    TextCounter* counter() const { return m_counter; }
    QPushButton* generateButton() const { return m_generate; }
    QLabel* unavailableLine() const { return m_unavailable; }
    // "Scan QR code" and "Scan an image"; none where scanning is not offered.
    QPushButton* scanButton() const { return m_scan; }
    QPushButton* scanImageButton() const { return m_scanImage; }
    ToolQrPreview* preview() const { return m_preview.data(); }
    ToolResult* resultBar() const;
    bool canScan() const { return canScan(m_platform); }
    // True while a picture is being picked or read; field and buttons are disabled meanwhile.
    bool busy() const { return m_busy; }

private:
    void generate();
    void scan();
    static QCoro::Task<> scanImage(QPointer<QrToolContent> self);
    void showScannedValue(const QString& text);
    void setBusy(bool busy);
    void refresh();

    QPointer<DashboardController> m_controller;
    ToolTextInput<ToolQrOutcome>* m_input;
    ToolInputs::UseInAssistant m_onUseInAssistant;
    DevicePlatform m_platform;
    QrScanServices m_scanning;
    QLabel* m_caption;
    ToolTextEdit* m_field;
    QLabel* m_error;
    QLabel* m_cut;
    TextCounter* m_counter;
    QPushButton* m_generate;
    QPushButton* m_scan = nullptr;
    QPushButton* m_scanImage = nullptr;
    QLabel* m_unavailable;
    QPointer<ToolQrPreview> m_preview;
    QPointer<ToolResult> m_result;
    std::optional<ToolQrOutcome> m_shown;
    bool m_hasShown = false;
    bool m_busy = false;
};

} // namespace velk
