#include "core/widgets/backdrop_blur.h"

#include <QPainter>
#include <QRectF>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

namespace velk {

namespace {

// One box pass along a line of `count` pixels `stride` apart, four channels each; `line` is the
// scratch copy of the line's values.
void boxLine(uchar* first, int count, int stride, int radius, std::vector<uchar>& line)
{
    line.resize(std::size_t(count) * 4);
    for (int i = 0; i < count; ++i)
        std::copy_n(first + std::ptrdiff_t(i) * stride, 4, line.begin() + std::ptrdiff_t(i) * 4);
    const int window = 2 * radius + 1;
    for (int channel = 0; channel < 4; ++channel) {
        const auto at = [&](int i) {
            return int(line[std::size_t(std::clamp(i, 0, count - 1)) * 4 + channel]);
        };
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += at(i);
        for (int i = 0; i < count; ++i) {
            first[std::ptrdiff_t(i) * stride + channel] = uchar((sum + window / 2) / window);
            sum += at(i + radius + 1) - at(i - radius);
        }
    }
}

} // namespace

void boxBlur(QImage& image, int radius, int passes)
{
    if (image.isNull() || radius <= 0 || passes <= 0)
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    const int stride = int(image.bytesPerLine());
    uchar* bits = image.bits();
    std::vector<uchar> line;
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < h; ++y)
            boxLine(bits + std::ptrdiff_t(y) * stride, w, 4, radius, line);
        for (int x = 0; x < w; ++x)
            boxLine(bits + std::ptrdiff_t(x) * 4, h, stride, radius, line);
    }
}

BackdropBlur::BackdropBlur(QWidget* frame, double sigma) : QObject(frame), m_frame(frame), m_sigma(sigma)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kFrameMs);
    connect(&m_timer, &QTimer::timeout, this, &BackdropBlur::refresh);
}

void BackdropBlur::setSource(QWidget* source)
{
    m_source = source;
    m_copy = QImage();
    m_blurred = QImage();
    if (m_frame)
        m_frame->update();
}

void BackdropBlur::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    m_timer.stop();
    m_copy = QImage();
    m_blurred = QImage();
    if (m_frame)
        m_frame->update();
}

void BackdropBlur::paint(QPainter& painter, const QRectF& target)
{
    if (!m_enabled || !m_frame)
        return;
    if (!m_timer.isActive())
        m_timer.start();
    if (m_blurred.isNull() || m_copied.isEmpty())
        return;
    // The part of the copy under `target`, in the copy's pixels.
    const QRectF source((target.x() - m_copied.x()) * kScale, (target.y() - m_copied.y()) * kScale,
                        target.width() * kScale, target.height() * kScale);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_blurred, source);
    painter.restore();
}

void BackdropBlur::refresh()
{
    m_timer.stop();
    QWidget* frame = m_frame;
    QWidget* source = m_source;
    if (!m_enabled || !frame || !source || !frame->isVisible() || !source->isVisible() ||
        frame->window() != source->window()) {
        if (!m_blurred.isNull()) {
            m_copy = QImage();
            m_blurred = QImage();
            if (frame)
                frame->update();
        }
        return;
    }
    // The frame's rectangle and a margin of the blur's reach, so its edges blur with what lies
    // beside them rather than with themselves.
    const int reach = int(std::ceil(3 * m_sigma));
    const QPoint offset = frame->mapTo(frame->window(), QPoint()) - source->mapTo(source->window(), QPoint());
    const QRect wanted = QRect(offset, frame->size()).adjusted(-reach, -reach, reach, reach) & source->rect();
    if (wanted.isEmpty())
        return;
    const QSize small(std::max(1, int(std::ceil(wanted.width() * kScale))),
                      std::max(1, int(std::ceil(wanted.height() * kScale))));
    QImage copy(small, QImage::Format_ARGB32_Premultiplied);
    // Where the source draws nothing, what shows is the ground of the nearest widget up the tree
    // that fills one (the window always does); the source's own palette may hold any colour.
    QColor ground;
    for (const QWidget* widget = source; widget; widget = widget->parentWidget()) {
        if (widget->autoFillBackground() || widget->isWindow()) {
            ground = widget->palette().color(widget->backgroundRole());
            break;
        }
    }
    copy.fill(ground);
    {
        QPainter painter(&copy);
        painter.scale(kScale, kScale);
        source->render(&painter, QPoint(), QRegion(wanted), QWidget::DrawChildren);
    }
    ++m_copies;
    const QRect copied = wanted.translated(-offset);
    if (copy == m_copy && copied == m_copied)
        return;
    m_copy = copy;
    m_copied = copied;
    // Three boxes of width w come to a Gaussian of variance 3 (w² - 1) / 12.
    const double sigma = m_sigma * kScale;
    const int radius = std::max(1, int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    boxBlur(copy, radius, 3);
    m_blurred = copy;
    ++m_blurs;
    frame->update();
}

} // namespace velk
