/*
 * Shows a website's icon from a bundled PNG, or a glyph where there is no image to show. The
 * widget maps the host of its site to an icon name through a fixed table and asks a store shared
 * by the whole process for that image. The first request for a name starts a decode on a worker
 * thread, and the store's signal makes the widgets with that name repaint. Painting asks the store
 * again each time, so it moves from glyph to image by itself. A change of folder takes effect for
 * names already requested only once the cache is cleared.
 */
#include "features/web_directory/presentation/website_favicon.h"

#include "core/design/app_icons.h"
#include "core/design/bundled_image.h"
#include "core/design/theme_context.h"
#include "engine/asset_folder.h"
#include "features/web_directory/domain/website_uri.h"

#include <QDir>
#include <QFutureWatcher>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

#include <array>
#include <utility>

namespace velk {

namespace website_favicon_style {
// The dark-theme backdrop behind an image that is dark itself.
constexpr qreal backdropInset = 0;
} // namespace website_favicon_style

namespace {

// Host of a catalogue entry's address -> its icon name (the entry's id). A custom site on one of
// these hosts shows the same icon.
constexpr std::array<std::pair<const char*, const char*>, 21> websiteIconRows{{
    {"www.apple.com", "apple"},
    {"www.baidu.com", "baidu"},
    {"www.bilibili.com", "bilibili"},
    {"www.bing.com", "bing"},
    {"www.cctv.com", "cctv"},
    {"www.chinanews.com.cn", "chinanews"},
    {"www.cloudflare.com", "cloudflare"},
    {"www.deepl.com", "deepl"},
    {"www.douyin.com", "douyin"},
    {"github.com", "github"},
    {"www.google.com", "google"},
    {"www.ilovepdf.com", "ilovepdf"},
    {"www.microsoft365.com", "microsoft"},
    {"www.msn.com", "msn"},
    {"sspai.com", "sspai"},
    {"tinypng.com", "tinypng"},
    {"www.theverge.com", "verge"},
    {"www.xiaohongshu.com", "xiaohongshu"},
    {"www.news.cn", "xinhua"},
    {"www.zhihu.com", "zhihu"},
    {"www.ruanyifeng.com", "ruanyifeng"},
}};

// Images that are dark on their own get a light disc in a dark theme.
bool websiteIconNeedsBackdrop(const QString& name)
{
    return name == u"github";
}

// Hands out a reference, so setDirectory() writes straight into the static; an empty path means
// that the asset folder applies.
QString& websiteIconDirectoryOverride()
{
    static QString path;
    return path;
}

} // namespace

// Built on first use and kept until the process ends. The entries have no lock, so calls belong on
// the UI thread.
detail::WebsiteIconImages& detail::WebsiteIconImages::instance()
{
    static WebsiteIconImages images;
    return images;
}

QImage detail::WebsiteIconImages::image(const QString& name)
{
    if (const auto found = m_entries.constFind(name); found != m_entries.cend())
        return found->state == State::ready ? found->image : QImage();
    // The loading entry goes in before the decode starts, so a second request for the same name
    // finds it and gets a null image instead of starting another decode. A missing entry stays as
    // well: the file is not tried again until clear().
    m_entries.insert(name, Entry{});
    const QString path = QDir(WebsiteFavicon::directory()).filePath(name + QStringLiteral(".png"));
    auto* watcher = new QFutureWatcher<QImage>(this);
    // The count at the start of the decode. If clear() raises it from 0 to 1 meanwhile, the result
    // still carries 0 and is dropped, so an image from the old folder cannot enter the emptied
    // cache.
    const quint64 generation = m_generation;
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, name, generation] {
        // Comes before the generation check so that a dropped result frees its watcher too;
        // deletion waits because the watcher is still emitting.
        watcher->deleteLater();
        if (generation != m_generation)
            return;
        const QImage result = watcher->result();
        m_entries[name] = Entry{result.isNull() ? State::missing : State::ready, result};
        emit decoded(name);
    });
    // The future is set after the connection, so a quick decode cannot finish unheard. The worker
    // gets a copy of the path and touches no member.
    watcher->setFuture(QtConcurrent::run([path] { return readBundledPng(path); }));
    return QImage();
}

void detail::WebsiteIconImages::clear()
{
    ++m_generation;
    m_entries.clear();
}

WebsiteFavicon::WebsiteFavicon(const Website& website, QWidget* parent) : QWidget(parent), m_website(website)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&detail::WebsiteIconImages::instance(), &detail::WebsiteIconImages::decoded, this,
            [this](const QString& name) {
                // An unset name equals no string, so a widget without a table row ignores the
                // signal.
                if (m_iconName == name)
                    update();
            });
    onThemeChanged(this, [this] { update(); });
    lookUp();
}

void WebsiteFavicon::setWebsite(const Website& website)
{
    m_website = website;
    lookUp();
    update();
}

void WebsiteFavicon::setIconSize(int size)
{
    // Zero or a negative size falls back to defaultSize.
    m_size = size > 0 ? size : defaultSize;
    updateGeometry();
    update();
}

// The image itself is dropped here: the call only starts the decode ahead of the first paint.
void WebsiteFavicon::lookUp()
{
    m_iconName = iconNameFor(m_website);
    if (m_iconName)
        detail::WebsiteIconImages::instance().image(*m_iconName);
}

std::optional<QString> WebsiteFavicon::iconNameFor(const Website& website)
{
    const std::optional<QUrl> url = websiteUri(website.address);
    if (!url)
        return std::nullopt;
    const QString host = url->host(QUrl::FullyEncoded);
    for (const auto& [rowHost, name] : websiteIconRows) {
        if (host == QLatin1String(rowHost))
            return QString::fromLatin1(name);
    }
    return std::nullopt;
}

void WebsiteFavicon::setDirectory(const QString& path)
{
    websiteIconDirectoryOverride() = path;
}

QString WebsiteFavicon::directory()
{
    if (!websiteIconDirectoryOverride().isEmpty())
        return websiteIconDirectoryOverride();
    return QDir(engine::assetFolder()).filePath(QStringLiteral("directory"));
}

void WebsiteFavicon::clearCache()
{
    detail::WebsiteIconImages::instance().clear();
}

// Not a pure query: after clearCache() this call starts the decode again.
WebsiteFavicon::Shown WebsiteFavicon::shown() const
{
    if (m_iconName && !detail::WebsiteIconImages::instance().image(*m_iconName).isNull())
        return Shown::image;
    return m_website.category ? Shown::genericSite : Shown::uncategorized;
}

void WebsiteFavicon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The icon shrinks to fit and stays centred: size 24 in a widget 40 wide and 20 high gives
    // side 20 at x 10, y 0.
    const int side = std::min({m_size, width(), height()});
    const QRectF box((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    const AppTheme& theme = ThemeContext::of(this);
    if (shown() == Shown::image) {
        if (theme.isDark() && websiteIconNeedsBackdrop(*m_iconName)) {
            const QColor disc =
                theme.scheme.inverseSurface.isValid() ? theme.scheme.inverseSurface : theme.scheme.onSurface;
            painter.setPen(Qt::NoPen);
            painter.setBrush(disc);
            painter.drawEllipse(
                box.adjusted(website_favicon_style::backdropInset, website_favicon_style::backdropInset,
                             -website_favicon_style::backdropInset, -website_favicon_style::backdropInset));
        }
        painter.drawImage(box, detail::WebsiteIconImages::instance().image(*m_iconName));
        return;
    }
    // The same test on the category as in shown(); the two must change together.
    const AppIcon glyph = m_website.category ? AppIcon::siteGeneric : AppIcon::siteUncategorized;
    AppIcons::paint(painter, box, glyph, palette().color(QPalette::WindowText));
}

} // namespace velk
