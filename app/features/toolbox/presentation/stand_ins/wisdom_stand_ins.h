#pragma once

// Stand-ins for what the wisdom feature provides to the toolbox (its motifs, glyphs and the
// English/Chinese text pick). They are replaced by the wisdom feature's own when it lands.

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>

namespace velk {

enum class WisdomWatermarkKind { fortune, iching, zodiac };

// `zh` for a locale tag beginning with "zh" (in traditional characters when the tag holds
// "Hant"), else `en`.
QString wisdomLocaleText(const QString& localeTag, const std::pair<QString, QString>& texts);
// The same with the catalog in force.
QString wisdomText(const std::pair<QString, QString>& texts);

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
