#include "platform/key_positions.h"

#include <array>

namespace vt {

namespace {

struct Position {
    int usage;                // USB HID usage, keyboard page
    std::string_view domCode; // KeyboardEvent.code
    int scanCode;             // PC scan code set 1
};

// The keys that type characters on some layout: the letters, the digit row,
// the punctuation around them, Space, and the extra keys of ISO and Japanese
// keyboards. Keys without a character (Escape, the arrows, F-keys, the
// keypad) have their fixed key texts elsewhere. The ISO key beside Enter is
// "Backslash" on a page too.
constexpr std::array<Position, 52> kPositions{{
    {0x04, "KeyA", 30},       {0x05, "KeyB", 48},         {0x06, "KeyC", 46},          {0x07, "KeyD", 32},
    {0x08, "KeyE", 18},       {0x09, "KeyF", 33},         {0x0A, "KeyG", 34},          {0x0B, "KeyH", 35},
    {0x0C, "KeyI", 23},       {0x0D, "KeyJ", 36},         {0x0E, "KeyK", 37},          {0x0F, "KeyL", 38},
    {0x10, "KeyM", 50},       {0x11, "KeyN", 49},         {0x12, "KeyO", 24},          {0x13, "KeyP", 25},
    {0x14, "KeyQ", 16},       {0x15, "KeyR", 19},         {0x16, "KeyS", 31},          {0x17, "KeyT", 20},
    {0x18, "KeyU", 22},       {0x19, "KeyV", 47},         {0x1A, "KeyW", 17},          {0x1B, "KeyX", 45},
    {0x1C, "KeyY", 21},       {0x1D, "KeyZ", 44},         {0x1E, "Digit1", 2},         {0x1F, "Digit2", 3},
    {0x20, "Digit3", 4},      {0x21, "Digit4", 5},        {0x22, "Digit5", 6},         {0x23, "Digit6", 7},
    {0x24, "Digit7", 8},      {0x25, "Digit8", 9},        {0x26, "Digit9", 10},        {0x27, "Digit0", 11},
    {0x2C, "Space", 57},      {0x2D, "Minus", 12},        {0x2E, "Equal", 13},         {0x2F, "BracketLeft", 26},
    {0x30, "BracketRight", 27}, {0x31, "Backslash", 43},  {0x32, "Backslash", 43},     {0x33, "Semicolon", 39},
    {0x34, "Quote", 40},      {0x35, "Backquote", 41},    {0x36, "Comma", 51},         {0x37, "Period", 52},
    {0x38, "Slash", 53},      {0x64, "IntlBackslash", 86}, {0x87, "IntlRo", 115},      {0x89, "IntlYen", 125},
}};

}  // namespace

std::optional<int> scanCodeOfUsage(int usage) {
    for (const auto& p : kPositions)
        if (p.usage == usage) return p.scanCode;
    return std::nullopt;
}

std::optional<int> scanCodeOfDomCode(std::string_view code) {
    for (const auto& p : kPositions)
        if (p.domCode == code) return p.scanCode;
    return std::nullopt;
}

}  // namespace vt
