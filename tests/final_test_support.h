#pragma once
// Small helpers shared by the final scene's tests.
#include <cstdint>
#include <functional>

#include "device/device.h"
#include "show/show_state.h"

namespace vt::finaltest {

// The random state after n draws from s.
inline std::uint32_t randomStateAfter(std::uint32_t s, int n) {
    for (int i = 0; i < n; ++i) s = (s * 16598013u + 12820163u) & 0xFFFFFFu;
    return s;
}

// The first four zoom stores, as the show sequence leaves them for the scene.
inline void allocateFigureStores(ShowState& s) {
    for (std::size_t k = 1; k <= 4; ++k) s.zoomImage[k].assign(kZoomStoreSizes[k], 0.0f);
}

struct Box {
    int minX = 1 << 20, minY = 1 << 20, maxX = -1, maxY = -1;
    int count = 0;
    bool empty() const { return count == 0; }
};

// Bounding box of the pixels for which `pick(x, y, attribute)` holds.
inline Box boxOf(const Screen& sc, const std::function<bool(int, int, int)>& pick) {
    Box b;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            if (!pick(x, y, sc.at(x, y))) continue;
            ++b.count;
            if (x < b.minX) b.minX = x;
            if (x > b.maxX) b.maxX = x;
            if (y < b.minY) b.minY = y;
            if (y > b.maxY) b.maxY = y;
        }
    }
    return b;
}

inline Box boxNotOf(const Screen& sc, int background) {
    return boxOf(sc, [background](int, int, int a) { return a != background; });
}

}  // namespace vt::finaltest
