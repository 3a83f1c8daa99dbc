/*
 * Shows one artifact of a reply as a card and carries out its two actions, previewing and
 * downloading. The card hands copies of its artifact, endpoint and services to free coroutines,
 * which choose between a page inside the application and the system's handler. A download runs
 * from the transfer's read through the save dialog to a write on a worker thread. The card's
 * transfer pointer is the shared state: while it is set the card counts as busy, and the download
 * button follows it. Widgets can go away during a wait, so the coroutines hold them through
 * guarded pointers.
 */
#include "features/assistant/presentation/artifact_card.h"

#include "core/app_services/page_navigator.h"
#include "core/app_services/transient_message_bar.h"
#include "core/design/app_icons.h"
#include "core/design/outlined_box.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/safe_text.h"
#include "features/ai/data/artifact_transfer.h"
#include "features/assistant/presentation/artifact_preview.h"
#include "platform/file_dialogs.h"
#include "platform/url_launcher.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QSaveFile>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

namespace velk {

namespace artifact_card_style {
// Space above the outline but inside the widget. The layout's top margin (12 + 8 = 20) and the box
// drawn in paintEvent both include it, so the content stays 12 below the outline.
constexpr int kTopGap = 8;
constexpr int kPadding = 12;
constexpr int kSign = 24;
constexpr int kGap = 12;
constexpr int kButton = 40;
constexpr int kIcon = 20;
constexpr int kRadius = 12;
} // namespace artifact_card_style

namespace {

AppIcon kindIcon(AssistantArtifactKind kind)
{
    switch (kind) {
    case AssistantArtifactKind::image:
        return AppIcon::artifactImage;
    case AssistantArtifactKind::video:
        return AppIcon::artifactVideo;
    case AssistantArtifactKind::file:
        // Leaves the switch for the return below it, which also serves a value outside the
        // enumerators.
        break;
    }
    return AppIcon::artifactFile;
}

QString artifactKindLabel(AssistantArtifactKind kind)
{
    switch (kind) {
    case AssistantArtifactKind::image:
        return l10n().chatArtifactImage();
    case AssistantArtifactKind::video:
        return l10n().chatArtifactVideo();
    case AssistantArtifactKind::file:
        break;
    }
    return l10n().chatArtifactFile();
}

// Writes the whole file or nothing: the save file replaces the target only once every byte is in.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A short write counts as a failure too, for instance on a full disk; cancelling keeps an
    // existing target as it was.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

std::shared_ptr<ArtifactTransfer> ArtifactServices::transfer(const QUrl& endpoint) const
{
    if (onTransferMade)
        onTransferMade();
    return std::make_shared<ArtifactTransfer>(endpoint, http);
}

bool canPreviewInline(const AssistantArtifact& artifact)
{
    return artifact.kind == AssistantArtifactKind::image || artifact.isText();
}

QCoro::Task<> openExternalArtifact(QWidget* context, AssistantArtifact artifact, QUrl endpoint,
                                   ArtifactServices services)
{
    // The widget may be destroyed while the launcher works, so it is checked again before the
    // message. With a null context the address is still opened and only the message is dropped.
    QPointer<QWidget> caller(context);
    bool opened = false;
    // A refused address or a null launcher leaves `opened` false and so ends in the same message
    // as a launch that failed.
    if (AssistantArtifact::validRemote(artifact.uri, endpoint) && services.launcher) {
        try {
            auto opening = services.launcher->open(artifact.uri);
            opened = co_await opening;
        } catch (const UrlLaunchError&) {
            opened = false;
        }
    }
    if (!opened && caller && caller->isVisible())
        TransientMessageBar::show(caller, l10n().chatArtifactPreviewFailed());
}

QCoro::Task<> previewArtifact(QWidget* context, AssistantArtifact artifact, QUrl endpoint,
                              ArtifactServices services)
{
    if (!canPreviewInline(artifact)) {
        auto opening =
            openExternalArtifact(context, std::move(artifact), std::move(endpoint), std::move(services));
        co_await opening;
        co_return;
    }
    // Looked up before the page is made, so that no page is left without an owner. Without a
    // navigator the preview ends with no message.
    PageNavigator* navigator = context ? PageNavigator::of(context) : nullptr;
    if (!navigator)
        co_return;
    auto* page = new ArtifactPreview(std::move(artifact), std::move(endpoint), std::move(services));
    QPointer<PageNavigator> pages(navigator);
    navigator->push(QStringLiteral("artifactPreview"), page);
    // Done when this page leaves the stack, by its own back arrow or a pop to the root.
    while (pages) {
        // The signal comes for other pages as well: if a page above the preview is popped first,
        // the comparison fails and the loop waits again. `page` is only compared, never
        // dereferenced, as it may be on its way to deletion.
        auto popping = qCoro(pages.data(), &PageNavigator::popped);
        QWidget* popped = co_await popping;
        if (popped == page)
            break;
    }
}

AssistantArtifactCard::AssistantArtifactCard(AssistantArtifact artifact, QUrl endpoint,
                                             ArtifactServices services, QWidget* parent)
    : QWidget(parent), m_artifact(std::move(artifact)), m_endpoint(std::move(endpoint)),
      m_services(std::move(services))
{
    using namespace artifact_card_style;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kPadding, kPadding + kTopGap, kPadding / 2, kPadding);
    row->setSpacing(kGap);
    auto* sign = new IconView(kindIcon(m_artifact.kind), kSign, this);
    sign->setObjectName(QStringLiteral("artifactSign"));
    row->addWidget(sign);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_name = new QLabel(this);
    // The file name is shown literally; with automatic format detection, markup in it would be
    // rendered.
    m_name->setTextFormat(Qt::PlainText);
    m_name->setText(m_artifact.fileName);
    m_name->setWordWrap(true);
    texts->addWidget(m_name);
    m_kind = new QLabel(this);
    m_kind->setTextFormat(Qt::PlainText);
    texts->addWidget(m_kind);
    row->addLayout(texts, 1);
    m_preview = new QToolButton(this);
    m_preview->setAutoRaise(true);
    m_preview->setFixedSize(kButton, kButton);
    m_preview->setIconSize(QSize(kIcon, kIcon));
    // The returned task is dropped, yet the coroutine keeps running. It takes its arguments by
    // value, so they outlast the card.
    connect(m_preview, &QToolButton::clicked, this,
            [this] { previewArtifact(this, m_artifact, m_endpoint, m_services); });
    row->addWidget(m_preview);
    m_download = new QToolButton(this);
    m_download->setAutoRaise(true);
    m_download->setFixedSize(kButton, kButton);
    m_download->setIconSize(QSize(kIcon, kIcon));
    connect(m_download, &QToolButton::clicked, this, [this] { save(); });
    row->addWidget(m_download);
    onThemeChanged(this, [this, sign] {
        const AppTheme& theme = ThemeContext::of(this);
        sign->setColor(theme.scheme.primary);
        m_name->setFont(theme.text.titleSmall.font());
        m_kind->setFont(theme.text.bodySmall.font());
        m_preview->setIcon(AppIcons::icon(AppIcon::artifactPreview, theme.scheme.onSurfaceVariant));
        refresh();
    });
    bindRetranslate(this, [this] { refresh(); });
}

AssistantArtifactCard::~AssistantArtifactCard()
{
    // The running save() holds its own reference to the transfer, so releasing the member alone
    // would not stop it.
    if (m_transfer)
        m_transfer->cancel();
}

void AssistantArtifactCard::refresh()
{
    const AppTheme& theme = ThemeContext::of(this);
    const AppLocalizations texts = l10n();
    m_kind->setText(artifactKindLabel(m_artifact.kind));
    const QString previewTip =
        canPreviewInline(m_artifact) ? texts.chatArtifactPreview() : texts.chatArtifactExternalPreview();
    m_preview->setToolTip(plainToolTip(previewTip));
    m_preview->setAccessibleName(previewTip);
    // Busy is read from the transfer pointer, so save() has to set or reset that pointer before it
    // calls refresh().
    const bool busy = m_transfer != nullptr;
    const QString downloadTip = busy ? texts.chatArtifactDownloading() : texts.chatArtifactDownload();
    m_download->setToolTip(plainToolTip(downloadTip));
    m_download->setAccessibleName(downloadTip);
    m_download->setIcon(AppIcons::icon(busy ? AppIcon::artifactDownloading : AppIcon::artifactDownload,
                                       theme.scheme.onSurfaceVariant, theme.scheme.outline));
    m_download->setEnabled(!busy);
}

QCoro::Task<> AssistantArtifactCard::save()
{
    // The pointer is set before the first wait, so a second call during the read, the dialog or
    // the write returns here.
    if (m_transfer)
        co_return;
    QPointer<AssistantArtifactCard> self(this);
    std::shared_ptr<ArtifactTransfer> transfer = m_services.transfer(m_endpoint);
    m_transfer = transfer;
    refresh();
    // Copied, like the dialogs below, because the card and its members may be gone after any of
    // the waits.
    const AssistantArtifact artifact = m_artifact;
    const std::shared_ptr<FileDialogs> dialogs = m_services.fileDialogs;
    bool failed = false;
    bool saved = false;
    try {
        auto reading = transfer->read(artifact, ArtifactTransfer::defaultLimit);
        const QByteArray bytes = co_await reading;
        // With the card gone there is no parent for the dialog, and the bytes read are discarded.
        if (!self)
            co_return;
        if (!dialogs)
            throw FileDialogError("No file dialog");
        SaveFileOptions options;
        options.suggestedName = artifact.fileName;
        auto asking = dialogs->saveFile(self, options);
        const std::optional<QString> path = co_await asking;
        // A dismissed dialog gives no path. Both flags then stay false, so no message is shown and
        // the button just becomes ready again.
        if (path && self) {
            // A large file is written off the UI thread.
            auto writing = QtConcurrent::run([path = *path, bytes] { return writeFile(path, bytes); });
            // The worker owns copies of the path and the bytes, so the write can finish even if
            // the card is destroyed meanwhile.
            if (!co_await writing)
                throw FileDialogError("The file could not be written");
            saved = true;
        }
    } catch (const std::exception&) {
        // A failed read, missing dialogs and a failed write all end here and share one message;
        // the click handler drops the task, so nobody there would see an exception.
        failed = true;
    }
    if (!self)
        co_return;
    if (failed)
        TransientMessageBar::show(self, l10n().chatArtifactDownloadFailed());
    else if (saved)
        TransientMessageBar::show(self, l10n().chatArtifactSaved());
    // Reached after success, failure and dismissal alike, which makes the button usable again; the
    // earlier returns skip it only where the card no longer exists.
    self->m_transfer.reset();
    self->refresh();
}

void AssistantArtifactCard::paintEvent(QPaintEvent*)
{
    using namespace artifact_card_style;
    QPainter painter(this);
    // Moves only the top edge down, by 8, and leaves the strip above the outline unpainted.
    paintOutlinedBox(painter, ThemeContext::of(this).scheme, QRectF(rect()).adjusted(0, kTopGap, 0, 0),
                     kRadius);
}

} // namespace velk
