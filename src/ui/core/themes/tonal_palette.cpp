/*
 * Derives whole colour ranges from one seed colour. A colour goes from sRGB through linear light
 * and XYZ to Lab, where its angle and distance from grey become the hue and chroma a palette
 * keeps. TonalPalette::tone goes the opposite way for a given lightness, lowering the chroma until
 * the result fits sRGB. CorePalette::fromSeed builds its palettes from the seed's hue, apart from
 * the error one, which has its own colour.
 */
#include "ui/core/themes/tonal_palette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace zelbo {
namespace {

// D65 white point of sRGB.
constexpr double whiteX = 0.95047;
constexpr double whiteY = 1.0;
constexpr double whiteZ = 1.08883;
constexpr double epsilon = 6.0 / 29.0;

double toLinear(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double fromLinear(double c)
{
    // Colours outside sRGB arrive here with negative channels. They take the linear branch, so pow
    // gets no negative base and inGamut can still compare the result.
    return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

double labF(double t)
{
    // The straight part near black meets the cube root without a step: at t = (6/29)^3 both sides
    // give 6/29.
    return t > epsilon * epsilon * epsilon ? std::cbrt(t) : t / (3 * epsilon * epsilon) + 4.0 / 29.0;
}

double labFInverse(double t)
{
    return t > epsilon ? t * t * t : 3 * epsilon * epsilon * (t - 4.0 / 29.0);
}

struct Lab {
    double l;
    double a;
    double b;
};

Lab labOf(const QColor& color)
{
    const QColor rgb = color.toRgb();
    const double r = toLinear(rgb.redF());
    const double g = toLinear(rgb.greenF());
    const double b = toLinear(rgb.blueF());
    const double x = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
    const double fx = labF(x / whiteX);
    const double fy = labF(y / whiteY);
    const double fz = labF(z / whiteZ);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

// The sRGB channels (0..1, unclamped) of an L*, chroma, hue triple.
std::array<double, 3> rgbOf(double lightness, double chroma, double hue)
{
    const double radians = hue * std::numbers::pi / 180.0;
    const double fy = (lightness + 16) / 116;
    const double fx = fy + chroma * std::cos(radians) / 500;
    const double fz = fy - chroma * std::sin(radians) / 200;
    const double x = whiteX * labFInverse(fx);
    const double y = whiteY * labFInverse(fy);
    const double z = whiteZ * labFInverse(fz);
    return {fromLinear(3.2404542 * x - 1.5371385 * y - 0.4985314 * z),
            fromLinear(-0.9692660 * x + 1.8760108 * y + 0.0415560 * z),
            fromLinear(0.0556434 * x - 0.2040259 * y + 1.0572252 * z)};
}

bool inGamut(const std::array<double, 3>& rgb)
{
    return std::all_of(rgb.begin(), rgb.end(), [](double c) { return c >= -1e-4 && c <= 1 + 1e-4; });
}

}  // namespace

TonalPalette TonalPalette::of(const QColor& color)
{
    const Lab lab = labOf(color);
    double hue = std::atan2(lab.b, lab.a) * 180.0 / std::numbers::pi;
    // atan2 returns -180 to 180 degrees; -90 becomes 270.
    if (hue < 0)
        hue += 360;
    return TonalPalette(hue, std::hypot(lab.a, lab.b));
}

QColor TonalPalette::tone(double lightness) const
{
    if (lightness >= 100)
        return QColor(255, 255, 255);
    if (lightness <= 0)
        return QColor(0, 0, 0);
    // The largest chroma up to the palette's own that sRGB can show at this lightness.
    double low = 0;
    double high = _chroma;
    if (!inGamut(rgbOf(lightness, high, _hue))) {
        // Bisection: low starts at grey and moves only to chromas that fit, high only to ones that
        // do not. After 24 halvings a range of 48 is narrower than 0.00001.
        for (int i = 0; i < 24; ++i) {
            const double mid = (low + high) / 2;
            (inGamut(rgbOf(lightness, mid, _hue)) ? low : high) = mid;
        }
        // Of the two bounds, low is the one known to fit.
        high = low;
    }
    const auto rgb = rgbOf(lightness, high, _hue);
    // inGamut lets channels stray by 0.0001, so they are clamped before QColor gets them.
    return QColor::fromRgbF(static_cast<float>(std::clamp(rgb[0], 0.0, 1.0)),
                            static_cast<float>(std::clamp(rgb[1], 0.0, 1.0)),
                            static_cast<float>(std::clamp(rgb[2], 0.0, 1.0)))
        .toRgb();
}

CorePalette CorePalette::fromSeed(const QColor& seed, const QColor& error)
{
    const TonalPalette source = TonalPalette::of(seed);
    // A seed of hue 330 and chroma 20 gives a primary chroma of 48 and a tertiary hue of 30, since
    // 390 wraps round; a chroma of 60 would be kept.
    const double hue = source.hue();
    // Material's "tonal spot" chromas, a little lower for the secondary palette so that its light
    // container still differs from the primary's one, where sRGB holds little chroma.
    return CorePalette{
        TonalPalette(hue, std::max(48.0, source.chroma())),
        TonalPalette(hue, 12),
        TonalPalette(std::fmod(hue + 60, 360), 24),
        TonalPalette(hue, 4),
        TonalPalette(hue, 8),
        TonalPalette::of(error),
    };
}

}  // namespace zelbo
