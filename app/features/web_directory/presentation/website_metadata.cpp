/*
 * Lays out an icon or dot beside a line of text, and formats an instant as a short date and time.
 * One restyling step draws the mark and colours both parts from the current theme, so it runs
 * again when the theme changes. The formatter rewrites the locale's own time pattern when its
 * clock form differs from what the platform prefers.
 */
#include "features/web_directory/presentation/website_metadata.h"

#include "core/design/app_theme.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/display_numbers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>

namespace velk {

namespace website_metadata_style {
constexpr int kGap = 4;
} // namespace website_metadata_style

WebsiteMetadata::WebsiteMetadata(AppIcon icon, const QString& text, bool emphasis, QWidget* parent)
    : QWidget(parent), m_icon(icon), m_emphasis(emphasis)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(website_metadata_style::kGap);
    m_iconLabel = new QLabel(this);
    m_text = new QLabel(text, this);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setObjectName(QStringLiteral("websiteMetadataText"));
    row->addWidget(m_iconLabel, 0, Qt::AlignVCenter);
    row->addWidget(m_text, 0, Qt::AlignVCenter);
    onThemeChanged(this, [this] { restyle(); });
}

WebsiteMetadata* WebsiteMetadata::dot(const QString& text, bool emphasis, QWidget* parent)
{
    // The icon given here is only a filler. The constructor cannot know of the dot, so the flag is
    // set afterwards and restyle() has to run again to draw it.
    auto* row = new WebsiteMetadata(AppIcon::info, text, emphasis, parent);
    row->m_dot = true;
    row->restyle();
    return row;
}

QString WebsiteMetadata::text() const
{
    return m_text->text();
}

void WebsiteMetadata::setText(const QString& text)
{
    m_text->setText(text);
}

void WebsiteMetadata::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    const QColor muted =
        theme.scheme.onSurfaceVariant.isValid() ? theme.scheme.onSurfaceVariant : theme.scheme.onSurface;
    const QColor color = m_emphasis ? theme.scheme.primary : muted;
    // The icon matches the medium body text in size.
    const int size = qRound(theme.text.bodyMedium.size);
    if (m_dot) {
        const qreal ratio = devicePixelRatioF();
        // The pixmap is made in device pixels but drawn in logical ones: size 14 at ratio 2 gives
        // 28 by 28 pixels, which keeps the dot sharp.
        QPixmap pixmap(QSize(size, size) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        // The dot takes half the icon's box and sits in its middle: for size 14 it is 7 wide,
        // starting at 3.5.
        const qreal d = size / 2.0;
        painter.drawEllipse(QRectF((size - d) / 2.0, (size - d) / 2.0, d, d));
        painter.end();
        m_iconLabel->setPixmap(pixmap);
    } else {
        m_iconLabel->setPixmap(AppIcons::pixmap(m_icon, size, color, devicePixelRatioF()));
    }
    // Dot and icon get the same square, so the texts of both kinds of row line up.
    m_iconLabel->setFixedSize(size, size);
    m_text->setFont(theme.text.bodySmall.font());
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, color);
    m_text->setPalette(palette);
}

QString websiteDateTime(const Instant& time, const QTimeZone& zone)
{
    const QLocale locale;
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(time.toMicrosecondsSinceEpoch() / 1000, zone);
    QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    // An "a" of either case in a Qt time pattern is the marker for AM or PM.
    const bool hasMeridiem = timeFormat.contains(u'a', Qt::CaseInsensitive);
    if (PlatformAppearance::instance().use24HourFormat()) {
        if (hasMeridiem) {
            // "h:mm AP" becomes "H:mm", so five past three in the afternoon reads 15:05. The pairs
            // go before the single letters, since taking "A" first would leave a stray "P"; the
            // trim drops the blank before the marker.
            timeFormat.remove(QStringLiteral("AP")).remove(QStringLiteral("ap")).remove(u'A').remove(u'a');
            timeFormat.replace(u'h', u'H');
            timeFormat = timeFormat.trimmed();
        }
    } else if (!hasMeridiem) {
        // The other way round, "HH:mm" becomes "hh:mm AP"; with the marker present, Qt counts the
        // hours to 12.
        timeFormat.replace(u'H', u'h');
        timeFormat += QStringLiteral(" AP");
    }
    return displayDate(local.date(), QLocale::ShortFormat, locale) + u' ' +
           displayTime(local.time(), timeFormat, locale);
}

} // namespace velk
