#include "features/ai/presentation/user_center_page.h"

#include "core/app_services/page_navigator.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "features/ai/presentation/privacy_agreement_page.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace velk {

namespace user_center_page_style {
constexpr int kEntryHeight = 56;
constexpr int kPaddingHorizontal = 16;
constexpr int kIconSize = 24;
constexpr int kIconGap = 16;
constexpr int kTrailingGap = 16;
constexpr int kMinimumWidth = 160;
constexpr int kDivider = 1;
constexpr double kHoverOpacity = 0.08;
constexpr double kPressedOpacity = 0.12;
constexpr double kFocusRingWidth = 2;
} // namespace user_center_page_style

UserCenterEntry::UserCenterEntry(AppIcon icon, QWidget* parent) : QAbstractButton(parent), m_icon(icon)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    onThemeChanged(this, [this] { update(); });
}

void UserCenterEntry::setTitle(const QString& title)
{
    m_title = title;
    setAccessibleName(title);
    update();
}

QSize UserCenterEntry::sizeHint() const
{
    return {user_center_page_style::kMinimumWidth, user_center_page_style::kEntryHeight};
}

bool UserCenterEntry::event(QEvent* event)
{
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
        m_hovered = event->type() == QEvent::HoverEnter;
        update();
    }
    return QAbstractButton::event(event);
}

void UserCenterEntry::focusInEvent(QFocusEvent* event)
{
    const Qt::FocusReason reason = event->reason();
    m_keyboardFocus =
        reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

// An entry at the top or bottom of a rounded card keeps its highlight inside the card's corners
// and border.
QPainterPath UserCenterEntry::highlightShape() const
{
    QPainterPath own;
    own.addRect(QRectF(rect()));
    const QWidget* card = parentWidget();
    if (!card || !card->property("appCard").isValid())
        return own;
    const qreal border = card->property("appCard").toString() == QLatin1String("outlined") ? 1 : 0;
    const qreal radius = std::max<qreal>(0, ThemeContext::of(this).card.radius - border);
    QPainterPath inside;
    inside.addRoundedRect(
        QRectF(card->rect()).adjusted(border, border, -border, -border).translated(-QPointF(pos())), radius,
        radius);
    return own.intersected(inside);
}

void UserCenterEntry::paintEvent(QPaintEvent*)
{
    using namespace user_center_page_style;
    const AppTheme& theme = ThemeContext::of(this);
    const ColorScheme& s = theme.scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hovered || isDown()) {
        QColor layer = s.onSurface;
        layer.setAlphaF(isDown() ? kPressedOpacity : kHoverOpacity);
        painter.fillPath(highlightShape(), layer);
    }
    if (hasFocus() && m_keyboardFocus) {
        painter.setPen(QPen(s.primary, kFocusRingWidth));
        painter.drawRect(QRectF(rect()).adjusted(kFocusRingWidth / 2, kFocusRingWidth / 2,
                                                 -kFocusRingWidth / 2, -kFocusRingWidth / 2));
    }

    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int w = width();
    auto mirrored = [rtl, w](QRect r) {
        return rtl ? QRect(w - r.right() - 1, r.top(), r.width(), r.height()) : r;
    };
    const int iconTop = (height() - kIconSize) / 2;
    AppIcons::paint(painter, mirrored(QRect(kPaddingHorizontal, iconTop, kIconSize, kIconSize)), m_icon,
                    s.onSurfaceVariant);
    const QRect trailing = mirrored(QRect(w - kPaddingHorizontal - kIconSize, iconTop, kIconSize, kIconSize));
    // The chevron points to where reading goes on.
    if (rtl) {
        painter.save();
        painter.translate(trailing.center().x() * 2 + 1, 0);
        painter.scale(-1, 1);
        AppIcons::paint(painter, trailing, AppIcon::forward, s.onSurfaceVariant);
        painter.restore();
    } else {
        AppIcons::paint(painter, trailing, AppIcon::forward, s.onSurfaceVariant);
    }

    const int textStart = kPaddingHorizontal + kIconSize + kIconGap;
    const int textWidth = std::max(0, w - textStart - kTrailingGap - kIconSize - kPaddingHorizontal);
    const QFont titleFont = theme.text.bodyLarge.font(font());
    const QFontMetrics metrics(titleFont);
    const Qt::Alignment horizontal = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    painter.setFont(titleFont);
    painter.setPen(s.onSurface);
    painter.drawText(mirrored(QRect(textStart, 0, textWidth, height())), horizontal | Qt::AlignVCenter,
                     metrics.elidedText(m_title, Qt::ElideRight, textWidth));
}

UserCenterPage::UserCenterPage(Services services, QWidget* parent)
    : AiFullPage(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("userCenterPage"));
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("userCenterCard"));
    card->setProperty("appCard", "outlined");
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    const struct {
        AppIcon icon;
        Entry entry;
        const char* name;
    } rows[] = {
        {AppIcon::info, Entry::privacy, "privacyEntry"},
        {AppIcon::refresh, Entry::appUpdates, "appUpdatesEntry"},
        {AppIcon::history, Entry::discoverySettings, "discoverySettingsEntry"},
    };
    for (const auto& row : rows) {
        if (!m_entries.isEmpty()) {
            auto* divider = new QFrame(card);
            divider->setFrameShape(QFrame::HLine);
            divider->setFixedHeight(user_center_page_style::kDivider);
            divider->setObjectName(QStringLiteral("userCenterDivider"));
            layout->addWidget(divider);
        }
        auto* item = new UserCenterEntry(row.icon, card);
        item->setObjectName(QString::fromLatin1(row.name));
        connect(item, &QAbstractButton::clicked, this, [this, which = row.entry] { open(which); });
        layout->addWidget(item);
        m_entries.append(item);
    }
    column()->addWidget(card);
    column()->addStretch(1);

    onThemeChanged(this, [this, card] {
        const AppTheme& theme = ThemeContext::of(this);
        for (QFrame* divider : card->findChildren<QFrame*>(QStringLiteral("userCenterDivider")))
            divider->setStyleSheet(QStringLiteral("background: %1; border: none;")
                                       .arg(theme.dividerColor.name(QColor::HexArgb)));
    });
    bindRetranslate(this, [this] { retranslate(); });
}

void UserCenterPage::retranslate()
{
    const AppLocalizations texts = l10n();
    setTitle(texts.userCenter());
    m_entries[0]->setTitle(texts.privacyAgreementTitle());
    m_entries[1]->setTitle(texts.appUpdateTitle());
    m_entries[2]->setTitle(texts.discoverySettings());
}

void UserCenterPage::open(Entry entry)
{
    PageNavigator* navigator = PageNavigator::of(this);
    if (!navigator || !navigator->isOnTop(this))
        return;
    switch (entry) {
    case Entry::privacy:
        navigator->push(QStringLiteral("/privacy"), new PrivacyAgreementPage(m_services.openWebsite));
        break;
    case Entry::appUpdates:
        if (m_services.appUpdatePage)
            navigator->push(QStringLiteral("/app-update"), m_services.appUpdatePage());
        break;
    case Entry::discoverySettings:
        if (m_services.discoverySettingsPage)
            navigator->push(QStringLiteral("/discovery-settings"), m_services.discoverySettingsPage());
        break;
    }
}

} // namespace velk
