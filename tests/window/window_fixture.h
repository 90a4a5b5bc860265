#pragma once
// What the window tests share: the probe's picture as the window must show
// it, a comparison of window pixels with it, and a fixture that starts an X
// server, the probe and xdotool.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/headless.h"
#include "tests/window/probe_picture.h"
#include "tests/window/x_session.h"

namespace vt::wtest {

using xtest::Child;
using xtest::Seconds;
using xtest::XServer;

// ASan builds are slow to start; every wait below is generous.
constexpr Seconds kStart{20};
constexpr Seconds kSoon{10};

inline std::uint32_t eightBit(int v) { return static_cast<std::uint32_t>(std::lround(v * 255.0 / 63.0)); }

// The probe picture through its palette as 0xRRGGBB, after the probe's
// answers to `keys`, worked out here on the headless device.
inline std::vector<std::uint32_t> expectedPicture(const std::vector<KeyText>& keys = {}) {
    HeadlessPlatform p;
    Device d(p);
    d.setMode();
    probe::drawProbePicture(d);
    for (const auto& k : keys) probe::applyProbeKey(d, k);
    std::vector<std::uint32_t> out(kPixelCount);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const Rgb6 c = d.screen().palette[d.screen().pixels[i]];
        out[i] = (eightBit(c.r) << 16) | (eightBit(c.g) << 8) | eightBit(c.b);
    }
    return out;
}

// Compares a window image with the picture scaled nearest-neighbour into the
// rectangle at (rx, ry) of rw x rh, black around it. Returns "" when every
// pixel matches.
inline std::string compare(const std::vector<std::uint32_t>& got, int w, int h, const std::vector<std::uint32_t>& picture,
                           int rx, int ry, int rw, int rh) {
    if (got.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) return "no image";
    long wrong = 0;
    std::string first;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool inside = x >= rx && x < rx + rw && y >= ry && y < ry + rh;
            const std::uint32_t want =
                inside ? picture[static_cast<std::size_t>((y - ry) * kScreenHeight / rh * kScreenWidth +
                                                          (x - rx) * kScreenWidth / rw)]
                       : 0;
            const std::uint32_t have = got[static_cast<std::size_t>(y * w + x)];
            if (have != want && wrong++ == 0) {
                char buf[128];
                std::snprintf(buf, sizeof buf, "first at (%d, %d): %06x, expected %06x", x, y, have, want);
                first = buf;
            }
        }
    }
    return wrong == 0 ? "" : std::to_string(wrong) + " pixels differ, " + first;
}

// The same at scale k.
inline std::string compare(const std::vector<std::uint32_t>& got, int w, int h, const std::vector<std::uint32_t>& picture,
                           int k, int rx, int ry) {
    return compare(got, w, h, picture, rx, ry, k * kScreenWidth, k * kScreenHeight);
}

// The key lines a probe prints, up to and including `last`.
inline std::vector<std::string> probeKeyLinesUntil(Child& probe, const std::string& last) {
    std::vector<std::string> lines;
    while (auto l = probe.readLine(kSoon)) {
        if (l->rfind("key", 0) == 0) lines.push_back(*l);
        if (*l == last) break;
    }
    return lines;
}

inline void expectProbeEndsWith(Child& probe, int status) {
    const auto got = probe.wait(kSoon);
    ASSERT_TRUE(got.has_value()) << "the probe did not end";
    EXPECT_EQ(*got, status) << probe.errors();
}

class WindowTest : public ::testing::Test {
protected:
    void startServer(int w, int h, xtest::WindowManager wm = xtest::WindowManager::Absent) {
        if (!xtest::findProgram("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb): no X server to test the window in";
        server = std::make_unique<XServer>(w, h, wm);
        ASSERT_TRUE(server->ok()) << server->problem();
    }
    // Starts the probe and waits for its window.
    void startProbe(std::vector<std::string> args, std::map<std::string, std::string> extraEnv = {}) {
        args.insert(args.begin(), VT_WINDOW_PROBE);
        auto env = server->env();
        for (auto& [k, v] : extraEnv) env[k] = v;
        child = std::make_unique<Child>(args, env);
        ASSERT_TRUE(child->waitForLine("ready", kStart)) << "probe said: " << errorsSoFar();
        auto w = server->waitForWindow("Vantorelisas", kStart);
        ASSERT_TRUE(w.has_value()) << "no window titled Vantorelisas";
        window = *w;
    }
    std::string errorsSoFar() {
        child->signal(SIGKILL);
        child->wait(kSoon);
        return child->errors();
    }
    // Polls the window until it shows the picture as described, or times out.
    std::string waitForPicture(const std::vector<KeyText>& keys, int k, int rx, int ry) {
        return waitForPictureIn(keys, rx, ry, k * kScreenWidth, k * kScreenHeight);
    }
    // The same, the picture scaled into the rectangle at (rx, ry) of rw x rh.
    std::string waitForPictureIn(const std::vector<KeyText>& keys, int rx, int ry, int rw, int rh) {
        const auto picture = expectedPicture(keys);
        const auto until = std::chrono::steady_clock::now() + kSoon;
        std::string diff;
        do {
            const auto g = server->geometry(window);
            diff = compare(server->grab(window, g.w, g.h), g.w, g.h, picture, rx, ry, rw, rh);
            if (diff.empty()) return diff;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (std::chrono::steady_clock::now() < until);
        return diff;
    }
    // Polls until the window's inside is w x h; its geometry then.
    XServer::Geometry waitForSize(int w, int h) {
        const auto until = std::chrono::steady_clock::now() + kSoon;
        XServer::Geometry g;
        do {
            g = server->geometry(window);
            if (g.w == w && g.h == h) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < until);
        return g;
    }
    void xdotool(std::vector<std::string> args) { ASSERT_EQ(xtest::xdotool(*server, std::move(args)), ""); }
    // The server's windows, as xwininfo lists them: what there was instead.
    std::string windowTree() {
        const auto tool = xtest::findProgram("xwininfo");
        if (!tool) return "(xwininfo is not installed)";
        Child x({*tool, "-root", "-tree"}, server->env());
        while (x.readLine(kSoon)) {
        }
        x.wait(kSoon);
        std::string out;
        for (const auto& l : x.linesRead()) out += l + "\n";
        return out;
    }
    // Gives the window the keyboard, and waits until it has it: a window
    // manager may move the focus once more as it takes a new window in.
    void focus() {
        const auto until = std::chrono::steady_clock::now() + kSoon;
        do {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (server->hasFocus(window)) return;
            xdotool({"windowfocus", "--sync", std::to_string(window)});
        } while (std::chrono::steady_clock::now() < until);
        FAIL() << "the window never got the keyboard";
    }
    std::vector<std::string> keyLinesUntil(const std::string& last) { return probeKeyLinesUntil(*child, last); }
    void expectEndsWith(int status) { expectProbeEndsWith(*child, status); }

    std::unique_ptr<XServer> server;
    std::unique_ptr<Child> child;
    Window window = 0;
};

}  // namespace vt::wtest
