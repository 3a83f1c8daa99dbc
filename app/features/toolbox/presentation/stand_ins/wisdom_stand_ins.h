#pragma once

// Stand-ins for what the wisdom feature provides to the toolbox (its motifs and glyphs). They are
// replaced by the wisdom feature's own when its screens land.

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>

namespace velk {

enum class WisdomWatermarkKind { fortune, iching, zodiac };

// The small glyph of a wisdom tool, optionally on a framed tile.
class WisdomToolGlyph : public QWidget {
    Q_OBJECT
public:
    explicit WisdomToolGlyph(WisdomWatermarkKind kind, std::optional<QColor> color = std::nullopt,
                             std::optional<int> size = std::nullopt, bool framed = false, QWidget* parent = nullptr);
    WisdomWatermarkKind kind() const { return m_kind; }
    QSize sizeHint() const override;

    // Draws the kind's motif into the rectangle.
    static void paintMotif(QPainter& painter, const QRectF& rect, WisdomWatermarkKind kind, const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WisdomWatermarkKind m_kind;
    std::optional<QColor> m_color;
    int m_size;
    bool m_framed;
};

// A faint motif drawn behind a child; the motif never takes input.
class WisdomWatermark : public QWidget {
    Q_OBJECT
public:
    WisdomWatermark(WisdomWatermarkKind kind, QWidget* child, QWidget* parent = nullptr);
    WisdomWatermarkKind kind() const { return m_kind; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WisdomWatermarkKind m_kind;
};

} // namespace velk
