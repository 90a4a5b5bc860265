// The star tunnel: stars stream out of (250, 200) while the saucer sweeps
// across the upper screen; a key starts the zoom playback.
#include "scenes/middle/star_tunnel.h"

#include <cstdint>
#include <span>

#include "device/fmath.h"
#include "scenes/middle/saucer.h"
#include "scenes/middle/zoom_playback.h"

namespace vt {

namespace {
constexpr float kCentreX = 250.0f;
constexpr float kCentreY = 200.0f;
const KeyText kEscape = "\x1b";
}  // namespace

void initTunnelStars(Device& d, ShowState& s) {
    // The shared index is the loop counter itself, so it holds 531 afterwards.
    for (s.showIndex = 1.0f; s.showIndex <= 530.0f; s.showIndex += 1.0f) {
        const float angle = s.showIndex;
        const std::size_t i = arrayIndex(angle);
        const float kx = d.random();
        s.ptX2[i] = (kx * 0.5f + 0.5f) * fcos(angle);
        const float ky = d.random();
        s.ptY2[i] = (ky * 0.5f + 0.5f) * fsin(angle);
        const float a = floorToInt(d.random() * 2.0f);
        const float b = floorToInt(d.random() * 2.0f);
        s.ptColor[i] = a * (b * 7.0f + 1.0f) + 7.0f;  // 7, 8 or 15
        s.ptAux[i] = d.random() * 450.0f;
    }
}

void stepTunnelStars(Device& d, ShowState& s) {
    if (s.showIndex < 0.0f) playZoomStep(d, s);
    for (std::int16_t j = 1; j <= 430; ++j) {
        const auto k = static_cast<std::size_t>(j);
        const float nx = s.ptX2[k] * s.ptAux[k];
        const float ny = s.ptY2[k] * s.ptAux[k];
        s.ptAux[k] = s.ptAux[k] * 1.05f;
        if (s.ptAux[k] > 500.0f) s.ptAux[k] = d.random() * 250.0f;
        d.setPixel(s.ptX[k] + kCentreX, s.ptY[k] + kCentreY, 0);
        d.setPixel(nx + kCentreX, ny + kCentreY, roundToInt(s.ptColor[k]));
        s.ptX[k] = nx;
        s.ptY[k] = ny;
    }
}

void tunnelFrame(Device& d, ShowState& s, float x, float y, float size, float& prevSize) {
    if (size != prevSize) {
        drawSaucer(d, x, y, size);
        stepTunnelStars(d, s);
    } else {
        // Same size as last frame: the prepared size-5 block, centred.
        d.putBlock(x - 12.0f, y - 12.0f, std::span<const float>(s.saucerImage), PutAction::Xor);
        stepTunnelStars(d, s);
        const float halfWidth = size * 11.0f / 5.0f;
        const float last = x + halfWidth;
        for (float px = x - halfWidth; px <= last; px += 1.0f) {
            const float r = d.random();
            d.setPixel(px, y, roundToInt(r * 14.0f + 1.0f));
        }
    }
    // The picture of this frame is complete, with the saucer on the screen:
    // this is what the viewer sees, as the erase below follows at once.
    d.frameTick();
    d.fillBox(x - 12.0f, y - 12.0f, x + 12.0f, y + 7.0f, 0);
    prevSize = size;
}

void runStarTunnelScene(Device& d, ShowState& s) {
    TunnelState& t = s.tunnel;
    initTunnelStars(d, s);
    const FrameLoop frames(d);
    for (;;) {
        tunnelFrame(d, s, s.sceneX, s.sceneY, t.saucerSize, t.prevSaucerSize);
        if (s.showIndex == -9.0f) return;  // the playback has shown zoomImage1
        s.sceneX = fcos(t.sweepPhase) * 250.0f + 300.0f;
        t.sweepPhase = t.sweepPhase + 0.01f;
        if (t.sweepPhase > 6.28f) t.sweepPhase = 0.0f;
        const float drift = d.random();
        t.driftPhase = t.driftPhase + drift * 0.01f;
        if (t.driftPhase > 6.28f) t.driftPhase = 0.0f;
        s.sceneY = fcos(s.sceneX / 50.0f + s.sceneY / 200.0f + t.driftPhase) * 70.0f + 150.0f;
        t.saucerSize = fcos(s.sceneX / 20.0f + s.sceneY / 20.0f) * 2.0f + 3.0f;
        s.lastKey = d.pollKey();
        if (s.lastKey != kEscape && !s.lastKey.empty()) s.showIndex = -1.0f;
        if (s.lastKey == kEscape || s.lastKey == "?") return;
    }
}
}  // namespace vt
