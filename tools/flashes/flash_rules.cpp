#include "tools/flashes/flash_rules.h"

#include <cmath>

namespace vt::flashes {

namespace {

// An sRGB channel as shown (the 6-bit value as its 8-bit colour) in linear light.
double linear(std::uint8_t v6) {
    const double c = to8Bit(v6) / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

struct UV {
    double u, v;
};

// u'v' from linear sRGB, through CIE XYZ (D65).
UV chromaticity(double r, double g, double b) {
    const double x = 0.4124 * r + 0.3576 * g + 0.1805 * b;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = 0.0193 * r + 0.1192 * g + 0.9505 * b;
    const double d = x + 15 * y + 3 * z;
    return {4 * x / d, 9 * y / d};
}

}  // namespace

ColourMeasure measureColour(Rgb6 colour) {
    const double r = linear(colour.r), g = linear(colour.g), b = linear(colour.b);
    const double sum = r + g + b;
    // Black has no hue of its own: it counts as the grey it is the darkest of.
    const UV uv = sum > 0 ? chromaticity(r, g, b) : chromaticity(1, 1, 1);
    return {static_cast<float>(0.2126 * r + 0.7152 * g + 0.0722 * b),
            static_cast<float>(sum > 0 ? r / sum : 1.0 / 3.0), static_cast<float>(uv.u), static_cast<float>(uv.v)};
}

bool isSaturatedRed(const ColourMeasure& m) { return m.redness >= kSaturatedRed; }

bool isRedTransition(const ColourMeasure& a, const ColourMeasure& b) {
    if (!isSaturatedRed(a) && !isSaturatedRed(b)) return false;
    return std::hypot(a.u - b.u, a.v - b.v) > kRedChromaStep;
}

}  // namespace vt::flashes
