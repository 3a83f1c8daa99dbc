/*
 * Shows one website as a card that takes focus and clicks, with its icon, text lines and buttons.
 * The constructor creates the child widgets once; setState then applies a snapshot of the site's
 * condition by changing texts and visibility, so a card is updated without being rebuilt. The
 * surface leads to onOpenDetails, the buttons to onOpenInBrowser and onFavorite, and each callback
 * is tested at the moment of use, so it may be set late or not at all. The unread badge sits in no
 * layout and is placed by hand over the icon. Theme colours reach the labels through restyle,
 * while the self-painted parts read them when painting.
 */
#include "features/web_directory/presentation/site_card.h"

#include "core/design/app_icons.h"
#include "core/design/app_typography.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/safe_text.h"
#include "features/web_directory/presentation/website_favicon.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace velk {

namespace site_card_style {
constexpr int padding = 12;
constexpr int gap = 12;
constexpr int pillGap = 8;
constexpr int pillPaddingH = 8;
constexpr int pillHeight = 20;
constexpr int radius = 12;
// Has the same value as SiteFavorite::kSize, which gives the favourite toggle its size; change
// both together to keep the two buttons alike.
constexpr int buttonSize = 48;
constexpr int iconSize = 24;
// Also the badge's least width, so that a short count gets a circle instead of a narrow upright
// shape.
constexpr int badgeHeight = 16;
constexpr int badgePaddingH = 4;
} // namespace site_card_style

namespace {

// The count of unread entries over the corner of a site's icon.
class SiteCardUnreadBadge : public QWidget {
public:
    using QWidget::QWidget;
    // The width from sizeHint depends on this number, so the badge has to be placed again after it
    // changes.
    int count = 0;
    QSize sizeHint() const override
    {
        // Measured in the font that paintEvent uses, or the number would not fit its background. A
        // text 6 wide needs 6 + 8 = 14 and is raised to 16, giving a circle; a text 20 wide gives
        // a pill of 28 by 16.
        QFont font = ThemeContext::of(this).text.labelSmall.font();
        const int text = QFontMetrics(font).horizontalAdvance(QString::number(count));
        return {std::max(site_card_style::badgeHeight, text + 2 * site_card_style::badgePaddingH),
                site_card_style::badgeHeight};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppTheme& theme = ThemeContext::of(this);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.scheme.error);
        // A radius of half the height rounds the ends fully, whatever the width.
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.setPen(theme.scheme.onError);
        painter.setFont(theme.text.labelSmall.font());
        painter.drawText(rect(), Qt::AlignCenter, QString::number(count));
    }
};

} // namespace

SiteFavorite::SiteFavorite(QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Connected once and looking up the action at click time, so setState can exchange the action
    // without touching the connection.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onPressed)
            m_onPressed();
    });
    // Gives the new button its tooltip and accessible name, and leaves it disabled until setState
    // brings an action.
    setState(false, {});
}

void SiteFavorite::setState(bool selected, std::function<void()> onPressed)
{
    m_selected = selected;
    m_onPressed = std::move(onPressed);
    // Tests the member and not the parameter, which has been moved from and no longer says whether
    // an action was given.
    setEnabled(static_cast<bool>(m_onPressed));
    // The text names what a press will do, not the present state: a selected site offers removal.
    const QString tip = selected ? l10n().removeFavorite() : l10n().addFavorite();
    setToolTip(plainToolTip(tip));
    setAccessibleName(tip);
    // The heart is painted by hand, so a changed selection needs an explicit repaint.
    update();
}

void SiteFavorite::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme& scheme = ThemeContext::of(this).scheme;
    QColor color = m_selected ? scheme.primary : scheme.onSurfaceVariant;
    if (!isEnabled())
        color.setAlphaF(0.38);
    // The ring stays inside the widget, where it is not clipped: at 48 by 48 the ellipse measures
    // 40 by 40, and the 2 wide pen reaches 1 beyond it on each side.
    if (showsFocusRing(this)) {
        QColor ring = scheme.primary;
        painter.setPen(QPen(ring, 2));
        painter.drawEllipse(QRectF(rect()).adjusted(4, 4, -4, -4));
    }
    // Centres the glyph in whatever size the button was given; at 48 by 48 the offset is (48 - 24)
    // / 2 = 12 on both axes.
    const QRectF glyph((width() - site_card_style::iconSize) / 2.0,
                       (height() - site_card_style::iconSize) / 2.0, site_card_style::iconSize,
                       site_card_style::iconSize);
    AppIcons::paint(painter, glyph, m_selected ? AppIcon::favoriteFilled : AppIcon::favorites, color);
}

UnreachablePill::UnreachablePill(QWidget* parent) : QWidget(parent)
{
    // Holds the pill to its size hint, so in a tight row the name beside it gives way and the
    // pill's text stays whole.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString UnreachablePill::text() const
{
    return l10n().directoryUnreachable();
}

QSize UnreachablePill::sizeHint() const
{
    QFont font = ThemeContext::of(this).text.labelSmall.font();
    // Must use the same font and text as paintEvent. A text 60 wide gives a pill of 60 + 2 * 8 =
    // 76 by 20.
    const int width = QFontMetrics(font).horizontalAdvance(text()) + 2 * site_card_style::pillPaddingH;
    return {width, site_card_style::pillHeight};
}

void UnreachablePill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppTheme& theme = ThemeContext::of(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.scheme.errorContainer);
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    painter.setPen(theme.scheme.onErrorContainer);
    painter.setFont(theme.text.labelSmall.font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

SiteCard::SiteCard(Website site, bool isSource, const QString& languageCode, QWidget* parent)
    : QFrame(parent), m_site(std::move(site)), m_isSource(isSource)
{
    // The selectors in restyle match this name; under another one the card would lose its border,
    // radius and background.
    setObjectName(QStringLiteral("siteCard"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_StyledBackground);
    setAccessibleName(m_site.name);

    auto* row = new QHBoxLayout(this);
    row->setSpacing(site_card_style::gap);
    // The icon and the texts keep to the window's start edge, mirrored with it, and every line
    // starts beside the icon whatever its own direction: a Latin name in a right-to-left window
    // ends at the icon on its right.
    m_identity = new QWidget(this);
    m_identity->setObjectName(QStringLiteral("siteCardIdentity"));
    auto* identityRow = new QHBoxLayout(m_identity);
    identityRow->setContentsMargins(0, 0, 0, 0);
    identityRow->setSpacing(site_card_style::gap);
    m_icon = new WebsiteFavicon(m_site, m_identity);
    // The badge is not in a layout and cannot follow the icon by itself; eventFilter watches the
    // icon's moves and resizes for it.
    m_icon->installEventFilter(this);
    identityRow->addWidget(m_icon, 0, Qt::AlignTop);

    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(site_card_style::pillGap);
    m_name = new ElidedLabel(m_site.name, m_identity);
    m_name->setMaxLines(1);
    m_name->setPlacedByWindow(true);
    m_name->setObjectName(QStringLiteral("siteCardName"));
    titleRow->addWidget(m_name, 1);
    m_pill = new UnreachablePill(m_identity);
    // An explicit hide survives the showing of the card, which reveals just those children that
    // were not hidden this way. showsUnreachable and latestText rely on the same flag.
    m_pill->hide();
    titleRow->addWidget(m_pill, 0, Qt::AlignVCenter);
    text->addLayout(titleRow);
    m_description = new ElidedLabel(m_identity);
    m_description->setMaxLines(2);
    m_description->setPlacedByWindow(true);
    m_description->setObjectName(QStringLiteral("siteCardDescription"));
    text->addWidget(m_description);
    // Has to wait until m_description exists, because it writes into that label.
    showDescription(languageCode);
    m_noUpdates = new ElidedLabel(m_identity);
    m_noUpdates->setMaxLines(2);
    m_noUpdates->setPlacedByWindow(true);
    m_noUpdates->setObjectName(QStringLiteral("siteCardNoUpdates"));
    m_noUpdates->hide();
    text->addWidget(m_noUpdates);
    m_latest = new ElidedLabel(m_identity);
    m_latest->setMaxLines(2);
    m_latest->setPlacedByWindow(true);
    m_latest->setObjectName(QStringLiteral("siteCardLatest"));
    m_latest->hide();
    text->addWidget(m_latest);
    identityRow->addLayout(text, 1);
    row->addWidget(m_identity, 1);
    // Sets the margins of the card's own layout, so the row must already be installed.
    placeIdentity();
    // A child of the card and not of the icon, since a child is clipped to its parent and the
    // badge reaches beyond the icon's edge.
    m_badge = new SiteCardUnreadBadge(this);
    m_badge->setObjectName(QStringLiteral("siteCardUnreadBadge"));
    m_badge->hide();

    m_open = new QToolButton(this);
    m_open->setObjectName(QStringLiteral("siteCardOpen"));
    m_open->setAutoRaise(true);
    m_open->setFixedSize(site_card_style::buttonSize, site_card_style::buttonSize);
    m_open->setIconSize(QSize(site_card_style::iconSize, site_card_style::iconSize));
    connect(m_open, &QToolButton::clicked, this, [this] {
        if (onOpenInBrowser)
            onOpenInBrowser();
    });
    row->addWidget(m_open, 0, Qt::AlignVCenter);
    // For a cited source m_favorite stays null, so setState and callers of favoriteButton have to
    // test it.
    if (!m_isSource) {
        m_favorite = new SiteFavorite(this);
        m_favorite->setObjectName(QStringLiteral("siteCardFavorite"));
        row->addWidget(m_favorite, 0, Qt::AlignVCenter);
    }
    // Only the two buttons take clicks of their own; the rest of the surface is the card's.
    for (QWidget* part : std::initializer_list<QWidget*>{m_identity, m_icon, m_name, m_pill, m_description,
                                                         m_noUpdates, m_latest})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Comes last because it styles the labels and the open button, which must exist by then.
    restyle();
}

void SiteCard::showDescription(const QString& languageCode)
{
    // Remembered so that setState can tell a real change of language from a repeated one.
    m_languageCode = languageCode;
    // A site without notes or summary shows its bare host name.
    QString summary = m_site.summary(languageCode);
    if (summary.isEmpty())
        summary = m_site.uri().host();
    m_description->setText(summary);
}

// Applies the whole snapshot: a field left at its default clears what an earlier call had set, so
// callers fill in the full state each time. The exception is an empty languageCode, which leaves
// the description as it is.
void SiteCard::setState(const State& state)
{
    if (!state.languageCode.isEmpty() && state.languageCode != m_languageCode)
        showDescription(state.languageCode);
    m_pill->setVisible(state.unreachable);
    m_description->setVisible(!state.updatesView);
    m_noUpdates->setText(l10n().directoryNoUpdates());
    // The feed lines exclude each other: with an empty latest the updates view shows this one,
    // otherwise m_latest appears. Outside the updates view the description stays, and a non-empty
    // latest is added below it.
    m_noUpdates->setVisible(state.updatesView && state.latest.isEmpty());
    m_latest->setText(state.latest);
    m_latest->setVisible(!state.latest.isEmpty());
    // m_unread starts at 0 and the badge starts hidden, so a first state without unread entries
    // needs no work here.
    if (m_unread != state.unread) {
        m_unread = state.unread;
        // The cast holds because the constructor is the one place that assigns m_badge, and it
        // creates this type. The member is a plain QWidget since the class is local to this source
        // file.
        static_cast<SiteCardUnreadBadge*>(m_badge)->count = m_unread;
        const QString tip = m_unread > 0
                                ? l10n().directoryUnread() + QStringLiteral(" · ") + QString::number(m_unread)
                                : QString();
        m_icon->setToolTip(plainToolTip(tip));
        m_badge->setToolTip(plainToolTip(tip));
        m_badge->setVisible(m_unread > 0);
        // Lifts the badge over siblings created after it, such as the buttons.
        m_badge->raise();
        // Must follow setVisible, because placeBadge returns early for a hidden badge, and must
        // follow the new count, which decides the width.
        placeBadge();
    }
    if (m_favorite) {
        std::function<void()> action;
        // Without permission the action stays empty, and an empty action is what disables the
        // toggle.
        if (state.canFavorite)
            action = [this] {
                if (onFavorite)
                    onFavorite();
            };
        m_favorite->setState(state.favorite, std::move(action));
    }
}

bool SiteCard::showsUnreachable() const
{
    // Asks for the explicit hidden flag; isVisible would also be false whenever the card itself is
    // not on screen.
    return !m_pill->isHidden();
}

QString SiteCard::title() const
{
    return m_name->text();
}

QString SiteCard::latestText() const
{
    // setState never shows both feed lines, so the order of the two tests does not affect the
    // result. With neither shown the answer is empty.
    if (!m_latest->isHidden())
        return m_latest->text();
    return m_noUpdates->isHidden() ? QString() : m_noUpdates->text();
}

int SiteCard::unreadBadge() const
{
    return m_unread;
}

void SiteCard::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    placeBadge();
}

void SiteCard::placeBadge()
{
    // There is nothing to place before the constructor has made the badge or while the count is 0;
    // setState calls again once the badge is shown.
    if (!m_badge || m_badge->isHidden())
        return;
    const QSize size = m_badge->sizeHint();
    // The icon lies inside m_identity, so its position is first translated into the card's
    // coordinates, in which the badge is placed.
    const QRect icon(m_icon->mapTo(this, QPoint(0, 0)), m_icon->size());
    const bool rtl = m_identity->layoutDirection() == Qt::RightToLeft;
    // Over the icon's top trailing corner, half outside it.
    const int x = rtl ? icon.left() - size.width() / 2 : icon.right() - size.width() / 2;
    // For an icon at 12, 12 that is 40 wide, right() is 51, as QRect counts the last pixel. A
    // badge of 16 by 16 then goes to x = 51 - 8 = 43 and y = 12 - 5 = 7; right to left, x is 12 -
    // 8 = 4.
    m_badge->setGeometry(x, icon.top() - size.height() / 3, size.width(), size.height());
}

bool SiteCard::eventFilter(QObject* watched, QEvent* event)
{
    // The icon moves within its own row, after the card's resize has been handled.
    if (watched == m_icon && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placeBadge();
    // The event is observed, not consumed, so the icon still handles its own move or resize.
    return QFrame::eventFilter(watched, event);
}

void SiteCard::placeIdentity()
{
    // Layout margins do not mirror: the card's padding goes on its start side, the buttons' small
    // one on its end side.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int start = site_card_style::padding;
    const int end = 4;
    // The order is left, top, right, bottom: 12, 12, 4, 12 from left to right and 4, 12, 12, 12
    // when mirrored.
    layout()->setContentsMargins(rtl ? end : start, site_card_style::padding, rtl ? start : end,
                                 site_card_style::padding);
}

void SiteCard::mousePressEvent(QMouseEvent* event)
{
    // Taken here, so the release that opens the details comes here too, wherever the press was.
    if (event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

void SiteCard::mouseReleaseEvent(QMouseEvent* event)
{
    // The release must fall inside the card, so a user can press, drag off the card and let go
    // without opening anything.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onOpenDetails) {
        onOpenDetails();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void SiteCard::keyPressEvent(QKeyEvent* event)
{
    // Return is the main key and Enter the one on the keypad. While no callback is set, these keys
    // go to the base class like the others.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
        onOpenDetails) {
        onOpenDetails();
        return;
    }
    QFrame::keyPressEvent(event);
}

void SiteCard::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    // A language change matters to restyle because it also sets the open button's tooltip and
    // accessible name.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::LanguageChange)
        restyle();
    if (event->type() == QEvent::LayoutDirectionChange)
        placeIdentity();
}

void SiteCard::restyle()
{
    // Setting the style sheet below can send a palette change, which leads through changeEvent
    // back to here; the flag ends that loop at its first turn.
    if (m_restyling)
        return;
    m_restyling = true;
    const AppTheme& theme = ThemeContext::of(this);
    // Each arg call fills the lowest marker still left, so the calls must keep the order of %1 to
    // %4, and %1 is replaced in both places. The last rule is more specific than the one before
    // it, so focus with mouseFocus set to true keeps the thin border.
    const QString sheet =
        (QStringLiteral("QFrame#siteCard { border: 1px solid %1; border-radius: %2px; background: %3; }"
                        "QFrame#siteCard:focus { border: 2px solid %4; }"
                        "QFrame#siteCard[mouseFocus=\"true\"]:focus { border: 1px solid %1; }")
             .arg(theme.scheme.outlineVariant.name(QColor::HexArgb))
             .arg(site_card_style::radius)
             .arg(theme.scheme.surface.name(QColor::HexArgb))
             .arg(theme.scheme.primary.name(QColor::HexArgb)));
    // Setting a style sheet changes the palette again: only a new one is set.
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
    TextStyle title = theme.text.titleMedium;
    m_name->setTextStyle(title);
    TextStyle body = theme.text.bodyMedium;
    body.color = theme.scheme.onSurfaceVariant;
    m_description->setTextStyle(body);
    TextStyle small = theme.text.bodySmall;
    // One style serves both feed lines and differs in colour alone: muted for "no updates",
    // primary for the latest entry.
    small.color = theme.scheme.onSurfaceVariant;
    m_noUpdates->setTextStyle(small);
    small.color = theme.scheme.primary;
    m_latest->setTextStyle(small);
    // The colour is fixed when the icon is made, so a new theme needs a new icon.
    m_open->setIcon(AppIcons::icon(AppIcon::openInNew, theme.scheme.onSurfaceVariant));
    const QString tip = l10n().directoryOpen();
    m_open->setToolTip(plainToolTip(tip));
    m_open->setAccessibleName(tip);
    m_restyling = false;
}

} // namespace velk
