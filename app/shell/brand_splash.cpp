#include "shell/brand_splash.h"

#include "core/design/bundled_image.h"
#include "shell/first_frame_notice.h"

#include <QEvent>
#include <QFontDatabase>
#include <QFutureWatcher>
#include <QImage>
#include <QPainter>
#include <QStackedLayout>
#include <QThreadPool>
#include <QTimer>
#include <QVariantAnimation>
#include <QtConcurrent/QtConcurrentRun>

namespace velk {

namespace brand_splash_style {
constexpr double kMarkSize = 128;
constexpr double kGap = 16;
constexpr double kPadding = 24;
constexpr int kNameFontPixels = 48;
constexpr double kNameLetterSpacing = -1.5;
constexpr double kNameLineHeight = 1.1;
} // namespace brand_splash_style

void paintBrandMark(QPainter& painter, const QRectF& square, const BrandSplashFrame& frame,
                    const QPixmap& logo)
{
    if (logo.isNull())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    // Opacity outermost, then the turn, then the scale, both around the square's centre.
    painter.setOpacity(painter.opacity() * frame.logoOpacity);
    const QPointF centre = square.center();
    painter.translate(centre);
    painter.rotate(frame.rotationTurns * 360.0);
    painter.scale(frame.logoScale, frame.logoScale);
    painter.translate(-centre);

    const double half = square.width() / 2;
    const double shift = frame.quarterOffset * half;
    // Top-left, top-right, bottom-right, bottom-left: each moves away from the centre on both axes.
    const QPointF corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const QPointF& corner : corners) {
        const QPointF direction(corner.x() * 2 - 1, corner.y() * 2 - 1);
        const QRectF quarter(square.left() + corner.x() * half, square.top() + corner.y() * half, half, half);
        painter.save();
        painter.translate(direction * shift);
        painter.setClipRect(quarter);
        painter.drawPixmap(square, logo, QRectF(logo.rect()));
        painter.restore();
    }
    painter.restore();
}

// The splash's own full-window page: the mark and the name, centred.
class BrandSplash::Page : public QWidget {
public:
    explicit Page(BrandSplash* splash) : QWidget(splash), m_splash(splash)
    {
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Window);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Window));
        const QString title = m_splash->m_options.title ? m_splash->m_options.title() : QString();
        QFont font = this->font();
        font.setPixelSize(brand_splash_style::kNameFontPixels);
        font.setWeight(QFont::Bold);
        font.setLetterSpacing(QFont::AbsoluteSpacing, brand_splash_style::kNameLetterSpacing);
        const QFontMetricsF metrics(font);
        const double nameHeight = brand_splash_style::kNameFontPixels * brand_splash_style::kNameLineHeight;
        const double contentHeight = brand_splash_style::kMarkSize + brand_splash_style::kGap + nameHeight;
        const double top = std::max(brand_splash_style::kPadding, (height() - contentHeight) / 2);
        const QRectF mark((width() - brand_splash_style::kMarkSize) / 2, top, brand_splash_style::kMarkSize,
                          brand_splash_style::kMarkSize);
        const BrandSplashFrame frame = m_splash->frame();
        paintBrandMark(painter, mark, frame, m_splash->m_logo);

        // Unseen until late in the animation. Shaping it fills the font database, which would
        // hold the first frame; a pool thread fills it meanwhile (warmFontDatabase).
        if (frame.nameOpacity <= 0)
            return;
        painter.setFont(font);
        painter.setOpacity(frame.nameOpacity);
        painter.setPen(palette().color(QPalette::WindowText));
        const QRectF nameBox(brand_splash_style::kPadding, mark.bottom() + brand_splash_style::kGap,
                             width() - 2 * brand_splash_style::kPadding, nameHeight);
        painter.drawText(nameBox, Qt::AlignCenter | Qt::TextSingleLine, title);
    }

private:
    BrandSplash* m_splash;
};

BrandSplash::BrandSplash(Options options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)), m_stack(new QStackedLayout(this)),
      m_page(new Page(this))
{
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_page);
    refreshSettings();
}

BrandSplash::~BrandSplash() = default;

void BrandSplash::refreshSettings()
{
    if (m_phase == Phase::Completed)
        return;
    const bool reduced = m_options.reducedMotion && m_options.reducedMotion();
    if (reduced) {
        // No animation at all: straight to the child, without waiting for a frame or the logo.
        if (m_animation)
            m_animation->stop();
        m_progress = 1;
        complete();
        return;
    }
    setAccessibleName(m_options.title ? m_options.title() : QString());
    m_page->update();
    if (m_started)
        return;
    m_started = true;
    if (!m_options.firstFrame) {
        startLogoLoad();
        return;
    }
    // The first frame shows the mark hidden, so the logo is read once it is up: decoding its 1 MiB
    // of pixels beside the start only added page faults and processor time before the window.
    m_options.firstFrame->whenDone(this, [this] {
        warmFontDatabase();
        if (m_phase == Phase::Waiting)
            startLogoLoad();
    });
}

void BrandSplash::warmFontDatabase()
{
    // Only after the first frame: started earlier, its page faults and mappings slowed the
    // window's map. It is done long before the name shows.
    QThreadPool::globalInstance()->start([] { QFontDatabase::families(); });
}

void BrandSplash::startLogoLoad()
{
    // Decoding happens off the UI thread; an unreadable file simply ends the load with no picture.
    auto* watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher] {
        // A splash already done (reduced motion came meanwhile) has nothing left to paint it on.
        if (m_phase != Phase::Completed)
            m_logo = QPixmap::fromImage(watcher->result());
        m_logoLoaded = true;
        watcher->deleteLater();
        if (m_page)
            m_page->update();
        maybeStart();
    });
    watcher->setFuture(QtConcurrent::run([path = m_options.logoPath] { return readBundledPng(path); }));
}

void BrandSplash::maybeStart()
{
    if (m_phase != Phase::Waiting || !m_logoLoaded)
        return;
    if (m_options.firstFrame && !m_options.firstFrame->isDone())
        return;
    m_phase = Phase::Running;
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(kBrandSplashDurationMs);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toDouble();
        if (m_page)
            m_page->update();
        // The child is made near the end, while the last frames barely move, and shown at the
        // end: making it and laying it out for the first time are two shorter pauses, not one.
        if (m_progress >= kChildBuildProgress && !m_prebuildScheduled) {
            m_prebuildScheduled = true;
            QTimer::singleShot(0, this, [this] {
                if (m_phase != Phase::Running || m_prebuilt || !m_options.child)
                    return;
                m_prebuilt = m_options.child();
                // Owned (and kept hidden) by the splash until the stack takes it.
                if (m_prebuilt && !m_prebuilt->parentWidget()) {
                    m_prebuilt->setParent(this);
                    m_prebuilt->hide();
                }
            });
        }
    });
    connect(m_animation, &QAbstractAnimation::finished, this, [this] {
        m_progress = 1;
        complete();
    });
    m_animation->start();
}

void BrandSplash::complete()
{
    if (m_phase == Phase::Completed)
        return;
    m_phase = Phase::Completed;
    QWidget* child = m_prebuilt ? m_prebuilt.data() : m_options.child ? m_options.child() : new QWidget();
    m_child = child;
    m_stack->addWidget(child);
    m_stack->setCurrentWidget(child);
    // From here on the splash only passes its child through.
    m_stack->removeWidget(m_page);
    m_page->deleteLater();
    m_page = nullptr;
    // The logo's pixels (1 MiB at 512 x 512) were only for the page just dropped.
    m_logo = QPixmap();
    if (m_animation) {
        m_animation->deleteLater();
        m_animation = nullptr;
    }
    setAccessibleName(QString());
}

void BrandSplash::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::LanguageChange:
    case QEvent::LocaleChange:
    case QEvent::StyleChange:
        refreshSettings();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

} // namespace velk
