#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

#include <optional>

namespace velk {

// One die drawn as a shaded cube seen from slightly above and to the side: pips for six-sided
// dice, the number on the front face otherwise. While `motion` runs from 0 to 1 it tumbles from
// the face shown before to the new one.
class DiceCube : public QWidget {
    Q_OBJECT
public:
    struct Look {
        int value = 1;
        bool pips = true;
        int index = 0;
        std::optional<int> previousFace;
        QColor primary;
        QColor primaryContainer;
        QColor surface;
        QColor onSurface;
        QColor shadow;
        bool dark = false;
        QFont numberFont;

        bool operator==(const Look&) const = default;
    };

    explicit DiceCube(QWidget* parent = nullptr);

    const Look& look() const { return m_look; }
    // Repaints only when something drawn changed.
    void setLook(const Look& look);
    std::optional<double> motion() const { return m_motion; }
    void setMotion(std::optional<double> motion);

    // Draws the cube centred in a canvas of the given size; nothing for an empty canvas.
    static void paint(QPainter& painter, QSizeF canvas, const Look& look, std::optional<double> motion);
    // The scale the front face's number is drawn at (smaller for longer numbers).
    static double numberScale(const Look& look, double s);

    QSize sizeHint() const override { return {72, 72}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
    std::optional<double> m_motion;
};

} // namespace velk
