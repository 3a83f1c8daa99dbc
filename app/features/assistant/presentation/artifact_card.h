#pragma once

#include "features/ai/domain/assistant_artifact.h"
#include "platform/http/http_client.h"

#include <QCoroTask>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QToolButton;

namespace velk {

class ArtifactTransfer;
class FileDialogs;
class UrlLauncher;

// What artifacts and reply links need of the platform. Every fetch goes through an
// ArtifactTransfer bound to the endpoint of the reply's request.
struct ArtifactServices {
    HttpClient http;
    std::shared_ptr<UrlLauncher> launcher;
    std::shared_ptr<FileDialogs> fileDialogs;
    // Opens a web address in the browser (the directory's openWebsite); reply links end here.
    std::function<void(QWidget* context, const QUrl& address)> openWebsite;
    // Counts every transfer made, for tests; may be empty.
    std::function<void()> onTransferMade;

    std::shared_ptr<ArtifactTransfer> transfer(const QUrl& endpoint) const;
};

// Images and text open inside the application; videos and every other file go to the system.
bool canPreviewInline(const AssistantArtifact& artifact);

// The in-app preview page for images and text (pushed on the window's pages, completing when it
// closes), or for anything else the system's handler, when the address is one the reply may point
// at; otherwise, or when the system declines, the preview-failed message.
QCoro::Task<> previewArtifact(QWidget* context, AssistantArtifact artifact, QUrl endpoint,
                              ArtifactServices services);
QCoro::Task<> openExternalArtifact(QWidget* context, AssistantArtifact artifact, QUrl endpoint,
                                   ArtifactServices services);

// One artifact under a reply: its kind, name, and the preview and download buttons. The card
// itself never fetches; a download runs one transfer at a time and ends with the save dialog.
class AssistantArtifactCard : public QWidget {
    Q_OBJECT
public:
    AssistantArtifactCard(AssistantArtifact artifact, QUrl endpoint, ArtifactServices services,
                          QWidget* parent = nullptr);
    // Cancels a running download.
    ~AssistantArtifactCard() override;

    const AssistantArtifact& artifact() const { return m_artifact; }
    QToolButton* previewButton() const { return m_preview; }
    QToolButton* downloadButton() const { return m_download; }
    bool downloading() const { return m_transfer != nullptr; }
    QLabel* nameLabel() const { return m_name; }
    QLabel* kindLabel() const { return m_kind; }

    QCoro::Task<> save();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    AssistantArtifact m_artifact;
    QUrl m_endpoint;
    ArtifactServices m_services;
    std::shared_ptr<ArtifactTransfer> m_transfer;
    QLabel* m_name = nullptr;
    QLabel* m_kind = nullptr;
    QToolButton* m_preview = nullptr;
    QToolButton* m_download = nullptr;
};

} // namespace velk
