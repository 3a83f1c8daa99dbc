#pragma once

// The I Ching cast as it grows: three coins that toss for each line and the six-line preview.

#include "features/wisdom/domain/iching.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

class QLabel;

namespace velk {

class IChingCoinSlot;
class IChingLinePreview;

// Where a coin is at time t (0 to 1) of the toss: slot `index` (0 to 2) starts 0.1 later than the
// one before and takes 0.76 of the toss.
struct IChingCoinPose {
    qreal progress = 1; // this coin's own progress, 0 to 1
    qreal lift = 0;     // logical pixels above its resting height
    qreal squeeze = 1;  // share of its width shown, never below 0.14
    bool showsFace = true;
};
IChingCoinPose ichingCoinPose(int index, qreal t);

// "Line 3 · 9 · Old yang · Moving" in the UI language; position is 1-based.
QString describeCastLine(int position, IChingLine line);

// Draws a cast coin: two rings, the square hole and three short arcs, in `color`.
void paintIChingCoin(QPainter& painter, const QRectF& rect, const QColor& color);

// The bronze of the coins: lighter on a dark theme.
QColor ichingBronze(bool dark);

// The framed panel over the cast: how many lines are in, the three coins, the six lines so far
// and a caption. Only the coins repaint while a toss runs.
class IChingCastPreview : public QWidget {
    Q_OBJECT
public:
    explicit IChingCastPreview(QVariantAnimation* castMotion, QWidget* parent = nullptr);

    // The revealed throws, and the one being tossed (none when no toss runs).
    void setCast(const QList<CoinThrow>& throws, const std::optional<CoinThrow>& pending);

    QString statusText() const;
    QString captionText() const;
    // What assistive technology reads for the caption.
    QString captionAccessibleText() const;
    QList<IChingCoinSlot*> coinSlots() const { return m_slots; }
    QList<IChingLinePreview*> linePreviews() const { return m_lines; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void restyle();

    QPointer<QVariantAnimation> m_castMotion;
    QList<CoinThrow> m_throws;
    std::optional<CoinThrow> m_pending;
    QLabel* m_status;
    QLabel* m_caption;
    QList<IChingCoinSlot*> m_slots;
    QList<IChingLinePreview*> m_lines;
};

// One coin in its 48 × 96 slot, tossed by the animation while it is given one.
class IChingCoinSlot : public QWidget {
    Q_OBJECT
public:
    IChingCoinSlot(int index, QWidget* parent = nullptr);

    void setFace(std::optional<CoinFace> face);
    std::optional<CoinFace> face() const { return m_face; }
    // The toss to follow, or none to rest.
    void setAnimation(QVariantAnimation* animation);
    bool isTossing() const { return m_animation != nullptr; }
    // Repaints since creation, for tests that check the toss repaints only the coins.
    int paintCount() const { return m_paints; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_index;
    std::optional<CoinFace> m_face;
    QPointer<QVariantAnimation> m_animation;
    QMetaObject::Connection m_connection;
    int m_paints = 0;
};

// One line of the preview: bars for the line (or a faint bar before it is cast) and a dot when it moves.
class IChingLinePreview : public QWidget {
    Q_OBJECT
public:
    explicit IChingLinePreview(QWidget* parent = nullptr);
    void setLine(std::optional<IChingLine> line, bool latest);
    std::optional<IChingLine> line() const { return m_line; }
    bool isLatest() const { return m_latest; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<IChingLine> m_line;
    bool m_latest = false;
};

} // namespace velk
