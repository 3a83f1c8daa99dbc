#pragma once

#include "features/toolbox/application/tool_inputs.h"
#include "features/toolbox/domain/checklist/checklist_reminder.h"
#include "features/toolbox/domain/qr/tool_qr.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace velk {

class DashboardController;
class ToolResult;
class ToolTextEdit;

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

// The QR tool: a text field, Generate, the code and the text's result bar. Its text and outcome
// live in ToolInputs, so a card and the full page show the same.
class QrToolContent : public QWidget {
    Q_OBJECT
public:
    static constexpr qsizetype inputLimit = 3000;

    QrToolContent(DashboardController* controller, ToolTextInput<ToolQrOutcome>* input, bool expanded,
                  ToolInputs::UseInAssistant onUseInAssistant = {},
                  DevicePlatform platform = currentDevicePlatform(), QWidget* parent = nullptr);

    ToolTextEdit* field() const { return m_field; }
    QLabel* errorLine() const { return m_error; }
    QPushButton* generateButton() const { return m_generate; }
    QLabel* unavailableLine() const { return m_unavailable; }
    ToolQrPreview* preview() const { return m_preview.data(); }
    ToolResult* resultBar() const;
    bool canScan() const;

private:
    void generate();
    void refresh();

    QPointer<DashboardController> m_controller;
    ToolTextInput<ToolQrOutcome>* m_input;
    ToolInputs::UseInAssistant m_onUseInAssistant;
    DevicePlatform m_platform;
    QLabel* m_caption;
    ToolTextEdit* m_field;
    QLabel* m_error;
    QPushButton* m_generate;
    QLabel* m_unavailable;
    QPointer<ToolQrPreview> m_preview;
    QPointer<ToolResult> m_result;
    std::optional<ToolQrOutcome> m_shown;
    bool m_hasShown = false;
};

} // namespace velk
