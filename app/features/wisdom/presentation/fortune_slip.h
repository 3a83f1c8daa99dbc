#pragma once

// The paper slip of the fortune tool: header, title and imagery beside the hexagram plaque, and
// the verse as couplets under them, all inside a notched frame.

#include "features/wisdom/domain/iching.h"

#include "core/widgets/guarded_text_edit.h"
#include <QColor>
#include <QFont>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <QTextEdit>
#include <QWidget>

class QLabel;
class QPainter;

namespace velk {

// The slip's ink and accent by the theme's brightness.
struct FortuneSlipColors {
    QColor ink;
    QColor accent;
    static FortuneSlipColors forDark(bool dark);
};

// The widest verse line laid out on one line in the font, rounded up to a whole pixel.
qreal fortuneVerseLineWidth(const QString& verse, const QFont& font);
// Couplets need two of the widest lines side by side with the gap between them.
bool fortuneVerseFitsCouplets(qreal widestLine, qreal availableWidth);

// The notched outline with a small square in each corner, on the rectangle inset by 0.4 px.
void paintFortuneFrame(QPainter& painter, const QRectF& rect, const QColor& color);
// The hanging tablet with the hexagram on it, on a 56 × 96 canvas at the rectangle's top left.
void paintFortuneHexagramPlaque(QPainter& painter, const QRectF& rect, const Hexagram& hexagram,
                                const QColor& ink, const QColor& outline);

// The verse, as one read-only text so one selection can span all of it: rows of two lines in a
// two-column table while two of the widest lines fit side by side, else one centred block.
class FortuneVerse : public GuardedTextEdit {
    Q_OBJECT
public:
    explicit FortuneVerse(QWidget* parent = nullptr);

    void setVerse(const QString& verse, const QColor& ink);
    QString verse() const { return m_verse; }
    bool showsCouplets() const { return m_couplets; }
    // The measured width of the widest line at the current text scale.
    qreal lineWidth() const { return m_lineWidth; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QFont verseFont() const;
    void rebuild(bool force);
    void fitHeight();

    QString m_verse;
    QColor m_ink;
    qreal m_lineWidth = 0;
    bool m_couplets = false;
    bool m_built = false;
};

// The plaque as a fixed-size widget.
class FortuneHexagramPlaque : public QWidget {
    Q_OBJECT
public:
    explicit FortuneHexagramPlaque(QWidget* parent = nullptr);
    void setHexagram(const Hexagram& hexagram, const QColor& ink, const QColor& outline);
    Hexagram hexagram() const { return m_hexagram; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Hexagram m_hexagram{Trigram::heaven, Trigram::heaven};
    QColor m_ink;
    QColor m_outline;
};

// The whole slip card.
class FortuneSlip : public QWidget {
    Q_OBJECT
public:
    FortuneSlip(const QString& header, const QString& title, const QString& imagery, const Hexagram& hexagram,
                const QString& verse, QWidget* parent = nullptr);

    QLabel* headerLabel() const { return m_header; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* imageryLabel() const { return m_imagery; }
    FortuneVerse* verse() const { return m_verse; }
    FortuneHexagramPlaque* plaque() const { return m_plaque; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void restyle();

    QLabel* m_header;
    QLabel* m_title;
    QLabel* m_imagery;
    FortuneHexagramPlaque* m_plaque;
    FortuneVerse* m_verse;
    QWidget* m_frame;
};

} // namespace velk
