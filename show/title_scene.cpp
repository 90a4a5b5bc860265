// The title scene: 45 rocking figures among stars in a blue-grey ramp, and the
// joke banner swinging along row 28 until a key is pressed.
#include "show/title_scene.h"

#include <algorithm>
#include <cstring>

namespace vt {

void blackOutPalette(Device& d) {
    for (float a = 1.0f; a <= 14.0f; a += 1.0f) d.setPaletteEntry(roundToInt(a), 0);
}

void rotateBanner(std::string& text, std::int16_t dir) {
    if (text.empty()) return;
    if (dir == 1) {
        std::rotate(text.begin(), text.begin() + 1, text.end());  // first character to the end
    } else {
        std::rotate(text.rbegin(), text.rbegin() + 1, text.rend());  // last character to the front
    }
}

void putFigureFrame(Device& d, ShowState& s, float x, float y, float frame) {
    const auto& store = s.spriteBank.at(arrayIndex(frame));
    // The layout puts no limit on y: in an extreme draw the last row could reach
    // past the bottom edge, and a block that does not fit would stop the show.
    // Such a figure is simply not drawn.
    std::uint16_t wh[2];
    std::memcpy(wh, store.data(), sizeof wh);
    const int left = roundCoordinate(x), top = roundCoordinate(y);
    if (left < 0 || top < 0 || left + wh[0] - 1 > kScreenWidth - 1 || top + wh[1] - 1 > kScreenHeight - 1) return;
    d.putBlock(x, y, std::span<const float>(store), PutAction::Copy);
}

void runTitleScene(Device& d, ShowState& s) {
    TitleState& t = s.title;

    // Set-up: the layout, the stars, the palette ramp and the banner.
    t.frameSeq = {1.0f, 2.0f, 3.0f, 2.0f, 1.0f, 4.0f, 5.0f, 4.0f};
    {
        const float rx = d.random();
        s.sceneX = rx * 100.0f + 20.0f;
        const float ry = d.random();
        s.sceneY = ry * 20.0f + 20.0f;
    }
    for (s.showIndex = 0.0f; s.showIndex <= 44.0f; s.showIndex += 1.0f) {
        const float starX = d.random() * 600.0f;
        const float starY = d.random() * 470.0f;
        const float starColour = d.random() + 14.0f;
        d.setPixel(starX, starY, roundToInt(starColour));

        const float step = d.random() * 50.0f;
        s.sceneX = s.sceneX + 60.0f + step;
        if (s.sceneX > 580.0f) {
            const float rx = d.random();
            s.sceneX = rx * 20.0f + 20.0f;
            s.sceneY = s.sceneY + 50.0f;
        }
        const auto i = arrayIndex(s.showIndex);
        t.figureX[i] = s.sceneX;
        t.figureY[i] = s.sceneY;
        const float phase = d.random() * 8.0f;
        t.figurePhase[i] = floorToInt(phase);
    }
    t.redrawInterval = 0.05f;
    for (t.rampIndex = 1; t.rampIndex <= 14; ++t.rampIndex) {
        const std::int32_t c = 65536 * (t.rampIndex + 14) + 256 * (t.rampIndex + 10) + (t.rampIndex + 10);
        d.setPaletteEntry(t.rampIndex, c);
    }
    d.setPaletteEntry(15, 63 * 65536 + 50 * 256 + 40);
    t.bannerText = kBannerText;

    // Ticks: a figure pass of just over 0.03 s, one banner step, one key poll.
    for (;;) {
        t.tickStart = d.clockSeconds();
        do {
            s.showIndex = s.showIndex + 1.0f;
            if (s.showIndex > 44.0f) s.showIndex = 0.0f;
            const auto i = arrayIndex(s.showIndex);
            // The phase moves on at every visit, drawn or not: that is what
            // makes the rocking irregular from figure to figure.
            t.figurePhase[i] = t.figurePhase[i] + 1.0f;
            if (t.figurePhase[i] > 7.0f) t.figurePhase[i] = 0.0f;
            if (d.secondsSince(t.figureDrawTime[i]) > t.redrawInterval) {
                const float frame = t.frameSeq[arrayIndex(t.figurePhase[i])];
                putFigureFrame(d, s, t.figureX[i], t.figureY[i], frame);
                t.figureDrawTime[i] = d.clockSeconds();
            }
        } while (!(d.secondsSince(t.tickStart) > 0.03f));

        t.bannerStep = static_cast<std::int16_t>(t.bannerStep + 1);
        t.bannerDir = t.bannerStep > 25 ? 1 : 0;
        if (t.bannerStep > 50) t.bannerStep = 1;
        rotateBanner(t.bannerText, t.bannerDir);
        d.locate(28, 10);
        d.printText(t.bannerText, true);

        s.lastKey = d.pollKey();
        if (!s.lastKey.empty()) return;
    }
}

}  // namespace vt
