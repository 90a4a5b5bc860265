#pragma once
// A fresh headless device with the screen mode set, for device tests.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "device/device.h"
#include "platform/headless.h"

namespace vt::testing {

class DeviceTest : public ::testing::Test {
protected:
    DeviceTest() : d(platform) { d.setMode(); }

    // Every pixel that is not 0, as (x, y).
    std::set<std::pair<int, int>> litPixels() const {
        std::set<std::pair<int, int>> out;
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x)
                if (d.screen().at(x, y) != 0) out.emplace(x, y);
        return out;
    }
    int countAttribute(int attribute) const {
        int n = 0;
        for (auto p : d.screen().pixels) n += (p == attribute);
        return n;
    }

    HeadlessPlatform platform;
    Device d;
};

using Points = std::set<std::pair<int, int>>;

// Runs f and returns the message of the FatalError it throws ("" if none).
template <class F>
std::string fatalMessage(F&& f) {
    try {
        f();
    } catch (const FatalError& e) {
        return e.what();
    }
    return "";
}

}  // namespace vt::testing
