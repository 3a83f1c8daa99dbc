/*
 * A page that hands one scanned text back to whoever pushed it. Its body, a message with a retry
 * button, exists only while the page is on top and has no result yet; rebuildBody() decides this
 * whenever the navigator changes, on retry and on success. detected() picks the text, marks the
 * page done and pops it with that text.
 */
#include "features/toolbox/presentation/tools/scan_qr_page.h"

#include "core/app_services/page_navigator.h"
#include "core/design/app_button_styles.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/safe_text.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velk {

namespace scan_qr_page_style {
constexpr int maxWidth = 720;
constexpr int errorInset = 16;
constexpr int errorGap = 16;
} // namespace scan_qr_page_style

ScanQrPage::ScanQrPage(QWidget* parent) : ManagePageFrame(scan_qr_page_style::maxWidth, parent)
{
    setObjectName(QStringLiteral("qr.scanPage"));
    bindRetranslate(this, [this] {
        setTitle(l10n().toolScanQr());
        if (m_errorText)
            m_errorText->setText(l10n().toolQrUnavailable());
        if (m_retry)
            m_retry->setText(escapeMnemonic(l10n().toolRetry()));
    });
    onThemeChanged(this, [this] {
        if (m_errorText) {
            const AppTheme& theme = ThemeContext::of(this);
            m_errorText->setFont(theme.text.bodyMedium.font());
        }
    });
    rebuildBody();
}

// Without a navigator nothing can cover the page, so it counts as current and the constructor can
// already build a body.
bool ScanQrPage::isCurrent() const
{
    const PageNavigator* navigator = PageNavigator::of(this);
    return !navigator || navigator->isOnTop(this);
}

// A page is created before it is pushed, so its navigator is looked up on show. The flag keeps
// later shows from connecting twice, and the rebuild catches up with the navigator's present
// state.
void ScanQrPage::showEvent(QShowEvent* event)
{
    ManagePageFrame::showEvent(event);
    if (m_watchingNavigator)
        return;
    if (PageNavigator* navigator = PageNavigator::of(this)) {
        // Covered by another page the body empties, so a camera would be let go.
        m_watchingNavigator = true;
        connect(navigator, &PageNavigator::changed, this, &ScanQrPage::rebuildBody);
        rebuildBody();
    }
}

// Can be called at any time and as often as needed: with the same attempt on screen it changes
// nothing.
void ScanQrPage::rebuildBody()
{
    const bool wanted = !m_done && isCurrent();
    // The view stands for one attempt: keep it while the same attempt is on screen.
    if (m_view && wanted && m_view->property("attempt").toInt() == m_attempt)
        return;
    // Takes the label and the button with it, as they are its children.
    delete m_view;
    if (!wanted)
        return;

    m_view = new QWidget(bodyWidget());
    m_view->setObjectName(QStringLiteral("qr.scanError"));
    m_view->setProperty("attempt", m_attempt);
    auto* column = new QVBoxLayout(m_view);
    const int inset = scan_qr_page_style::errorInset;
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(scan_qr_page_style::errorGap);
    column->addStretch(1);
    m_errorText = new QLabel(l10n().toolQrUnavailable(), m_view);
    m_errorText->setObjectName(QStringLiteral("qr.scanError.text"));
    m_errorText->setTextFormat(Qt::PlainText);
    m_errorText->setWordWrap(true);
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setFont(ThemeContext::of(this).text.bodyMedium.font());
    column->addWidget(m_errorText);
    m_retry = new QPushButton(escapeMnemonic(l10n().toolRetry()), m_view);
    m_retry->setObjectName(QStringLiteral("qr.scanError.retry"));
    m_retry->setAutoDefault(false);
    AppButtonStyles::setKind(m_retry, ButtonKind::outlined);
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
    column->addStretch(1);
    connect(m_retry, &QPushButton::clicked, this, [this] {
        // The new number no longer matches the one stored on the view, say 1 against 0, so
        // rebuildBody() replaces the view instead of keeping it.
        ++m_attempt;
        rebuildBody();
    });
    body()->addWidget(m_view, 1);
}

// Without a usable text the page stays open for another reading.
void ScanQrPage::detected(const std::optional<QList<ScannedCode>>& result)
{
    if (m_done || !isCurrent())
        return;
    const std::optional<QString> text = qrValue(result);
    if (!text)
        return;
    // Set before the rebuild and the pop, so further readings are ignored and the body stays empty
    // while the page leaves. The text travels as a QString, the type QrToolContent::scan() checks
    // for.
    m_done = true;
    rebuildBody();
    if (PageNavigator* navigator = PageNavigator::of(this))
        navigator->pop(QVariant::fromValue(*text));
}

} // namespace velk
