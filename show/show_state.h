#pragma once
// State the scenes share, and each scene's own program-wide state. One object
// per show run, zero and empty at start; a test makes a fresh one.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "device/device.h"

namespace vt {

// Zoom store capacities in floats (index 1..8); each holds one image block.
inline constexpr std::array<std::size_t, 9> kZoomStoreSizes = {0, 5231, 2300, 1097, 493, 251, 121, 68, 35};
inline constexpr std::size_t kSpriteStoreSize = blockElements(22, 26) + 4;  // 22 x 26 frame, 16 bytes spare
inline constexpr std::size_t kSaucerStoreSize = 501;

struct TitleState {
    std::array<float, 8> frameSeq{};
    std::array<float, 45> figureX{}, figureY{}, figurePhase{}, figureDrawTime{};
    float redrawInterval = 0;
    std::int16_t rampIndex = 0;
    std::string bannerText;
    float tickStart = 0;
    std::int16_t bannerStep = 0;
    std::int16_t bannerDir = 0;
};

struct TunnelState {
    float saucerSize = 0;
    float prevSaucerSize = 0;
    float sweepPhase = 0;
    float driftPhase = 0;
};

struct ZoomWork {
    float zoomLeft = 0, zoomRight = 0, zoomTop = 0, zoomBottom = 0;
};

struct ShowState {
    // Chosen before the show starts, for the whole show: the explosion's
    // bursts shown slowly enough not to flash more than three times a second.
    bool reduceFlashing = false;

    // Point arrays, scratch shared by many scenes.
    std::array<float, 573> ptX{}, ptY{}, ptColor{}, ptX2{}, ptY2{};
    std::array<float, 531> ptAux{};

    // Picture stores. spriteBank[1..5] are the figure frames; zoomImage[1..8]
    // are allocated by the show sequence (empty before and after release).
    std::array<std::array<float, kSpriteStoreSize>, 6> spriteBank{};
    std::array<std::vector<float>, 9> zoomImage;
    std::array<float, kSaucerStoreSize> saucerImage{};

    float showIndex = 0;
    float sceneX = 0, sceneY = 0;
    std::string lastKey;

    // Program-wide state of single routines.
    float sampleCount = 0;  // figure sampling
    ZoomWork zoom;
    TitleState title;
    TunnelState tunnel;
};

}  // namespace vt
