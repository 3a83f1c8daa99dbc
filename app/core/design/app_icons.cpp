#include "core/design/app_icons.h"

#include "engine/engine.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPaintEvent>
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
    const QString path = QDir(AppIcons::directory()).filePath(AppIcons::glyphName(icon) + QStringLiteral(".svg"));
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

} // namespace

QString AppIcons::glyphName(AppIcon icon)
{
    const auto index = static_cast<std::size_t>(icon);
    return index < kGlyphs.size() ? QString::fromLatin1(kGlyphs[index]) : QString();
}

void AppIcons::setDirectory(const QString& path) { explicitDirectory() = path; }

QString AppIcons::directory()
{
    if (!explicitDirectory().isEmpty())
        return explicitDirectory();
    if (const engine::Engine* engine = engine::Engine::current())
        return QDir(engine->project().assetsPath).filePath(QStringLiteral("icons"));
    const QString build = qEnvironmentVariable("VELK_BUILD_DIR");
    if (!build.isEmpty())
        return QDir(build).filePath(QStringLiteral("data/assets/icons"));
    return QStringLiteral("assets/icons");
}

bool AppIcons::isAvailable(AppIcon icon) { return rendererFor(icon) != nullptr; }

void AppIcons::paint(QPainter& painter, const QRectF& rect, AppIcon icon, const QColor& color)
{
    const std::shared_ptr<QSvgRenderer> renderer = rendererFor(icon);
    if (!renderer || rect.isEmpty())
        return;
    // Draw the black glyph into a layer, then keep its shape in the wanted colour.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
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

QIcon AppIcons::icon(AppIcon icon, const QColor& color, const QColor& disabledColor, int size)
{
    QIcon result;
    for (const qreal dpr : {1.0, 2.0}) {
        result.addPixmap(pixmap(icon, size, color, dpr), QIcon::Normal);
        result.addPixmap(pixmap(icon, size, color, dpr), QIcon::Active);
        if (disabledColor.isValid())
            result.addPixmap(pixmap(icon, size, disabledColor, dpr), QIcon::Disabled);
    }
    return result;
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
    AppIcons::paint(painter, QRectF(rect()), m_icon, isEnabled() ? color : palette().color(QPalette::Disabled, QPalette::WindowText));
}

} // namespace velk
