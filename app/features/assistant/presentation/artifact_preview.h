#pragma once

#include "features/ai/domain/assistant_artifact.h"
#include "features/assistant/presentation/artifact_card.h"

#include <QCoroTask>
#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedLayout;

namespace velk {

class AppEmptyState;
class ArtifactImageView;
class ArtifactTransfer;
class PageTopBar;

// The full page that shows an image or a text artifact. Its read starts when the page is first
// shown, under a limit fixed before anything is decoded (2 MiB of text, 24 MiB of image), and is
// cancelled when the page closes; images are decoded at most 2048 px wide, off the UI thread, and
// shown in a viewer that pans and zooms.
class ArtifactPreview : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kTextLimit = 2'097'152;
    static constexpr qint64 kImageLimit = 25'165'824;
    static constexpr int kMaxImageWidth = 2048;
    static constexpr int kTextMaxWidth = 720;

    enum class Shown { loading, failed, text, image, undecodable };

    ArtifactPreview(AssistantArtifact artifact, QUrl endpoint, ArtifactServices services,
                    QWidget* parent = nullptr);
    ~ArtifactPreview() override;

    Shown shown() const { return m_shown; }
    PageTopBar* topBar() const { return m_bar; }
    QPushButton* retryButton() const { return m_retry; }
    QString failureText() const;
    QString text() const;
    const QImage& image() const { return m_image; }
    ArtifactImageView* imageView() const { return m_imageView; }
    // The read of the bytes; started at the first show, again on retry.
    void load();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<> read(int generation);
    void display(Shown shown);
    void restyle();
    void retranslate();

    AssistantArtifact m_artifact;
    QUrl m_endpoint;
    ArtifactServices m_services;
    std::shared_ptr<ArtifactTransfer> m_transfer;
    int m_generation = 0;
    bool m_started = false;
    Shown m_shown = Shown::loading;
    QImage m_image;
    // The text as read; the view shows it with long lines folded.
    QString m_text;
    PageTopBar* m_bar = nullptr;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_loading = nullptr;
    QWidget* m_failed = nullptr;
    AppEmptyState* m_failedState = nullptr;
    QPushButton* m_retry = nullptr;
    QLabel* m_loadingText = nullptr;
    QPlainTextEdit* m_textView = nullptr;
    ArtifactImageView* m_imageView = nullptr;
    QLabel* m_undecodable = nullptr;
};

} // namespace velk
