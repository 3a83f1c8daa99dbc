#pragma once

#include <QWidget>

class QLabel;

namespace velk {

// Where the needle stands (0 the start of the scale, 1 its end) at sweep value v: a swing up to
// full scale in the first 55 %, then settling back on `fraction`. At rest (v = 1) it is fraction.
double fuelNeedlePosition(double sweep, double fraction);
// How much tick i (0 to 40) is lit with the needle at t: 1 up to the needle, partly for the next.
double fuelTickLit(int tick, double needle);

// The gauge of the fuel needed: a 200° arc of 41 ticks lit up to the needle, with the zero and
// full-scale labels and the unit under it. The screen owns the sweep and hands its value in.
class FuelDial : public QWidget {
    Q_OBJECT
public:
    explicit FuelDial(QWidget* parent = nullptr);

    void setValues(double sweep, double fraction, const QString& minimum, const QString& maximum,
                   const QString& unit);
    void setSweep(double sweep);
    double sweep() const { return m_sweep; }
    double fraction() const { return m_fraction; }
    QString minimumLabel() const;
    QString maximumLabel() const;
    QString unitLabel() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

private:
    class Gauge;
    Gauge* m_gauge;
    QLabel* m_minimum;
    QLabel* m_maximum;
    QLabel* m_unit;
    QLabel* m_icon;
    double m_sweep = 1;
    double m_fraction = 0;
};

} // namespace velk
