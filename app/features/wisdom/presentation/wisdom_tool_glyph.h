#pragma once

#include "features/wisdom/presentation/wisdom_painters.h"

#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <optional>

namespace velk {

// The small icon of a wisdom tool, optionally standing on a tinted tile.
class WisdomToolGlyph : public QWidget {
    Q_OBJECT
public:
    static constexpr int defaultSize = 24;

    explicit WisdomToolGlyph(WisdomWatermarkKind kind, std::optional<QColor> color = std::nullopt,
                             std::optional<int> size = std::nullopt, bool framed = false,
                             QWidget* parent = nullptr);
    WisdomWatermarkKind kind() const { return m_kind; }
    int glyphSize() const { return m_size; }
    QSize sizeHint() const override;

    // The kind's glyph filling the rectangle (the card's drag image uses it too).
    static void paintMotif(QPainter& painter, const QRectF& rect, WisdomWatermarkKind kind,
                           const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WisdomWatermarkKind m_kind;
    std::optional<QColor> m_color;
    int m_size;
    bool m_framed;
};

// A child with the tool's faint motif behind it; the child alone decides the size.
class WisdomWatermark : public QWidget {
    Q_OBJECT
public:
    WisdomWatermark(WisdomWatermarkKind kind, QWidget* child, QWidget* parent = nullptr,
                    std::optional<QColor> color = std::nullopt);
    WisdomWatermarkKind kind() const { return m_kind; }
    // The colour the motif is drawn in, opacity already scaled for the theme.
    QColor motifColor() const;
    // Keeps the motif below a part of the child (a sentence it would lie behind): it is placed in
    // what is left of the area under that part's foot, and follows it as it moves.
    void keepClearOf(QWidget* part);
    // Where the motif is placed, in this widget's coordinates: the whole area, or the part under
    // the widget kept clear of.
    QRectF motifArea() const;
    // The motif's box within it; none when there is no room.
    std::optional<QRectF> motifBox() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WisdomWatermarkKind m_kind;
    std::optional<QColor> m_color;
    QWidget* m_layer = nullptr;
    QPointer<QWidget> m_clearOf;
};

} // namespace velk
