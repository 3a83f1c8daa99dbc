#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>
#include <QWidget>

class QPainter;

namespace velk {

// Draws one of the ten clock countries' flags, simplified, in a 30 × 20 frame scaled to the size,
// inside a rounded outline; any other code (also in small letters) gives the outline alone.
struct FlagPainter {
    QString countryCode;
    QColor outlineColor;

    void paint(QPainter& painter, const QSizeF& size) const;
    bool shouldRepaint(const FlagPainter& previous) const
    {
        return previous.countryCode != countryCode || previous.outlineColor != outlineColor;
    }
    // Whether the code has a flag of its own.
    static bool knows(const QString& countryCode);
    // The centres of the fifty stars of the "US" flag, row by row.
    static QList<QPointF> usStars();
};

// A flag of a given height, one and a half times as wide; hidden from assistive technology (the
// card gives it a tool tip with the country's name). Repaints only when code or outline change.
class WorldClockFlag : public QWidget {
    Q_OBJECT
public:
    WorldClockFlag(const QString& countryCode, qreal height, QWidget* parent = nullptr);

    void setCountryCode(const QString& countryCode);
    void setFlagHeight(qreal height);
    const FlagPainter& painter() const { return m_painter; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setPainter(FlagPainter painter);

    FlagPainter m_painter;
    qreal m_height;
};

} // namespace velk
