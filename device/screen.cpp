// Screen, palette and text.
#include <algorithm>
#include <cstring>

#include "device/device.h"
#include "device/font.h"

namespace vt {

// Holds the state of one screen: pixels, palette, text colour, cursor and graphics position. Apart
// from setMode and closeScreen, the public operations first demand an open screen. Printing goes
// through printText, which draws cell by cell at the cursor and calls lineBreak to wrap or scroll.
// Steps that alter the picture raise screen_.changes, while moving the cursor or choosing a text
// colour leaves it alone.
Palette defaultPalette() {
    return {{{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
             {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
             {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}}};
}

// A workspace request of 0 runs is raised to 1.
Device::Device(Platform& platform, DeviceOptions options)
    : platform_(platform), floodRuns_(std::max<std::size_t>(options.floodWorkspaceRuns, 1)) {}

void Device::requireOpen() const {
    if (!screen_.open) illegalFunctionCall();
}

void Device::setMode() {
    const bool wasOpen = screen_.open;
    const std::uint64_t changes = screen_.changes;
    // Resets every field, so the open flag and the change count are read beforehand; the count
    // must carry on rather than restart.
    screen_ = Screen{};
    screen_.open = true;
    screen_.changes = changes + 1;  // a new picture, whatever was shown before
    if (!wasOpen) platform_.openDisplay();
    platform_.offerFrame(screen_);
}

void Device::closeScreen() {
    if (!screen_.open) return;
    screen_.open = false;
    platform_.closeDisplay();
}

void Device::setPaletteEntry(int attribute, std::int64_t colour) {
    requireOpen();
    if (attribute < 0 || attribute > 15) illegalFunctionCall();
    // -1 leaves the entry as it is, but a bad attribute has already been refused by now.
    if (colour == -1) return;
    // Each component takes the low six bits of its own byte, so 0x3F1500 gives {0, 21, 63}, while
    // 0x40 sets a bit outside the mask and is refused.
    if (colour < 0 || (colour & ~std::int64_t{0x3F3F3F}) != 0) illegalFunctionCall();
    Rgb6 c{static_cast<std::uint8_t>(colour & 0x3F), static_cast<std::uint8_t>((colour >> 8) & 0x3F),
           static_cast<std::uint8_t>((colour >> 16) & 0x3F)};
    auto& entry = screen_.palette[static_cast<std::size_t>(attribute)];
    if (entry != c) {
        entry = c;
        ++screen_.changes;
    }
}

void Device::resetPalette() {
    requireOpen();
    screen_.palette = defaultPalette();
    ++screen_.changes;
}

void Device::setTextColour(int attribute) {
    requireOpen();
    if (attribute < 0 || attribute > 15) illegalFunctionCall();
    screen_.textColour = attribute;
}

void Device::clearScreen() {
    requireOpen();
    screen_.pixels.fill(0);
    screen_.cursorRow = 1;
    screen_.cursorColumn = 1;
    screen_.graphicsX = 320;
    screen_.graphicsY = 240;
    ++screen_.changes;
}

void Device::locate(int row, int column) {
    requireOpen();
    if (row < 1 || row > kTextRows || column < 1 || column > kTextColumns) illegalFunctionCall();
    screen_.cursorRow = row;
    screen_.cursorColumn = column;
}

void Device::drawGlyph(int row, int column, unsigned char code) {
    static constexpr std::array<std::uint8_t, 16> kBlank{};
    const auto& glyph = (code >= kFirstGlyph && code <= kLastGlyph) ? kGlyphs[code - kFirstGlyph] : kBlank;
    const auto colour = static_cast<std::uint8_t>(screen_.textColour);
    const int x0 = (column - 1) * kCellWidth;
    const int y0 = (row - 1) * kCellHeight;
    for (int j = 0; j < kCellHeight; ++j) {
        std::uint8_t* p = &screen_.at(x0, y0 + j);
        const unsigned bits = glyph[static_cast<std::size_t>(j)];
        // Bit 7 is the leftmost pixel: bits 0xA0 colour p[0] and p[2]. Clear bits write 0, so the
        // old cell contents are replaced.
        for (int i = 0; i < kCellWidth; ++i) p[i] = (bits & (0x80u >> i)) ? colour : 0;
    }
}

void Device::lineBreak() {
    screen_.cursorColumn = 1;
    if (screen_.cursorRow < kTextWindowRows) {
        ++screen_.cursorRow;
        return;
    }
    // Rows 2..29 move up one row; row 29 comes in blank; row 30 stays.
    auto* base = screen_.pixels.data();
    const std::size_t rowBytes = static_cast<std::size_t>(kScreenWidth) * kCellHeight;
    // Source and destination overlap, which memmove allows and memcpy does not.
    std::memmove(base, base + rowBytes, rowBytes * (kTextWindowRows - 1));
    std::memset(base + rowBytes * (kTextWindowRows - 1), 0, rowBytes);
    screen_.cursorRow = kTextWindowRows;
    ++screen_.changes;
}

void Device::printText(std::string_view text, bool newline) {
    requireOpen();
    for (char ch : text) {
        // Wrapping waits for the next character, so the cursor may rest one past the last column.
        // A text that exactly fills the row and ends with newline thus moves down once, not twice.
        if (screen_.cursorColumn > kTextColumns) lineBreak();
        drawGlyph(screen_.cursorRow, screen_.cursorColumn, static_cast<unsigned char>(ch));
        ++screen_.cursorColumn;
    }
    if (!text.empty()) ++screen_.changes;
    if (newline) lineBreak();
}

}  // namespace vt
