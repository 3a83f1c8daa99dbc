#include "core/design/theme_cross_fade.h"

#include "core/design/platform_appearance.h"
#include "core/design/theme_roots.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QTimer>
#include <QVariantAnimation>

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace velk {

namespace {

#ifdef Q_OS_LINUX
constexpr std::size_t kLargePage = std::size_t(2) << 20;
// How long a change waits for a room still being touched: about what touching a new one costs.
constexpr int kRoomWaitMs = 10;

// Memory for one copy of a window's frame. Where the system offers large pages it lives in them: a
// window's picture fills about a thousand small pages, each a fault at its first touch, and on a
// busy or virtual machine those cost several times the copy itself.
struct Room {
    void* base = nullptr;
    std::size_t length = 0;
    uchar* data = nullptr;
    std::size_t capacity = 0;
    // Made ahead on a pool thread; usable once set.
    std::atomic<bool> ready{false};

    explicit Room(std::size_t bytes)
    {
        length = (bytes + kLargePage - 1) / kLargePage * kLargePage + kLargePage;
        base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED) {
            base = nullptr;
            return;
        }
        const auto start = (reinterpret_cast<std::uintptr_t>(base) + kLargePage - 1) & ~(kLargePage - 1);
        data = reinterpret_cast<uchar*>(start);
        capacity = length - kLargePage;
        madvise(data, capacity, MADV_HUGEPAGE);
    }
    ~Room()
    {
        if (base)
            munmap(base, length);
    }
    Room(const Room&) = delete;
    Room& operator=(const Room&) = delete;
};

// Rooms made ahead of a fade for its two pictures, until it takes them or they are given up.
std::vector<std::shared_ptr<Room>>& rooms()
{
    static std::vector<std::shared_ptr<Room>> made;
    return made;
}

int& takenAhead()
{
    static int taken = 0;
    return taken;
}

std::shared_ptr<Room> takeRoom(std::size_t bytes)
{
    auto& made = rooms();
    for (auto it = made.begin(); it != made.end(); ++it) {
        if (!(*it)->data || (*it)->capacity < bytes)
            continue;
        // One still being touched is nearer ready than a new one, whose every page would be
        // cleared on this thread.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRoomWaitMs);
        while (!(*it)->ready.load() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
        if ((*it)->ready.load()) {
            std::shared_ptr<Room> room = *it;
            made.erase(it);
            ++takenAhead();
            return room;
        }
    }
    auto room = std::make_shared<Room>(bytes);
    return room->data ? room : nullptr;
}
#endif

// A copy of a whole window's frame, in a room made ahead where there is one.
QImage copyOf(const QImage& frame)
{
#ifdef Q_OS_LINUX
    const auto bytes = std::size_t(frame.sizeInBytes());
    if (std::shared_ptr<Room> room = takeRoom(bytes)) {
        std::memcpy(room->data, frame.constBits(), bytes);
        auto* owner = new std::shared_ptr<Room>(std::move(room));
        QImage copy((*owner)->data, frame.width(), frame.height(), frame.bytesPerLine(), frame.format(),
                    [](void* info) { delete static_cast<std::shared_ptr<Room>*>(info); }, owner);
        copy.setDevicePixelRatio(frame.devicePixelRatio());
        return copy;
    }
#endif
    return frame.copy();
}

// The window's frame as last drawn, where the platform keeps it whole in one image between frames
// (and while a frame is drawn, with what is drawn so far); none elsewhere.
const QImage* frameOf(QWidget* window)
{
    const QString platform = QGuiApplication::platformName();
    const bool wholeFrames = platform == QLatin1String("xcb") || platform == QLatin1String("offscreen") ||
                             platform == QLatin1String("windows");
    QBackingStore* store = wholeFrames && window->isWindow() ? window->backingStore() : nullptr;
    QPaintDevice* device = store ? store->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return nullptr;
    const auto* frame = static_cast<const QImage*>(device);
    if (frame->isNull() || frame->size() != (QSizeF(window->size()) * frame->devicePixelRatio()).toSize())
        return nullptr;
    return frame;
}

QImage lastFrame(QWidget* window)
{
    const QImage* frame = frameOf(window);
    return frame ? copyOf(*frame) : QImage();
}

} // namespace

void ThemeCrossFade::prepare(QWidget* window)
{
#ifdef Q_OS_LINUX
    if (!window || !window->isVisible() || PlatformAppearance::instance().reducedMotion() ||
        runningOver(window))
        return;
    const QImage* frame = frameOf(window);
    if (!frame)
        return;
    static int prepared = 0;
    const int now = ++prepared;
    auto& made = rooms();
    const auto bytes = std::size_t(frame->sizeInBytes());
    // Made already (the menu opened, then the choice's save): kept for longer.
    const bool kept = made.size() == 2 && std::all_of(made.begin(), made.end(), [bytes](const auto& room) {
                          return room->capacity >= bytes;
                      });
    if (!kept) {
        made.clear();
        // The old picture and the new one; their pages are touched off this thread.
        for (int i = 0; i < 2; ++i) {
            auto room = std::make_shared<Room>(bytes);
            if (!room->data)
                return;
            made.push_back(room);
            QThreadPool::globalInstance()->start([room] {
                std::memset(room->data, 0, room->capacity);
                room->ready.store(true);
            });
        }
    }
    // A change that never comes (its save failed) gives them back.
    QTimer::singleShot(kKeepRoomsMs, QCoreApplication::instance(), [now] {
        if (now == prepared)
            rooms().clear();
    });
#else
    Q_UNUSED(window);
#endif
}

int ThemeCrossFade::picturesInPreparedMemory()
{
#ifdef Q_OS_LINUX
    return takenAhead();
#else
    return 0;
#endif
}

ThemeCrossFade* ThemeCrossFade::runningOver(const QWidget* window)
{
    return window ? window->findChild<ThemeCrossFade*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

ThemeCrossFade* ThemeCrossFade::run(QWidget* window, const std::function<void()>& apply)
{
    ThemeCrossFade* running = runningOver(window);
    if (!window || !window->isVisible() || PlatformAppearance::instance().reducedMotion()) {
        delete running;
        apply();
        return nullptr;
    }
    // The last frame is on screen already: drawing the whole window again for it would cost a frame
    // of the old theme before the first of the new. A fade still running hands on what it shows.
    QImage picture;
    if (running) {
        picture = running->shown();
        delete running;
    } else {
        picture = lastFrame(window);
        if (picture.isNull())
            picture = window->grab().toImage();
    }
    auto* fade = new ThemeCrossFade(window, std::move(picture));
    QElapsedTimer applying;
    applying.start();
    apply();
    fade->raise();
    fade->m_animation->start();
    // The fade's clock runs from the change, not from its end: time spent restyling is time the
    // user has already waited. The first frame takes one step more; one showing the old picture
    // unchanged would be a frame lost.
    const auto applied = int(std::min<qint64>(applying.elapsed(), kDurationMs / 2));
    fade->m_animation->setCurrentTime(applied + kFirstStepMs);
    return fade;
}

ThemeCrossFade::ThemeCrossFade(QWidget* window, QImage picture)
    : QWidget(window), m_picture(std::move(picture)), m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("themeCrossFade"));
    // A picture over the window: it takes no part in the theme's styling.
    markThemeInert(this);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(window->rect());
    window->installEventFilter(this);
    m_animation->setDuration(kDurationMs);
    m_animation->setStartValue(1.0);
    m_animation->setEndValue(0.0);
    // Even steps: an eased start would hold the old picture nearly unchanged through the first frames.
    m_animation->setEasingCurve(QEasingCurve::Linear);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_opacity = value.toDouble();
        update();
    });
    connect(m_animation, &QVariantAnimation::finished, this, &QObject::deleteLater);
    show();
}

QImage ThemeCrossFade::shown() const
{
    if (m_next.isNull())
        return m_picture;
    QImage blend = m_next.copy();
    QPainter painter(&blend);
    painter.setOpacity(m_opacity);
    painter.drawImage(0, 0, m_picture);
    return blend;
}

void ThemeCrossFade::paintEvent(QPaintEvent* event)
{
    // Painted last in a frame that drew the whole window under it: the frame holds the new theme's
    // picture now. Kept, and the fade paints alone from here on (opaque, nothing under it is drawn).
    if (m_next.isNull() && m_inFrame && QRegion(rect()).subtracted(event->region()).isEmpty()) {
        m_next = lastFrame(parentWidget());
        if (!m_next.isNull())
            setAttribute(Qt::WA_OpaquePaintEvent);
    }
    m_inFrame = false;
    QPainter painter(this);
    const QRectF target(event->rect());
    const auto source = [&target](const QImage& picture) {
        const qreal ratio = picture.devicePixelRatio();
        return QRectF(target.topLeft() * ratio, target.size() * ratio);
    };
    if (!m_next.isNull()) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(target, m_next, source(m_next));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    painter.setOpacity(m_opacity);
    painter.drawImage(target, m_picture, source(m_picture));
}

bool ThemeCrossFade::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent()) {
        // The pictures no longer match a window of another size: let the new theme show at once.
        if (event->type() == QEvent::Resize)
            deleteLater();
        // A frame of the window (not a picture of it drawn elsewhere) begins; it ends in this turn.
        if (event->type() == QEvent::UpdateRequest && !m_inFrame) {
            m_inFrame = true;
            QTimer::singleShot(0, this, [this] { m_inFrame = false; });
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace velk
