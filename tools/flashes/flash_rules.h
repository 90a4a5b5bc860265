#pragma once
// What counts as a flash: the general-flash and red-flash rules for content
// shown on a screen, as WCAG 2.x ("three flashes or below threshold"), ITU-R
// BT.1702 and Ofcom's guidance give them, made exact for this picture. The
// analyser's --help says the same in words (main.cpp).
#include "device/screen.h"

namespace vt::flashes {

// A one-second period holds at most three flashes (a flash is two opposing
// transitions): more than six transitions in it are too many.
inline constexpr int kMostTransitionsPerSecond = 6;
// The frames of a second: the picture is looked at every 1/60 s of show time.
inline constexpr int kFramesPerSecond = 60;
// More than this many pixels flashing too often at once is over the limit: a
// quarter of a 10-degree field of view, which WCAG puts at 341 x 256 pixels
// of a 1024 x 768 screen (2.8 % of it), on the 640 x 480 picture shown full
// screen: 8,525, taken as 8,500.
inline constexpr int kAreaLimitPixels = 8500;

// A general transition: the relative luminance changes by at least this much,
// and the darker of its two ends is below kDarkerBelow.
inline constexpr float kLuminanceStep = 0.1f;
inline constexpr float kDarkerBelow = 0.8f;
// A red transition: one of its ends is a saturated red (R / (R + G + B) at
// least kSaturatedRed, on linear R, G, B), and the chromaticity moves by
// more than kRedChromaStep in the CIE 1976 u'v' diagram.
inline constexpr float kSaturatedRed = 0.8f;
inline constexpr float kRedChromaStep = 0.2f;

// What the rules need to know of one colour.
struct ColourMeasure {
    float luminance;  // relative luminance, 0 (black) to 1 (white), from sRGB
    float redness;    // R / (R + G + B) on linear values; 1/3 for black
    float u, v;       // CIE 1976 u'v' chromaticity; the white point's for black
};

ColourMeasure measureColour(Rgb6 colour);

bool isSaturatedRed(const ColourMeasure& m);
// Whether going from `a` to `b` (either way) is a red transition.
bool isRedTransition(const ColourMeasure& a, const ColourMeasure& b);

}  // namespace vt::flashes
