#include <gtest/gtest.h>

#include <memory>

#include "device/fmath.h"
#include "output/png_writer.h"
#include "show/figure_frames.h"
#include "show_fixture.h"

namespace vt {
namespace {

using testing::WatchedPlatform;

class FigureFramesTest : public ::testing::Test {
protected:
    FigureFramesTest() : d(p), s(std::make_unique<ShowState>()) { d.setMode(); }

    // The figure as drawFigure leaves it, on a fresh screen.
    static std::vector<int> drawnFigure() {
        HeadlessPlatform rp;
        Device rd(rp);
        rd.setMode();
        drawFigure(rd);
        std::vector<int> box;
        for (int y = 190; y <= 215; ++y)
            for (int x = 190; x <= 211; ++x) box.push_back(rd.readPixel(static_cast<float>(x), static_cast<float>(y)));
        return box;
    }

    WatchedPlatform p;
    Device d;
    std::unique_ptr<ShowState> s;
};

TEST_F(FigureFramesTest, SamplingVisitsTheBoxColumnByColumn) {
    prepareFigureFrames(d, *s);
    const std::vector<int> figure = drawnFigure();
    EXPECT_EQ(s->sampleCount, 572.0f);
    for (int n = 1; n <= 572; ++n) {
        const int dx = (n - 1) / 26 - 10, dy = (n - 1) % 26 - 10;
        const auto i = static_cast<std::size_t>(n);
        ASSERT_EQ(s->ptX[i], static_cast<float>(dx)) << n;
        ASSERT_EQ(s->ptY[i], static_cast<float>(dy)) << n;
        ASSERT_EQ(s->ptColor[i], static_cast<float>(figure[static_cast<std::size_t>((dy + 10) * 22 + dx + 10)])) << n;
    }
    EXPECT_EQ(s->ptX[0], 0.0f);  // numbered from 1
    EXPECT_EQ(s->ptX[572], 11.0f);
    EXPECT_EQ(s->ptY[572], 15.0f);
    // The figure uses attributes 0..10 only.
    for (int v : figure) EXPECT_LE(v, 10);
}

TEST_F(FigureFramesTest, FrameOneIsTheDrawnFigureAndTheBoxEndsBlack) {
    prepareFigureFrames(d, *s);
    const std::vector<int> figure = drawnFigure();
    const BlockPicture f1 = unpackBlock(s->spriteBank[1]);
    ASSERT_EQ(f1.width, 22);
    ASSERT_EQ(f1.height, 26);
    for (std::size_t k = 0; k < figure.size(); ++k) ASSERT_EQ(f1.attributes[k], figure[k]) << k;
    for (std::size_t frame = 2; frame <= 5; ++frame) {
        const BlockPicture f = unpackBlock(s->spriteBank[frame]);
        EXPECT_EQ(f.width, 22);
        EXPECT_EQ(f.height, 26);
        EXPECT_NE(f.attributes, f1.attributes) << "frame " << frame << " is turned";
    }
    for (int y = 190; y <= 215; ++y)
        for (int x = 190; x <= 211; ++x) ASSERT_EQ(d.screen().at(x, y), 0);
}

// The last turn is -10 degrees: counter-clockwise on the screen, so the sample
// right of the centre moves up.
TEST_F(FigureFramesTest, TurnsClockwiseForPositiveAngles) {
    prepareFigureFrames(d, *s);
    const std::size_t right = static_cast<std::size_t>((10 + 10) * 26 + 10 + 1);  // offset (10, 0)
    ASSERT_EQ(s->ptX[right], 10.0f);
    ASSERT_EQ(s->ptY[right], 0.0f);
    EXPECT_LT(s->ptY2[right], -1.7f);
    rotateFigure(d, *s, 10.0f);
    EXPECT_GT(s->ptY2[right], 1.7f);
    EXPECT_GT(s->ptX2[right], 9.8f);
}

// The turn uses the literal -0.0174533 as a single; -pi/180 would give other
// offsets (the test makes sure it can tell them apart).
TEST_F(FigureFramesTest, TurnsByTheSingleLiteral) {
    prepareFigureFrames(d, *s);  // the last turn is -10 degrees
    const float angle = -10.0f;
    const float a = angle * -0.0174533f;
    const float other = angle * static_cast<float>(-3.14159265358979323846 / 180.0);
    ASSERT_NE(a, other);
    int differs = 0;
    for (std::size_t n = 1; n <= 572; ++n) {
        ASSERT_EQ(s->ptX2[n], s->ptX[n] * fcos(a) + s->ptY[n] * fsin(a)) << n;
        ASSERT_EQ(s->ptY2[n], s->ptY[n] * fcos(a) - s->ptX[n] * fsin(a)) << n;
        differs += s->ptX2[n] != s->ptX[n] * fcos(other) + s->ptY[n] * fsin(other);
    }
    EXPECT_GT(differs, 0);
}

// Samples are replotted in order (the later one wins), every one of them,
// also outside the box; pixels no sample reaches are black.
TEST_F(FigureFramesTest, ReplotsEverySampleInOrder) {
    for (std::size_t n = 1; n <= 572; ++n) {
        s->ptX[n] = 0;
        s->ptY[n] = 0;
        s->ptColor[n] = static_cast<float>(n % 11);
    }
    s->ptX[1] = 30;  // outside the box
    s->ptColor[1] = 7;
    d.fillBox(190, 190, 211, 215, 15);
    rotateFigure(d, *s, 0.0f);
    EXPECT_EQ(d.readPixel(200, 200), 572 % 11);
    EXPECT_EQ(d.readPixel(230, 200), 7);
    EXPECT_EQ(d.readPixel(190, 190), 0);
    EXPECT_EQ(d.readPixel(211, 215), 0);
}

TEST_F(FigureFramesTest, PollsOncePerSampleAndDropsOtherKeys) {
    int polls = 0;
    p.onTouch = [&] { ++polls; };
    for (int k = 0; k < 5; ++k) p.addKey(0.0, "a");
    p.addKey(0.0, KeyText{'\0', 'H'});
    rotateFigure(d, *s, 5.0f);
    EXPECT_EQ(polls, 572);
    EXPECT_EQ(p.pendingKeys(), 0u);
}

TEST_F(FigureFramesTest, EscapeInTheTurnEndsTheProgramBeforeTheReplot) {
    int polls = 0;
    p.onTouch = [&] {
        if (++polls == 300) p.pressNow(testing::escapeKey());
    };
    d.fillBox(190, 190, 211, 215, 15);
    EXPECT_THROW(rotateFigure(d, *s, 5.0f), ProgramEnd);
    EXPECT_EQ(polls, 300);
    EXPECT_FALSE(p.displayOpen());
    EXPECT_EQ(d.screen().at(190, 190), 15) << "the box was not cleared yet";
}

TEST_F(FigureFramesTest, EscapeDuringTheLastTurnEndsThePreparation) {
    int polls = 0;
    p.onTouch = [&] {
        if (++polls == 4 * 572) p.pressNow(testing::escapeKey());  // the very last poll
    };
    EXPECT_THROW(prepareFigureFrames(d, *s), ProgramEnd);
    EXPECT_EQ(polls, 4 * 572);
}

}  // namespace
}  // namespace vt
