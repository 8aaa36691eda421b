#pragma once
// Tonal palettes in the manner of Material 3, derived from a seed colour.

#include <QColor>

namespace zelbo {

// The colours of one hue and chroma at every tone from 0 (black) to 100 (white). Tones are CIE L*
// lightness; a chroma the sRGB gamut cannot hold at a tone is reduced until it fits.
class TonalPalette {
public:
    TonalPalette(double hue, double chroma) : _hue(hue), _chroma(chroma) {}

    // The hue (CIE LCh degrees) and chroma of an sRGB colour.
    static TonalPalette of(const QColor& color);

    QColor tone(double lightness) const;
    double hue() const { return _hue; }
    double chroma() const { return _chroma; }

private:
    double _hue;
    double _chroma;
};

// The six palettes a colour scheme is made of, from one seed colour.
struct CorePalette {
    TonalPalette primary;
    TonalPalette secondary;
    TonalPalette tertiary;
    TonalPalette neutral;
    TonalPalette neutralVariant;
    TonalPalette error;

    static CorePalette fromSeed(const QColor& seed, const QColor& error);
};

}  // namespace zelbo
