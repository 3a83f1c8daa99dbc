#pragma once

#include <QRgb>

namespace velk {

// Hue, chroma and tone of a colour: CAM16 hue and chroma with CIE L* as tone. Tones of one hue and
// chroma form a tonal palette; the colour schemes are picked from such palettes by tone.
struct Hct {
    double hue = 0;
    double chroma = 0;
    double tone = 0;

    static Hct fromArgb(QRgb argb);
    // The in-gamut colour of this hue and tone whose chroma comes closest to the one asked for.
    static QRgb toArgb(double hue, double chroma, double tone);
};

class TonalPalette {
public:
    TonalPalette(double hue, double chroma) : m_hue(hue), m_chroma(chroma) {}
    QRgb tone(double tone) const { return Hct::toArgb(m_hue, m_chroma, tone); }
    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }

private:
    double m_hue;
    double m_chroma;
};

} // namespace velk
