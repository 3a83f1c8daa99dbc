/*
 * Shows the state of a site's updates: a status block, a heading with a button that refreshes or
 * cancels, and a card for a single update. The views hold no link to the update service; their
 * owner calls setState() on each change, and the controls pass it on to the status block inside
 * them. Button and card report back through callbacks that may be unset. Colours and fonts are
 * applied in a restyle step of each class, apart from the content, so a theme change needs no new
 * state.
 */
#include "features/web_directory/presentation/website_update_views.h"

#include "core/design/app_button_styles.h"
#include "core/design/app_icons.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/localization/qt_translations.h"
#include "core/widgets/accessibility_roles.h"
#include "core/widgets/app_heading.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/safe_text.h"
#include "features/web_directory/application/website_updates.h"
#include "features/web_directory/presentation/website_metadata.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace velk {

namespace website_update_views_style {
constexpr int gap = 8;
constexpr int cardPadding = 12;
constexpr int metadataGap = 12;
constexpr int radius = 12;
constexpr int buttonMinHeight = 36;
constexpr int progressHeight = 4;
} // namespace website_update_views_style

// Each line starts hidden, and so does the whole block, until setState() has something to show.
UpdateStatus::UpdateStatus(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("updateStatus"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, website_update_views_style::gap, 0, 0);
    column->setSpacing(website_update_views_style::gap);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("updateStatusProgress"));
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(website_update_views_style::progressHeight);
    m_progress->hide();
    column->addWidget(m_progress);
    m_lastRefresh = new WebsiteMetadata(AppIcon::timeOfDay, QString(), false, this);
    m_lastRefresh->setObjectName(QStringLiteral("updateStatusLastRefresh"));
    m_lastRefresh->hide();
    column->addWidget(m_lastRefresh, 0, Qt::AlignLeading);
    m_failure = hiddenMessageLabel(this, QStringLiteral("updateStatusFailure"));
    column->addWidget(m_failure);
    m_saveFailed = hiddenMessageLabel(this, QStringLiteral("updateStatusSaveFailed"));
    column->addWidget(m_saveFailed);
    onThemeChanged(this, [this] { restyle(); });
    hide();
}

void UpdateStatus::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    const QString sheet = QStringLiteral("color: %1;").arg(theme.scheme.error.name(QColor::HexArgb));
    for (QLabel* line : {m_failure, m_saveFailed}) {
        line->setFont(theme.text.bodyMedium.font());
        // The window's style sheet would win over a palette colour.
        if (line->styleSheet() != sheet)
            line->setStyleSheet(sheet);
    }
}

// Fills the lines from the service for the given sites. Without a service the whole block is
// hidden and its lines keep their last content.
void UpdateStatus::setState(const WebsiteUpdates* updates, const QList<Website>& sites)
{
    if (!updates) {
        hide();
        return;
    }
    const AppLocalizations texts = l10n();
    // With reduced motion the moving bar is left out; if no other line has anything to say, the
    // block then stays hidden during a refresh.
    const bool progress = updates->refreshing() && !PlatformAppearance::instance().reducedMotion();
    m_progress->setAccessibleName(texts.directoryRefreshUpdates());
    m_progress->setVisible(progress);

    const std::optional<Instant> last = updates->lastChecked(sites);
    // The time is given in the zone of the service, not in one chosen here.
    if (last)
        m_lastRefresh->setText(texts.directoryLastRefresh() + QStringLiteral(" · ") +
                               websiteDateTime(*last, updates->localZone()));
    m_lastRefresh->setVisible(last.has_value());

    const bool failed = updates->failedFor(sites);
    // Read before setVisible() changes it. The flag belongs to the line itself, so a hidden parent
    // does not make a standing failure look new.
    const bool failureWasHidden = m_failure->isHidden();
    m_failure->setText(texts.directoryRefreshFailed());
    m_failure->setVisible(failed);

    m_saveFailed->setText(texts.personalSaveFailed());
    m_saveFailed->setVisible(updates->saveFailed());

    // The block shows as soon as one of its four lines does, and this comes before the
    // announcement, so the line is shown when it is read out.
    setVisible(progress || last || failed || updates->saveFailed());
    // Read out once when the line appears, not on every repaint.
    if (failed && failureWasHidden)
        announce(m_failure);
}

// Goes by the line's own hidden flag, so the answer does not depend on whether the window is on
// screen; the two getters below do the same.
QString UpdateStatus::lastRefreshText() const
{
    return m_lastRefresh->isHidden() ? QString() : m_lastRefresh->text();
}
QString UpdateStatus::failureText() const
{
    return m_failure->isHidden() ? QString() : m_failure->text();
}
QString UpdateStatus::saveFailedText() const
{
    return m_saveFailed->isHidden() ? QString() : m_saveFailed->text();
}

UpdateControls::UpdateControls(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("updateControls"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* rowHolder = new QWidget(this);
    auto* row = new FlowLayout(rowHolder, website_update_views_style::gap, website_update_views_style::gap);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new AppHeading(l10n().directoryUpdates(), 2, 0, rowHolder));
    m_button = new QPushButton(rowHolder);
    m_button->setObjectName(QStringLiteral("updateControlsButton"));
    AppButtonStyles::setKind(m_button, ButtonKind::outlined);
    // Inside a dialog a push button could otherwise be pressed by the return key from another
    // field.
    m_button->setAutoDefault(false);
    m_button->setMinimumHeight(website_update_views_style::buttonMinHeight);
    connect(m_button, &QPushButton::clicked, this, [this] {
        // The choice is made at the click, from the last state set. The callback is copied before
        // it runs, so it may replace the member or set a new state without ending the function
        // being executed.
        const std::function<void()> run = m_cancel ? onCancel : onRefresh;
        if (run)
            run();
    });
    row->addWidget(m_button);
    column->addWidget(rowHolder);
    m_status = new UpdateStatus(this);
    column->addWidget(m_status);
    onThemeChanged(this, [this] { restyle(); });
}

void UpdateControls::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    // The icon belongs to refreshing only; as a cancel button it shows text alone.
    m_button->setIcon(m_cancel ? QIcon() : AppIcons::icon(AppIcon::refresh, theme.scheme.primary, {}, 18));
}

void UpdateControls::setState(const WebsiteUpdates* updates, const Website& site)
{
    // Without a service this is false, so the button keeps its refresh label but is disabled just
    // below.
    m_cancel = updates && updates->refreshing();
    // Escaped so that an ampersand in a translation is shown and not taken as a shortcut mark.
    m_button->setText(escapeMnemonic(m_cancel ? toolkitTexts::cancel() : l10n().directoryRefreshUpdates()));
    m_button->setEnabled(updates != nullptr);
    // The icon depends on m_cancel, so it is renewed after the flag is set.
    restyle();
    m_status->setState(updates, {site});
}

// Builds the card once from one update; there is no setter, so a changed update needs a new card.
// The parameter has been moved from, which is why the body reads only m_update.
UpdateCard::UpdateCard(WebsiteUpdate update, const QTimeZone& zone, QWidget* parent)
    : QFrame(parent), m_update(std::move(update))
{
    setObjectName(QStringLiteral("updateCard"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_StyledBackground);
    setAccessibleName(m_update.title);
    const int pad = website_update_views_style::cardPadding;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(0);
    m_title = new AppHeading(m_update.title, 3, 0, this);
    m_title->setObjectName(QStringLiteral("updateCardTitle"));
    column->addWidget(m_title);

    // An update that is read and has no date gets neither the row nor the gap above it.
    if (m_update.published || !m_update.read) {
        column->addSpacing(website_update_views_style::gap);
        auto* holder = new QWidget(this);
        auto* row =
            new FlowLayout(holder, website_update_views_style::metadataGap, website_update_views_style::gap);
        row->setContentsMargins(0, 0, 0, 0);
        if (m_update.published) {
            auto* date = new WebsiteMetadata(AppIcon::calendar, websiteDateTime(*m_update.published, zone),
                                             false, holder);
            row->addWidget(date);
            // The list keeps the order of display, date before unread mark, and metadataTexts()
            // returns the texts in that order.
            m_metadata.append(date);
        }
        if (!m_update.read) {
            auto* unread = WebsiteMetadata::dot(l10n().directoryUnread(), true, holder);
            unread->setObjectName(QStringLiteral("updateCardUnread"));
            row->addWidget(unread);
            m_metadata.append(unread);
        }
        column->addWidget(holder);
    }
    // Without a summary no label is made, so the other methods test m_summary before using it.
    if (!m_update.summary.isEmpty()) {
        column->addSpacing(website_update_views_style::gap);
        m_summary = new ElidedLabel(m_update.summary, this);
        m_summary->setObjectName(QStringLiteral("updateCardSummary"));
        m_summary->setMaxLines(2);
        column->addWidget(m_summary);
    }
    column->addSpacing(website_update_views_style::gap);
    auto* readRow = new QHBoxLayout;
    readRow->setSpacing(website_update_views_style::gap);
    auto* readIcon = new IconView(AppIcon::forward, 16, this);
    readIcon->setObjectName(QStringLiteral("updateCardReadIcon"));
    readRow->addWidget(readIcon);
    m_readFull = new QLabel(l10n().directoryReadFull(), this);
    m_readFull->setTextFormat(Qt::PlainText);
    readRow->addWidget(m_readFull);
    readRow->addStretch(1);
    // Parts must be added above this point: the loop below reaches just the children that exist by
    // then, and a later one would catch clicks meant for the card.
    column->addLayout(readRow);
    // The card takes every click; its parts only draw.
    for (QWidget* part : findChildren<QWidget*>())
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Comes last because restyle() uses m_readFull without a test.
    restyle();
}

QString UpdateCard::titleText() const
{
    return m_title->text();
}

QStringList UpdateCard::metadataTexts() const
{
    QStringList texts;
    for (WebsiteMetadata* item : m_metadata)
        texts.append(item->text());
    return texts;
}

QString UpdateCard::summaryText() const
{
    return m_summary ? m_summary->text() : QString();
}

void UpdateCard::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press makes this card the receiver of the matching release; left to the base
    // class, the press could pass on to the parent.
    if (event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

void UpdateCard::mouseReleaseEvent(QMouseEvent* event)
{
    // The tap counts on release and only inside the card, so sliding off before letting go calls
    // it off. Nothing of the card is used after onTap(), which may lead to its removal.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap) {
        onTap();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void UpdateCard::keyPressEvent(QKeyEvent* event)
{
    // Gives the focused card the keys of a button. Without a callback the key goes on to the base
    // class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
        onTap) {
        onTap();
        return;
    }
    QFrame::keyPressEvent(event);
}

void UpdateCard::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    // A palette change stands for new theme colours, and a new direction turns the arrow around.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::LayoutDirectionChange)
        restyle();
}

void UpdateCard::restyle()
{
    // Setting the style sheet sends a palette change, which leads through changeEvent() back here;
    // the flag ends that inner call at once.
    if (m_restyling)
        return;
    m_restyling = true;
    const AppTheme& theme = ThemeContext::of(this);
    // The rules name the card by its object name, so its child labels get no border of their own,
    // and renaming the card would lose the style. Focus widens the border from 1 to 2 pixels in
    // the primary colour; the last rule, being more specific, keeps the plain border when the
    // mouseFocus property is true.
    const QString sheet =
        QStringLiteral("QFrame#updateCard { border: 1px solid %1; border-radius: %2px; background: %3; }"
                       "QFrame#updateCard:focus { border: 2px solid %4; }"
                       "QFrame#updateCard[mouseFocus=\"true\"]:focus { border: 1px solid %1; }")
            .arg(theme.scheme.outlineVariant.name(QColor::HexArgb))
            .arg(website_update_views_style::radius)
            .arg(theme.scheme.surface.name(QColor::HexArgb))
            .arg(theme.scheme.primary.name(QColor::HexArgb));
    // Setting a style sheet changes the palette again: only a new one is set.
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
    if (m_summary) {
        TextStyle body = theme.text.bodyMedium;
        // Falls back to the plain text colour when the theme has no muted one.
        body.color =
            theme.scheme.onSurfaceVariant.isValid() ? theme.scheme.onSurfaceVariant : theme.scheme.onSurface;
        m_summary->setTextStyle(body);
    }
    // The icon is not kept as a member but found by the name set in the constructor, so the two
    // names must match.
    if (auto* icon = findChild<IconView*>(QStringLiteral("updateCardReadIcon"))) {
        icon->setColor(theme.scheme.primary);
        // The arrow points the way the text reads.
        icon->setIcon(layoutDirection() == Qt::RightToLeft ? AppIcon::back : AppIcon::forward);
        // The theme's text size replaces the 16 given at construction, so the arrow follows the
        // text.
        const int size = qRound(theme.text.bodyLarge.size);
        icon->setFixedSize(size, size);
    }
    m_readFull->setFont(theme.text.labelLarge.font());
    m_readFull->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.primary.name(QColor::HexArgb)));
    m_restyling = false;
}

} // namespace velk
