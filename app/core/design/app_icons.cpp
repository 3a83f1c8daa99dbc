#include "core/design/app_icons.h"

#include "engine/asset_folder.h"

#include <QApplication>
#include <QCache>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

#include <array>
#include <memory>

namespace velk {

namespace {

constexpr std::array kGlyphs{
#define VELK_ICON(name, glyph) glyph,
#include "core/design/app_icon_table.inc"
#undef VELK_ICON
};

QString& explicitDirectory()
{
    static QString path;
    return path;
}

// Parsed SVGs by glyph; a missing file is remembered as null so it is looked for only once per folder.
QHash<QString, std::shared_ptr<QSvgRenderer>>& renderers()
{
    static QHash<QString, std::shared_ptr<QSvgRenderer>> cache;
    return cache;
}

std::shared_ptr<QSvgRenderer> rendererFor(AppIcon icon)
{
    const QString path =
        QDir(AppIcons::directory()).filePath(AppIcons::glyphName(icon) + QStringLiteral(".svg"));
    auto& cache = renderers();
    const auto found = cache.constFind(path);
    if (found != cache.constEnd())
        return found.value();
    std::shared_ptr<QSvgRenderer> renderer;
    if (QFile::exists(path)) {
        renderer = std::make_shared<QSvgRenderer>(path);
        if (!renderer->isValid())
            renderer.reset();
    }
    cache.insert(path, renderer);
    return renderer;
}

// A glyph as drawn: its colour, size and scale, and whether it is the style's generated disabled
// form.
struct TintedKey {
    AppIcon icon;
    QRgb color;
    qreal width;
    qreal height;
    qreal dpr;
    bool generated = false;
    bool operator==(const TintedKey&) const = default;
};

size_t qHash(const TintedKey& key, size_t seed = 0)
{
    return qHashMulti(seed, static_cast<int>(key.icon), key.color, key.width, key.height, key.dpr,
                      key.generated);
}

// Tinted glyphs as drawn, so a repaint or a second card with the same icon does not run the SVG
// renderer again. Bounded by bytes: a few hundred icons at their usual sizes.
QCache<TintedKey, QImage>& tintedGlyphs()
{
    static QCache<TintedKey, QImage> cache(4 * 1024 * 1024);
    return cache;
}

// Icon pixmaps as buttons ask for them, in device pixels. Not QPixmapCache: its flush timer wakes
// the idle process 30 s after every first insert.
QCache<TintedKey, QPixmap>& iconPixmaps()
{
    static QCache<TintedKey, QPixmap> cache(4 * 1024 * 1024);
    return cache;
}

} // namespace

QString AppIcons::glyphName(AppIcon icon)
{
    const auto index = static_cast<std::size_t>(icon);
    return index < kGlyphs.size() ? QString::fromLatin1(kGlyphs[index]) : QString();
}

void AppIcons::setDirectory(const QString& path)
{
    explicitDirectory() = path;
    tintedGlyphs().clear();
    iconPixmaps().clear();
}

QString AppIcons::directory()
{
    if (!explicitDirectory().isEmpty())
        return explicitDirectory();
    return QDir(engine::assetFolder()).filePath(QStringLiteral("icons"));
}

bool AppIcons::isAvailable(AppIcon icon)
{
    return rendererFor(icon) != nullptr;
}

void AppIcons::paint(QPainter& painter, const QRectF& rect, AppIcon icon, const QColor& color)
{
    const std::shared_ptr<QSvgRenderer> renderer = rendererFor(icon);
    if (!renderer || rect.isEmpty())
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const TintedKey key{icon, color.rgba(), rect.width(), rect.height(), dpr};
    if (const QImage* cached = tintedGlyphs().object(key)) {
        painter.drawImage(rect.topLeft(), *cached);
        return;
    }
    // Draw the black glyph into a layer, then keep its shape in the wanted colour.
    QImage layer((rect.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        renderer->render(&p, QRectF(QPointF(0, 0), rect.size()));
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(QPointF(0, 0), rect.size()), color);
    }
    painter.drawImage(rect.topLeft(), layer);
    const auto bytes = layer.sizeInBytes();
    tintedGlyphs().insert(key, new QImage(std::move(layer)), static_cast<qsizetype>(bytes));
}

QPixmap AppIcons::pixmap(AppIcon icon, int size, const QColor& color, qreal devicePixelRatio)
{
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(painter, QRectF(0, 0, size, size), icon, color);
    return pixmap;
}

namespace {

// Draws the glyph when a size is asked for, at that size and the screen's scale, rather than
// rendering pixmaps for every size and scale when the icon is made.
class GlyphIconEngine : public QIconEngine {
public:
    GlyphIconEngine(AppIcon icon, const QColor& color, const QColor& disabledColor)
        : m_icon(icon), m_color(color), m_disabled(disabledColor)
    {
    }
    QIconEngine* clone() const override { return new GlyphIconEngine(*this); }
    QString key() const override { return QStringLiteral("velkGlyph"); }
    bool isNull() override { return !AppIcons::isAvailable(m_icon); }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const int side = std::min(rect.width(), rect.height());
        QRect square(0, 0, side, side);
        square.moveCenter(rect.center());
        painter->drawPixmap(square, scaledPixmap(QSize(side, side) * dpr, mode, state, dpr));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // The size is in device pixels; the caller sets the pixmap's scale.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal) override
    {
        const int side = std::min(size.width(), size.height());
        if (side <= 0)
            return {};
        const bool generated = mode == QIcon::Disabled && !m_disabled.isValid();
        const QColor color = mode == QIcon::Disabled && !generated ? m_disabled : m_color;
        // Buttons ask again at every paint.
        const TintedKey key{m_icon, color.rgba(), qreal(side), qreal(side), 1.0, generated};
        if (const QPixmap* cached = iconPixmaps().object(key))
            return *cached;
        QPixmap drawn = AppIcons::pixmap(m_icon, side, color);
        if (generated && qApp) {
            QStyleOption option;
            option.palette = QApplication::palette();
            drawn = QApplication::style()->generatedIconPixmap(QIcon::Disabled, drawn, &option);
        }
        const auto bytes = static_cast<qsizetype>(drawn.width()) * drawn.height() * 4;
        iconPixmaps().insert(key, new QPixmap(drawn), std::max<qsizetype>(bytes, 1));
        return drawn;
    }

private:
    AppIcon m_icon;
    QColor m_color;
    QColor m_disabled;
};

} // namespace

QIcon AppIcons::icon(AppIcon icon, const QColor& color, const QColor& disabledColor, int)
{
    return QIcon(new GlyphIconEngine(icon, color, disabledColor));
}

IconView::IconView(AppIcon icon, int size, QWidget* parent) : QWidget(parent), m_icon(icon), m_size(size)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconView::setIcon(AppIcon icon)
{
    if (m_icon == icon)
        return;
    m_icon = icon;
    update();
}

void IconView::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void IconView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor color = m_color.isValid() ? m_color : palette().color(QPalette::WindowText);
    AppIcons::paint(painter, QRectF(rect()), m_icon,
                    isEnabled() ? color : palette().color(QPalette::Disabled, QPalette::WindowText));
}

} // namespace velk
