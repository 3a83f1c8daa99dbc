#pragma once

#include "features/toolbox/domain/qr/tool_qr.h"
#include "features/toolbox/presentation/manage/manage_page_frame.h"

#include <QPointer>

#include <optional>

class QLabel;
class QPushButton;

namespace velk {

// The full page of the camera scanner: it closes with the first QR text read (a QVariant holding
// a QString). No camera scanner view is built for the desktop yet, so the body is the scanner's
// error view, "unavailable" with Retry; a camera view hands its reads to detected().
class ScanQrPage : public ManagePageFrame {
    Q_OBJECT
public:
    static constexpr const char* pageName = "qr.scan";

    explicit ScanQrPage(QWidget* parent = nullptr);

    // Grows with every Retry; a new attempt builds a fresh scanner.
    int attempt() const { return m_attempt; }
    // Set once a text was taken; the page then ignores every later read.
    bool done() const { return m_done; }
    // The error view's text and Retry button; none while the body is empty.
    QLabel* errorText() const { return m_errorText.data(); }
    QPushButton* retryButton() const { return m_retry.data(); }

    // One read of the scanner. The first with a usable QR text closes the page with it; reads
    // without one, reads once done, and reads while another page covers this one are ignored.
    void detected(const std::optional<QList<ScannedCode>>& result);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildBody();
    bool isCurrent() const;

    QPointer<QWidget> m_view;
    QPointer<QLabel> m_errorText;
    QPointer<QPushButton> m_retry;
    bool m_watchingNavigator = false;
    int m_attempt = 0;
    bool m_done = false;
};

} // namespace velk
