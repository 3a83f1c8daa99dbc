/*
 * Shows one attachment as a square picture tile or as a chip with icon and name, a choice made
 * once in the constructor. For a picture, the constructor starts decode(), which waits for
 * decodeScaled() under a deadline, stores the result in m_thumbnail and asks for a repaint.
 * paintEvent() reads three states from that member: no value while decoding runs, a null image
 * after a failure, otherwise the picture. Colours, icons and texts come from the theme and
 * language callbacks.
 */
#include "features/assistant/presentation/attachment_preview.h"

#include "core/design/app_icons.h"
#include "core/design/app_style_sheet.h"
#include "core/design/color_mix.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/safe_text.h"
#include "platform/html/parse_pool.h"

#include <QBuffer>
#include <QEvent>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolButton>

namespace velk {

namespace attachment_preview_style {
constexpr int kRadius = 12;
constexpr int kChipHeight = 40;
constexpr int kChipPadding = 12;
constexpr int kIcon = 20;
constexpr int kCloseButton = 24;
constexpr int kCloseIcon = 16;
constexpr int kCloseInset = 4;
constexpr int kChipMaxName = 200;
// The remove button's disc over a picture, and the faint ring that keeps it apart from a dark one.
constexpr double kBackdropOpacity = 0.9;
constexpr double kBackdropRing = 0.5;
// A thumbnail that has not decoded by then shows the broken sign.
constexpr int kDecodeDeadlineMs = 10000;
} // namespace attachment_preview_style

// An empty onRemove leaves m_remove null, which the later code tests before touching the button. A
// tile has no layout, so its button is placed by hand; a chip's button sits in the row.
AttachmentPreview::AttachmentPreview(const AssistantAttachment& attachment, std::function<void()> onRemove,
                                     QWidget* parent)
    : QWidget(parent), m_name(attachment.name), m_image(attachment.isImage())
{
    using namespace attachment_preview_style;
    setAccessibleName(m_name);
    if (onRemove) {
        m_remove = new QToolButton(this);
        m_remove->setAutoRaise(true);
        m_remove->setFocusPolicy(Qt::TabFocus);
        m_remove->setFixedSize(kCloseButton, kCloseButton);
        m_remove->setIconSize(QSize(kCloseIcon, kCloseIcon));
        connect(m_remove, &QToolButton::clicked, this, [onRemove] { onRemove(); });
    }
    if (m_image) {
        setFixedSize(kTile, kTile);
        placeRemoveButton();
        // The task is not awaited, so the constructor returns while decoding is pending. Missing
        // bytes become an empty array, which yields a null image and so ends in the broken sign.
        decode(attachment.bytes.value_or(QByteArray()));
    } else {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(kChipPadding, 0, m_remove ? 4 : kChipPadding, 0);
        row->setSpacing(8);
        auto* icon = new IconView(AppIcon::artifactFile, kIcon, this);
        row->addWidget(icon);
        m_label = new QLabel(this);
        m_label->setTextFormat(Qt::PlainText);
        m_label->setMaximumWidth(kChipMaxName);
        row->addWidget(m_label);
        if (m_remove)
            row->addWidget(m_remove);
        setFixedHeight(kChipHeight);
    }
    // The remove icon's colour and the chip's visible text are set only here. The name is elided
    // in the middle, which keeps its start and its file extension readable, while the accessible
    // name stays whole.
    onThemeChanged(this, [this] {
        const AppTheme& theme = ThemeContext::of(this);
        if (m_remove && m_image) {
            // Over a picture the glyph alone could vanish: it sits on a disc of the inverse surface.
            m_remove->setIcon(AppIcons::icon(AppIcon::close, theme.scheme.onInverseSurface));
            // Each arg() call fills the lowest placeholders still open, so the order of the calls
            // must follow the numbering: the two translucent colours, then the radius, then the
            // hover and focus colours. Half of the 24 pixel button gives a radius of 12, hence a
            // disc.
            m_remove->setStyleSheet(
                QStringLiteral(
                    "QToolButton { background: %1; border: 1px solid %2; border-radius: %3px; padding: 0px; }"
                    "QToolButton:hover { background: %4; }"
                    "QToolButton:focus { border: 2px solid %5; }"
                    "QToolButton[mouseFocus=\"true\"]:focus { border: 1px solid %2; }")
                    .arg(cssColor(withOpacity(theme.scheme.inverseSurface,
                                              attachment_preview_style::kBackdropOpacity)),
                         cssColor(withOpacity(theme.scheme.onInverseSurface,
                                              attachment_preview_style::kBackdropRing)))
                    .arg(attachment_preview_style::kCloseButton / 2)
                    .arg(cssColor(theme.scheme.inverseSurface), cssColor(theme.scheme.primary)));
        } else if (m_remove) {
            m_remove->setIcon(AppIcons::icon(AppIcon::close, theme.scheme.onSurfaceVariant));
        }
        if (m_label) {
            m_label->setText(
                fontMetrics().elidedText(m_name, Qt::ElideMiddle, attachment_preview_style::kChipMaxName));
        }
        update();
    });
    bindRetranslate(this, [this] {
        if (m_remove) {
            m_remove->setToolTip(plainToolTip(l10n().chatRemoveAttachment()));
            m_remove->setAccessibleName(l10n().chatRemoveAttachment());
        }
    });
}

void AttachmentPreview::placeRemoveButton()
{
    // At the upper end corner, inset a little so the disc sits inside the rounded tile.
    using namespace attachment_preview_style;
    if (!m_remove || !m_image)
        return;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Left to right, x is 64 - 24 - 4 = 36; right to left it is 4. Changing the tile or button
    // size moves this along.
    m_remove->move(rtl ? kCloseInset : kTile - kCloseButton - kCloseInset, kCloseInset);
}

void AttachmentPreview::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Only the hand-placed button needs this, as a chip's row layout mirrors itself.
    if (event->type() == QEvent::LayoutDirectionChange)
        placeRemoveButton();
}

// Static and free of widget state, so it can run on a worker thread while the preview is painted
// or deleted.
QImage AttachmentPreview::decodeScaled(const QByteArray& bytes, int width)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // An invalid size means the reader found no image it can measure, and nothing is decoded then.
    if (!size.isValid() || width <= 0)
        return {};
    // Decoding at the shown size, not at the file's, keeps the memory to what is shown.
    const QSize bound(width, 4 * width);
    // For a width of 128 the bound is 128 × 512. A 4000 × 3000 picture is read at 128 × 96; one of
    // 1 × 1000000 would scale to a width of 0, which expandedTo() raises to 1. Pictures within the
    // bound keep their own size.
    if (size.width() > bound.width() || size.height() > bound.height())
        reader.setScaledSize(size.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    return reader.read();
}

// The bytes are taken by value because the coroutine outlives the constructor's reference to the
// attachment.
QCoro::Task<> AttachmentPreview::decode(QByteArray bytes)
{
    QPointer<AttachmentPreview> self(this);
    auto decoding = parseBeforeDeadline(QDeadlineTimer(attachment_preview_style::kDecodeDeadlineMs),
                                        [bytes] { return decodeScaled(bytes, kThumbnailWidth); });
    const std::optional<QImage> image = co_await decoding;
    // The widget may have been deleted during the wait, so no member may be touched before this
    // check.
    if (!self)
        co_return;
    // A missing result is stored as a null image, so that painting can tell a failure from
    // decoding that still runs.
    self->m_thumbnail = image.value_or(QImage());
    self->update();
}

void AttachmentPreview::paintEvent(QPaintEvent*)
{
    using namespace attachment_preview_style;
    const AppTheme& theme = ThemeContext::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half pixel inset centres the one pixel outline on whole pixels and keeps it inside the
    // widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    if (!m_image) {
        painter.fillPath(shape, theme.scheme.surfaceContainerHigh);
        painter.setPen(QPen(theme.scheme.outlineVariant, 1));
        painter.drawPath(shape);
        return;
    }
    painter.fillPath(shape, theme.scheme.surfaceContainerHighest);
    if (m_thumbnail && !m_thumbnail->isNull()) {
        // Cover the tile: scale to fill, crop the overflow.
        const QSizeF source = m_thumbnail->size();
        // The larger ratio wins, so neither side falls short. A 128 × 96 thumbnail in the 64 × 64
        // tile scales by 64 / 96 to about 85 × 64, and some 11 pixels are cropped on the left and
        // on the right.
        const qreal scale = qMax(width() / source.width(), height() / source.height());
        const QSizeF shown = source * scale;
        const QRectF target(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
        painter.save();
        painter.setClipPath(shape);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, *m_thumbnail);
        painter.restore();
    } else if (m_thumbnail) {
        // Reached only with a null thumbnail; while decoding runs, the tile shows just its
        // background.
        const QRectF sign(QPointF((width() - kIcon) / 2.0, (height() - kIcon) / 2.0), QSizeF(kIcon, kIcon));
        AppIcons::paint(painter, sign, AppIcon::brokenImage, theme.scheme.onSurfaceVariant);
    }
}

} // namespace velk
