// The window's icon as the window manager reads it: _NET_WM_ICON, pixel for
// pixel the installed 128 x 128 icon, which make_icon draws from the saucer.
#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/png_rgb.h"
#include "tests/window/window_fixture.h"

namespace vt::wtest {
namespace {

// A PNG as 0xAARRGGBB, row by row; empty when it cannot be read.
std::vector<std::uint32_t> readArgb(const std::string& path, int& w, int& h) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto rgba = testing::decodePng(bytes, PNG_FORMAT_RGBA, w, h);
    std::vector<std::uint32_t> argb;
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        argb.push_back((std::uint32_t{rgba[i + 3]} << 24) | (std::uint32_t{rgba[i]} << 16) |
                       (std::uint32_t{rgba[i + 1]} << 8) | rgba[i + 2]);
    return argb;
}

TEST_F(WindowTest, ItsIconIsTheInstalledSaucer) {
    startServer(1024, 768);
    ASSERT_NO_FATAL_FAILURE(startProbe({"picture"}));
    int w = 0, h = 0;
    const auto icon = readArgb(VT_ICON_DIR "/128x128/apps/vantorelisas.png", w, h);
    ASSERT_EQ(w, 128);
    ASSERT_EQ(h, 128);
    // Some of it transparent around the saucer, the rest opaque.
    EXPECT_EQ(icon.front() >> 24, 0u);
    EXPECT_GT(std::count_if(icon.begin(), icon.end(), [](std::uint32_t p) { return p >> 24 == 0xFF; }), 128 * 128 / 5);

    Display* d = server->display();
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom netWmIcon = XInternAtom(d, "_NET_WM_ICON", False);
    ASSERT_EQ(XGetWindowProperty(d, window, netWmIcon, 0, 1 << 20, False, XA_CARDINAL, &type, &format, &n, &after,
                                 &data),
              Success);
    ASSERT_NE(data, nullptr) << "no _NET_WM_ICON on the window";
    // Format 32 comes as longs: width, height, then the pixels as 0xAARRGGBB.
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    std::vector<std::uint32_t> got;
    ASSERT_EQ(format, 32);
    ASSERT_GE(n, 2u);
    EXPECT_EQ(values[0], 128u);
    EXPECT_EQ(values[1], 128u);
    for (unsigned long i = 2; i < n; ++i) got.push_back(static_cast<std::uint32_t>(values[i]));
    XFree(data);
    ASSERT_EQ(got.size(), icon.size());
    long wrong = 0;
    for (std::size_t i = 0; i < icon.size(); ++i) wrong += got[i] != icon[i];
    EXPECT_EQ(wrong, 0) << "pixels of _NET_WM_ICON that differ from the icon file";
}

}  // namespace
}  // namespace vt::wtest
