#pragma once
// The device layer as the scenes see it: the Screen and every operation on
// it, image blocks, and the clock, keyboard, tone, random and number services.
// One Device per show run; a test makes as many fresh ones as it likes.
//
// Coordinates are floats, rounded to the nearest integer with ties to even.
// Colours are ints: -1 means the text colour where an operation allows it,
// otherwise only the low 8 bits count and 16..255 draw as 15.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "device/fatal.h"
#include "device/screen.h"
#include "platform/platform.h"

namespace vt {

enum class PutAction { Or = 0, And = 1, InverseCopy = 2, Copy = 3, Xor = 4 };

// Bytes of an image block of w x h pixels: 4 + 4 * ceil(w / 8) * h.
constexpr std::size_t blockBytes(int w, int h) {
    return 4 + 4 * static_cast<std::size_t>((w + 7) / 8) * static_cast<std::size_t>(h);
}
// Elements of an array of floats that such a block occupies.
constexpr std::size_t blockElements(int w, int h) { return (blockBytes(w, h) + 3) / 4; }

// Runs the flood fill's pending list can hold: every run a screen can have.
inline constexpr std::size_t kFloodWorkspaceRuns = kPixelCount / 2 + kScreenHeight;

struct DeviceOptions {
    std::size_t floodWorkspaceRuns = kFloodWorkspaceRuns;
};

class Device {
public:
    explicit Device(Platform& platform, DeviceOptions options = {});
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // --- screen, palette and text (screen.cpp) ---
    void setMode();
    void setPaletteEntry(int attribute, std::int64_t colour);  // colour -1 leaves it
    void resetPalette();
    void setTextColour(int attribute);
    void clearScreen();
    void locate(int row, int column);
    void printText(std::string_view text, bool newline);
    void closeScreen();  // the display returns to how it was before setMode

    // --- points, lines and boxes (draw.cpp) ---
    void setPixel(float x, float y, int colour);
    void setPixel(float x, float y);  // in the text colour
    int readPixel(float x, float y) const;
    void drawLine(float x1, float y1, float x2, float y2, int colour);
    void drawLineTo(float x2, float y2, int colour);
    void fillBox(float x1, float y1, float x2, float y2, int colour);

    // --- circles, arcs and flood fill (ellipse.cpp) ---
    void drawEllipse(float cx, float cy, float radius, int colour, std::optional<float> start = {},
                     std::optional<float> end = {}, std::optional<float> aspect = {});
    void floodFill(float x, float y, int paint, int border = -1);

    // --- image blocks (image_block.cpp) ---
    // `store` runs from the block's first element to the end of its array.
    void captureBlock(float x1, float y1, float x2, float y2, std::span<float> store);
    void putBlock(float x, float y, std::span<const float> store, PutAction action);

    // --- clock, keyboard, tone, random, numbers (services.cpp) ---
    float clockSeconds();
    // Seconds from `start` to a new clock reading; a reading below `start` has
    // crossed midnight. Every clock comparison of the show goes through this.
    float secondsSince(float start);
    void sleepSeconds(std::int32_t n);
    KeyText pollKey();
    KeyText waitKey();
    void tone(int frequency, float durationTicks);
    float random();
    void seedRandom(double value);
    [[noreturn]] void endProgram();
    // Once per frame of an unpaced frame loop, when the frame's picture is complete.
    void frameTick();

    // --- access for the program entry, tools and tests ---
    const Screen& screen() const { return screen_; }
    Screen& mutableScreen() { return screen_; }
    Platform& platform() { return platform_; }
    std::uint32_t randomState() const { return randomState_; }
    void setRandomState(std::uint32_t s) { randomState_ = s & 0xFFFFFFu; }

private:
    void requireOpen() const;
    void lineBreak();
    void drawGlyph(int row, int column, unsigned char code);
    void plotLine(int x1, int y1, int x2, int y2, int attribute);
    void servicePoint();

    Platform& platform_;
    Screen screen_;
    std::uint32_t randomState_ = 0x050000;

    struct Run {
        std::int16_t y, left, right;     // the run just painted
        std::int16_t parentLeft, parentRight;  // the run it came from
        std::int8_t dir;                 // +1: search below next, -1: above
    };
    std::vector<Run> floodRuns_;  // fixed work space, used as a ring
};

// Marks a scene's unpaced frame loop for as long as it lives: while it runs,
// the viewer sees the picture of each frame tick and nothing in between.
class FrameLoop {
public:
    explicit FrameLoop(Device& d) : platform_(d.platform()) { platform_.beginFrameLoop(); }
    ~FrameLoop() { platform_.endFrameLoop(); }
    FrameLoop(const FrameLoop&) = delete;
    FrameLoop& operator=(const FrameLoop&) = delete;

private:
    Platform& platform_;
};

// --- number conversions; free functions since they touch no state ---------
// Nearest, ties to even, as a 16-bit signed value; outside it: "Overflow".
int roundToInt(float x);
// An array index made from a single, as the scenes make them: roundToInt.
inline std::size_t arrayIndex(float x);
// Largest whole number not above x, as a float.
float floorToInt(float x);
// Coordinate rounding of the drawing operations (ties to even, clamped to 16 bits).
int roundCoordinate(float v);
// Midnight-safe difference of two clock readings.
float clockDifference(float now, float start);

inline std::size_t arrayIndex(float x) { return static_cast<std::size_t>(roundToInt(x)); }

}  // namespace vt
