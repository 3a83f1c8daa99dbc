/*
 * Shows a model's name and the service behind it as an icon with up to four text lines, and
 * decodes the service images in the background. The constructor builds the labels, derives an
 * image name from the provider text, and then takes the image from a shared cache or starts a
 * decode that repaints the icon when it ends. Texts, styles and line visibility are set in
 * rebuild(), which also runs on palette and style changes. imageFor() serves views that paint for
 * themselves from the same cache. The cache, the directory override and the list of waiting
 * callers have no lock and belong to the UI thread; the worker only reads the file.
 */
#include "features/ai/presentation/model_identity.h"

#include "core/design/app_icons.h"
#include "core/design/app_theme.h"
#include "core/design/app_typography.h"
#include "core/design/bundled_image.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/safe_text.h"
#include "engine/asset_folder.h"
#include "features/ai/domain/model_endpoint_resolver.h"

#include <QDir>
#include <QEvent>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace velk {

namespace model_identity_style {
constexpr int gap = 12;
} // namespace model_identity_style

namespace {

// Returned by reference so that setDirectory() can assign to it. Empty means no override.
QString& modelIdentityDirectoryOverride()
{
    static QString path;
    return path;
}

// Decoded images by path; a failed load is kept as a null image so it is not tried again.
QHash<QString, QImage>& modelIdentityImages()
{
    static QHash<QString, QImage> images;
    return images;
}

// Gives a host only when the provider has exactly one; for none or several it returns an empty
// string. iconNameFor() rejects empty text before it compares, so an empty host matches nothing
// there.
QString modelIdentityHost(ModelEndpointProvider provider)
{
    const QStringList hosts = ModelEndpointResolver::hostsOf(provider);
    return hosts.size() == 1 ? hosts.first() : QString();
}

void modelIdentityStyle(ElidedLabel* label, const TextStyle& style)
{
    label->setTextStyle(style);
}

} // namespace

// The icon name is worked out from m_provider, not from the parameter, which has been moved from
// by then. This relies on m_provider being declared before m_iconName in the class.
ModelIdentity::ModelIdentity(QString model, std::optional<QString> provider,
                             std::optional<QString> upstreamProvider, std::optional<QString> requestedModel,
                             QWidget* parent)
    : QWidget(parent), m_model(std::move(model)), m_provider(std::move(provider)),
      m_upstream(std::move(upstreamProvider)), m_requested(std::move(requestedModel)),
      m_iconName(iconNameFor(m_provider))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(model_identity_style::gap);
    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("modelIdentity.icon"));
    m_icon->setFixedSize(iconSize, iconSize);
    m_icon->setAccessibleName(QString());
    m_icon->setFocusPolicy(Qt::NoFocus);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    // Model and service names are mostly Latin and often one long word: each line reads in its own
    // direction (left to right in an Arabic window) and wraps anywhere rather than being cut.
    const auto line = [&](const char* name) {
        auto* label = new ElidedLabel(this);
        label->setObjectName(QString::fromLatin1(name));
        column->addWidget(label);
        return label;
    };
    m_name = line("modelIdentity.model");
    m_service = line("modelIdentity.provider");
    m_upstreamLine = line("modelIdentity.upstream");
    m_requestedLine = line("modelIdentity.requested");
    row->addLayout(column, 1);

    if (m_iconName) {
        const QString path = QDir(directory()).filePath(*m_iconName + QStringLiteral(".png"));
        auto& cache = modelIdentityImages();
        // A hit may be a null image left by a failed load; paintIcon() then draws the glyph and no
        // new decode starts.
        if (const auto found = cache.constFind(path); found != cache.constEnd()) {
            m_image = *found;
        } else {
            // Decoded off the UI thread; the glyph stands in meanwhile.
            auto* watcher = new QFutureWatcher<QImage>(this);
            m_decoding = true;
            // Connected before setFuture(), so a decode that ends at once is still noticed. The
            // watcher is a child of this widget: if the widget goes first, the handler never runs
            // and nothing is cached.
            connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, path] {
                m_decoding = false;
                const QImage image = watcher->result();
                modelIdentityImages().insert(path, image);
                m_image = image;
                paintIcon();
                watcher->deleteLater();
            });
            // The worker captures just a copy of the path, so it may go on running after the
            // widget is gone.
            watcher->setFuture(QtConcurrent::run([path] { return readBundledPng(path); }));
        }
    }
    bindRetranslate(this, [this] { rebuild(); });
}

// Compares the trimmed, lower-case text with known service names and with the provider's host when
// it has a single one. For example, " DeepSeek " becomes "deepseek" and gives
// "ai-provider-deepseek". Text that matches nothing gives no name, which leads to the glyph.
std::optional<QString> ModelIdentity::iconNameFor(const std::optional<QString>& provider)
{
    if (!provider)
        return std::nullopt;
    const QString text = provider->trimmed().toLower();
    if (text.isEmpty())
        return std::nullopt;
    if (text == u"deepseek" || text == modelIdentityHost(ModelEndpointProvider::deepseek))
        return QStringLiteral("ai-provider-deepseek");
    if (text == u"anthropic" || text == u"anthropic claude" || text == u"claude" ||
        text == modelIdentityHost(ModelEndpointProvider::anthropic))
        return QStringLiteral("ai-provider-claude");
    if (text == u"google gemini" || text == u"gemini" ||
        text == modelIdentityHost(ModelEndpointProvider::gemini))
        return QStringLiteral("google");
    if (text == QStringLiteral("百度千帆") || text == modelIdentityHost(ModelEndpointProvider::baidu))
        return QStringLiteral("baidu");
    return std::nullopt;
}

// `decoded` is called only when this call returned a null image because of a pending decode, not
// on a cache hit. It receives no image: the caller asks again and then finds the result in the
// cache, null if the load failed.
QImage ModelIdentity::imageFor(const std::optional<QString>& iconName, QObject* context,
                               std::function<void()> decoded)
{
    if (!iconName)
        return {};
    const QString path = QDir(directory()).filePath(*iconName + QStringLiteral(".png"));
    auto& cache = modelIdentityImages();
    if (const auto found = cache.constFind(path); found != cache.constEnd())
        return *found;
    // One decode per image however many ask; each asker hears when it is done.
    static QHash<QString, QList<std::pair<QPointer<QObject>, std::function<void()>>>> waiting;
    // Read before the next line, because operator[] creates the entry. The first asker sees false
    // and starts the decode; a second one for the same path sees true and only joins the list.
    const bool started = waiting.contains(path);
    waiting[path].append({QPointer<QObject>(context), std::move(decoded)});
    if (started)
        return {};
    // Has no parent, since it works for several askers and must not end with one of them; it
    // deletes itself in its handler.
    auto* watcher = new QFutureWatcher<QImage>;
    QObject::connect(watcher, &QFutureWatcher<QImage>::finished, watcher, [watcher, path] {
        // The image is stored and the list taken out of the hash before the callbacks run. A
        // callback may therefore call imageFor() again, hit the cache, and not disturb the list
        // being walked.
        modelIdentityImages().insert(path, watcher->result());
        const auto askers = waiting.take(path);
        for (const auto& [asker, done] : askers) {
            if (asker && done)
                done();
        }
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run([path] { return readBundledPng(path); }));
    return {};
}

// Clearing the cache makes later lookups read from the new folder; widgets already built keep the
// image they hold. An empty path brings back the asset folder.
void ModelIdentity::setDirectory(const QString& path)
{
    modelIdentityDirectoryOverride() = path;
    modelIdentityImages().clear();
}

QString ModelIdentity::directory()
{
    if (!modelIdentityDirectoryOverride().isEmpty())
        return modelIdentityDirectoryOverride();
    return QDir(engine::assetFolder()).filePath(QStringLiteral("directory"));
}

// Fonts and colours are copied from the theme into the labels and the icon, so they have to be set
// again when the palette or style changes.
void ModelIdentity::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        rebuild();
}

void ModelIdentity::paintIcon()
{
    const AppTheme& theme = ThemeContext::of(this);
    const qreal ratio = devicePixelRatioF();
    if (!m_image.isNull()) {
        // Scaled to physical pixels and then tagged with the ratio: at 1.5 the image becomes 36 by
        // 36 pixels and still takes 24 logical ones, which keeps it sharp.
        QPixmap pixmap = QPixmap::fromImage(m_image.scaled(QSize(iconSize, iconSize) * ratio,
                                                           Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        pixmap.setDevicePixelRatio(ratio);
        m_icon->setPixmap(pixmap);
    } else {
        // Reached when the provider has no image, while its image is being decoded, and after a
        // failed load.
        m_icon->setPixmap(AppIcons::pixmap(AppIcon::modelService, iconSize, theme.scheme.primary, ratio));
    }
}

void ModelIdentity::rebuild()
{
    const AppTheme& theme = ThemeContext::of(this);
    const AppLocalizations texts = l10n();
    // A Latin model name in an Arabic window is an English line: icon and names run left to right
    // together, rather than the name standing at the far edge from its icon.
    const QWidget* host = parentWidget();
    // The fallback direction is the parent's, not this widget's own, because the own direction is
    // what this call sets and an earlier result would feed into the next.
    setLayoutDirection(
        paragraphDirection(m_model, host ? host->layoutDirection() : QGuiApplication::layoutDirection()));
    paintIcon();
    m_name->setText(m_model);
    modelIdentityStyle(m_name, theme.text.titleSmall);
    m_service->setText(m_provider ? *m_provider : texts.modelUsageProviderUnknown());
    modelIdentityStyle(m_service, AppTypography::supportingText(theme));
    const QString separator = QStringLiteral(" · ");
    // An upstream equal to the provider would repeat the line above, so it is hidden; with no
    // provider known it is shown.
    const bool upstream = m_upstream && (!m_provider || *m_upstream != *m_provider);
    m_upstreamLine->setVisible(upstream);
    if (upstream)
        m_upstreamLine->setText(texts.modelUsageUpstream() + separator + *m_upstream);
    modelIdentityStyle(m_upstreamLine, AppTypography::technicalText(theme));
    const bool requested = m_requested && *m_requested != m_model;
    m_requestedLine->setVisible(requested);
    if (requested)
        m_requestedLine->setText(texts.modelUsageRequestedModel() + separator + *m_requested);
    modelIdentityStyle(m_requestedLine, AppTypography::technicalText(theme));
}

} // namespace velk
