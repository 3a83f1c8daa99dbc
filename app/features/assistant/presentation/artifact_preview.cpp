/*
 * Builds a page with a stack of five views and fills it from a transfer that starts when the page
 * is first shown. load() cancels earlier work and starts read() under a new generation number.
 * read() awaits the bytes, then the folding or decoding done on them, and after each wait gives up
 * if the page is gone or the number has moved on. display() alone switches the stack and records
 * the result in m_shown, which failureText() reads.
 */
#include "features/assistant/presentation/artifact_preview.h"

#include "core/app_services/page_navigator.h"
#include "core/design/app_button_styles.h"
#include "core/design/app_layout.h"
#include "core/design/app_typography.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/app_empty_state.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/guarded_text_edit.h"
#include "core/widgets/page_top_bar.h"
#include "core/widgets/safe_text.h"
#include "features/ai/data/artifact_transfer.h"
#include "features/assistant/presentation/artifact_image_view.h"
#include "features/assistant/presentation/assistant_progress.h"
#include "features/assistant/presentation/attachment_preview.h"
#include "platform/html/parse_pool.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace velk {

namespace artifact_preview_style {
constexpr int kSpinner = 32;
// A preview whose image has not decoded by then shows the failure text.
constexpr int kDecodeDeadlineMs = 20000;
// Longer lines are shown folded: one block of megabytes takes the text view seconds to lay out.
constexpr int kShownLineLength = 2000;
} // namespace artifact_preview_style

namespace {

// Two forms of one text: the first is kept for text(), the second only goes into the text view.
struct PreviewText {
    QString text;
    QString shown;
};

// The decoded text, and the same text with every line longer than kShownLineLength folded into
// several, never inside a surrogate pair.
PreviewText previewText(const QByteArray& bytes)
{
    using artifact_preview_style::kShownLineLength;
    PreviewText result;
    // Malformed sequences are replaced, not refused: a preview shows what it can.
    result.text = QString::fromUtf8(bytes);
    const QString& text = result.text;
    // Room for every break that can be added, so appending need not reallocate: 5000 characters
    // reserve 5000 + 2 + 1.
    result.shown.reserve(text.size() + text.size() / kShownLineLength + 1);
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n')) {
            // Counted in positions of the source text, so breaks added to the shown text do not
            // shift it.
            lineStart = i + 1;
        } else if (i - lineStart >= kShownLineLength && !c.isLowSurrogate()) {
            // A line of 4500 characters is broken before positions 2000 and 4000, into pieces of
            // 2000, 2000 and 500; one of exactly 2000 stays whole. If a low surrogate stands at
            // the limit, the break waits one more character.
            result.shown.append(QLatin1Char('\n'));
            lineStart = i;
        }
        result.shown.append(c);
    }
    return result;
}

} // namespace

ArtifactPreview::ArtifactPreview(AssistantArtifact artifact, QUrl endpoint, ArtifactServices services,
                                 QWidget* parent)
    : QWidget(parent), m_artifact(std::move(artifact)), m_endpoint(std::move(endpoint)),
      m_services(std::move(services))
{
    using namespace artifact_preview_style;
    setObjectName(QStringLiteral("artifactPreview"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new PageTopBar(
        [this] {
            // A click pops nothing when another page lies on top or no navigator is found, so it
            // cannot close the wrong page.
            if (PageNavigator* navigator = PageNavigator::of(this); navigator && navigator->isOnTop(this))
                navigator->pop();
        },
        this);
    m_bar->title()->setText(m_artifact.fileName);
    column->addWidget(m_bar);
    m_stack = new QStackedLayout;
    column->addLayout(m_stack, 1);

    m_loading = new QWidget(this);
    auto* loadingColumn = new QVBoxLayout(m_loading);
    if (PlatformAppearance::instance().reducedMotion()) {
        // Made only under reduced motion, in place of the spinner; otherwise the pointer stays
        // null and retranslate() has to check it.
        m_loadingText = new QLabel(m_loading);
        m_loadingText->setObjectName(QStringLiteral("artifactLoadingText"));
        loadingColumn->addWidget(m_loadingText, 0, Qt::AlignCenter);
    } else {
        loadingColumn->addWidget(new ProgressSpinner(kSpinner, m_loading), 0, Qt::AlignCenter);
    }
    m_stack->addWidget(m_loading);

    m_failed = new QScrollArea(this);
    auto* failedScroll = static_cast<QScrollArea*>(m_failed);
    failedScroll->setFrameShape(QFrame::NoFrame);
    // The content takes the view's width and scrolls when it is too tall, so the retry button
    // stays reachable in a low window.
    failedScroll->setWidgetResizable(true);
    auto* failedContent = new QWidget(failedScroll);
    auto* failedColumn = new QVBoxLayout(failedContent);
    const int inset = int(AppLayout::pageInsets(width()));
    failedColumn->setContentsMargins(inset, inset, inset, inset);
    m_retry = new QPushButton(failedContent);
    AppButtonStyles::setKind(m_retry, ButtonKind::text);
    connect(m_retry, &QPushButton::clicked, this, [this] { load(); });
    m_failedState = new AppEmptyState(AppIcon::warning, QString(), m_retry, failedContent);
    failedColumn->addWidget(m_failedState);
    failedColumn->addStretch(1);
    failedScroll->setWidget(failedContent);
    m_stack->addWidget(m_failed);

    auto* textPage = new QWidget(this);
    auto* textRow = new QHBoxLayout(textPage);
    textRow->setContentsMargins(inset, 0, inset, 0);
    m_textView = new GuardedPlainTextEdit(textPage);
    m_textView->setObjectName(QStringLiteral("artifactText"));
    m_textView->setReadOnly(true);
    m_textView->setFrameShape(QFrame::NoFrame);
    m_textView->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_textView->setMaximumWidth(kTextMaxWidth);
    textRow->addWidget(m_textView);
    // This page has to stay third in the stack, because display() selects it by index 2 and not by
    // pointer.
    m_stack->addWidget(textPage);

    m_imageView = new ArtifactImageView(this);
    m_imageView->setObjectName(QStringLiteral("artifactImage"));
    m_imageView->setAccessibleName(m_artifact.fileName);
    m_stack->addWidget(m_imageView);

    m_undecodable = new QLabel(this);
    m_undecodable->setObjectName(QStringLiteral("artifactUndecodable"));
    m_undecodable->setAlignment(Qt::AlignCenter);
    m_undecodable->setWordWrap(true);
    m_stack->addWidget(m_undecodable);

    // Registered last, since both callbacks use the widgets made above and check only
    // m_loadingText for null.
    onThemeChanged(this, [this] { restyle(); });
    bindRetranslate(this, [this] { retranslate(); });
}

void ArtifactPreview::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    m_bar->restyle();
    m_textView->setFont(theme.text.bodyLarge.font());
    const TextStyle supporting = AppTypography::supportingText(theme);
    m_undecodable->setFont(supporting.font());
    QPalette palette = m_undecodable->palette();
    palette.setColor(QPalette::WindowText, supporting.color);
    m_undecodable->setPalette(palette);
}

void ArtifactPreview::retranslate()
{
    const AppLocalizations texts = l10n();
    if (m_loadingText)
        m_loadingText->setText(texts.chatArtifactLoading());
    m_retry->setText(escapeMnemonic(texts.toolRetry()));
    // Both failure pages carry the same message, but only this one offers a retry.
    m_failedState->setMessage(texts.chatArtifactPreviewFailed());
    m_undecodable->setText(texts.chatArtifactPreviewFailed());
}

void ArtifactPreview::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The back arrow points the way the page came from.
    if (event->type() == QEvent::LayoutDirectionChange)
        m_bar->restyle();
}

ArtifactPreview::~ArtifactPreview()
{
    // Raised before cancel(): a read() that resumed inside that call would still find its QPointer
    // set, because the QWidget part of this object is not destroyed yet, and only the changed
    // number would stop it.
    ++m_generation;
    if (m_transfer)
        m_transfer->cancel();
}

QString ArtifactPreview::failureText() const
{
    if (m_shown == Shown::failed)
        return m_failedState->message();
    if (m_shown == Shown::undecodable)
        return m_undecodable->text();
    return {};
}

QString ArtifactPreview::text() const
{
    return m_text;
}

void ArtifactPreview::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A page that is hidden and shown again keeps what it has; later loads come from the retry
    // button or a direct call to load().
    if (!m_started)
        load();
}

void ArtifactPreview::load()
{
    m_started = true;
    // One transfer serves every attempt: it is made at the first load, and a later load cancels
    // what it was doing before using it again.
    if (!m_transfer)
        m_transfer = m_services.transfer(m_endpoint);
    else
        m_transfer->cancel();
    // The new number retires an earlier read(): if number 1 is still waiting when a retry makes it
    // 2, the first one finds the mismatch on waking and leaves the page alone.
    read(++m_generation);
}

void ArtifactPreview::display(Shown shown)
{
    m_shown = shown;
    switch (shown) {
    case Shown::loading:
        m_stack->setCurrentWidget(m_loading);
        break;
    case Shown::failed:
        m_stack->setCurrentWidget(m_failed);
        break;
    case Shown::text:
        m_stack->setCurrentIndex(2);
        break;
    case Shown::image:
        m_stack->setCurrentWidget(m_imageView);
        break;
    case Shown::undecodable:
        m_stack->setCurrentWidget(m_undecodable);
        break;
    }
    // The picture takes the keys, so + and - zoom at once.
    if (shown == Shown::image && isVisible())
        m_imageView->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<> ArtifactPreview::read(int generation)
{
    using namespace artifact_preview_style;
    // The page may be destroyed during any wait below, so after each one members are reached only
    // through this pointer, and only once it has been checked.
    QPointer<ArtifactPreview> self(this);
    display(Shown::loading);
    const bool text = m_artifact.isText();
    // A share of its own keeps the transfer alive through the wait even if the page goes away.
    std::shared_ptr<ArtifactTransfer> transfer = m_transfer;
    QByteArray bytes;
    bool failed = false;
    try {
        auto reading = transfer->read(m_artifact, text ? kTextLimit : kImageLimit);
        bytes = co_await reading;
    } catch (const std::exception&) {
        // Only noted here, so that the error of a replaced read is dropped by the check below and
        // never shown over the newer one.
        failed = true;
    }
    if (!self || self->m_generation != generation)
        co_return;
    if (failed) {
        self->display(Shown::failed);
        co_return;
    }
    if (text) {
        // The lambda holds its own QByteArray, which shares the data without copying it, and
        // nothing of the page, so the work may outlast the page.
        auto folding =
            parseBeforeDeadline(QDeadlineTimer(kDecodeDeadlineMs), [bytes] { return previewText(bytes); });
        std::optional<PreviewText> folded = co_await folding;
        if (!self || self->m_generation != generation)
            co_return;
        if (!folded) {
            self->display(Shown::failed);
            co_return;
        }
        self->m_text = std::move(folded->text);
        // The view gets the folded form while m_text keeps the lines as read, so text() returns no
        // added breaks.
        self->m_textView->setPlainText(folded->shown);
        self->display(Shown::text);
        co_return;
    }
    auto decoding = parseBeforeDeadline(QDeadlineTimer(kDecodeDeadlineMs), [bytes] {
        return AttachmentPreview::decodeScaled(bytes, kMaxImageWidth);
    });
    const std::optional<QImage> image = co_await decoding;
    if (!self || self->m_generation != generation)
        co_return;
    // No result and a null image are treated alike, and both end on the page without a retry
    // button.
    if (!image || image->isNull()) {
        self->display(Shown::undecodable);
        co_return;
    }
    self->m_image = *image;
    // The viewer may not have its final size yet. A new picture starts fitted, so the viewer's
    // resizeEvent() fits it again once the size is known.
    self->m_imageView->setImage(*image);
    self->display(Shown::image);
}

} // namespace velk
