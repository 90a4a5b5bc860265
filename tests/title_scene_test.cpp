/*
 * Runs the title scene on a headless platform with a virtual clock and checks it both from inside
 * and after it returns. The scene loops until a key arrives, so a test either queues a key first
 * or presses one from onTouch, a hook the platform calls while the scene is working. Inside that
 * hook the tests compare the shared ShowState and the screen with what they saw at the last touch,
 * which is how they recognise a banner tick, a visit to a figure or a drawing. Screen mode and
 * figure frames have to be prepared before the scene starts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "output/png_writer.h"
#include "show/figure_frames.h"
#include "show/title_scene.h"
#include "show_fixture.h"

namespace vt {
namespace {

using testing::WatchedPlatform;

std::string rotatedRight(std::string text, int places) {
    const int n = static_cast<int>(text.size());
    // Brings any count into 0 to n - 1, negative ones too: for 65 characters, -1 gives 64, and
    // turning right by 64 is turning left by one. The text must not be empty, or this divides by
    // zero.
    const int k = ((places % n) + n) % n;
    std::rotate(text.begin(), text.begin() + (n - k), text.end());
    return text;
}

// The values 2 and -1 pin down that the direction is compared with 1 and is neither a sign nor a
// truth value.
TEST(RotateBanner, OneMeansLeftAnythingElseRight) {
    struct Case {
        std::int16_t dir;
        const char* want;
    };
    for (const Case c : {Case{1, "bcda"}, Case{0, "dabc"}, Case{2, "dabc"}, Case{-1, "dabc"}}) {
        std::string text = "abcd";
        rotateBanner(text, c.dir);
        EXPECT_EQ(text, c.want) << "dir " << c.dir;
    }
    std::string none;
    rotateBanner(none, 0);  // nothing to rotate, and no harm done
    EXPECT_EQ(none, "");
}

TEST(BlackOutPalette, BlacksOutOneToFourteenOnly) {
    HeadlessPlatform p;
    Device d(p);
    d.setMode();
    // The entries on either side of the range get colours of their own, so a loop that runs one
    // too far at either end is noticed.
    d.setPaletteEntry(0, colourNumber(1, 2, 3));
    d.setPaletteEntry(15, colourNumber(4, 5, 6));
    blackOutPalette(d);
    const Palette& pal = d.screen().palette;
    EXPECT_EQ(pal[0], (Rgb6{1, 2, 3}));
    EXPECT_EQ(pal[15], (Rgb6{4, 5, 6}));
    for (std::size_t a = 1; a <= 14; ++a) EXPECT_EQ(pal[a], (Rgb6{0, 0, 0})) << "attribute " << a;
}

// A screen with the five figure frames prepared, as the title scene finds it.
class TitleTest : public ::testing::Test {
protected:
    // The fixed seed gives every run the same random layout. The screen is cleared last, so that
    // nothing from preparing the frames is left when a test begins.
    explicit TitleTest(HeadlessPlatform::Options o = {}) : p(o), d(p), s(std::make_unique<ShowState>()) {
        d.setMode();
        d.seedRandom(1234.5);
        prepareFigureFrames(d, *s);
        d.clearScreen();
    }

    // Runs the scene with `key` pressed during tick `tick` (before its poll).
    void runTicks(int tick, const KeyText& key) {
        int ticks = 0;
        std::int16_t lastStep = s->title.bannerStep;
        p.onTouch = [&] {
            // Touches come many times per tick; the banner's counter changes once per tick, also
            // when it restarts, so a change of it marks a new one.
            if (s->title.bannerStep == lastStep) return;
            lastStep = s->title.bannerStep;
            if (++ticks == tick) p.pressNow(key);
        };
        runTitleScene(d, *s);
        // The hook refers to this function's local variables and must not outlive them.
        p.onTouch = nullptr;
        // Fails if the scene ended before the chosen tick or ran on past it.
        ASSERT_EQ(ticks, tick);
    }

    // Whether the 22 x 26 block at (x, y) shows frame `frame`.
    bool showsFrame(int x, int y, int frame) const {
        // Compares the stored picture row by row with the screen, (x, y) being the block's upper
        // left corner.
        const BlockPicture pic = unpackBlock(s->spriteBank[static_cast<std::size_t>(frame)]);
        for (int j = 0; j < pic.height; ++j)
            for (int i = 0; i < pic.width; ++i)
                if (d.screen().at(x + i, y + j) != pic.attributes[static_cast<std::size_t>(j * pic.width + i)])
                    return false;
        return true;
    }

    // The order matters: the device is built on the platform, so the platform comes first and is
    // destroyed last.
    WatchedPlatform p;
    Device d;
    std::unique_ptr<ShowState> s;
};

struct BannerCase {
    int tick;
    std::int16_t step, dir;
    int netRight;  // places the banner has moved right in all
};

// GoogleTest finds this by its name and prints failing cases with it.
void PrintTo(const BannerCase& c, std::ostream* os) {
    *os << "tick " << c.tick << ": step " << c.step << ", direction " << c.dir << ", " << c.netRight << " right";
}

class TitleBannerTest : public TitleTest, public ::testing::WithParamInterface<BannerCase> {};

// 25 steps right, then 26 left, then the counter restarts at 1 (not 0).
TEST_P(TitleBannerTest, SwingsByTheStepCounter) {
    const BannerCase c = GetParam();
    runTicks(c.tick, "k");
    EXPECT_EQ(s->title.bannerStep, c.step);
    EXPECT_EQ(s->title.bannerDir, c.dir);
    const std::string want = rotatedRight(kBannerText, c.netRight);
    EXPECT_EQ(s->title.bannerText, want);
    EXPECT_TRUE(testing::showsText(d.screen(), 28, 10, want, 15));
    EXPECT_EQ(d.screen().cursorRow, 29);
    EXPECT_EQ(d.screen().cursorColumn, 1);
}

// The cases sit at the turning points. Tick 25 is the last step right and 26 the first left, hence
// 24. By tick 50 the banner is back at 0; tick 51 restarts the counter but still moves left,
// giving -1, and tick 52 moves right again to 0.
INSTANTIATE_TEST_SUITE_P(Ticks, TitleBannerTest,
                         ::testing::Values(BannerCase{1, 1, 0, 1}, BannerCase{25, 25, 0, 25}, BannerCase{26, 26, 1, 24},
                                           BannerCase{51, 1, 1, -1}, BannerCase{52, 2, 0, 0}),
                         [](const auto& param) { return "Tick" + std::to_string(param.param.tick); });

TEST_F(TitleTest, TickOneMovesTheFinalDotInFrontOfTheSpaces) {
    runTicks(1, "k");
    EXPECT_EQ(s->title.bannerText.substr(0, 8), ".       ");
    EXPECT_EQ(s->title.bannerText.size(), 65u);
}

class TitleKeyTest : public TitleTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(TitleKeyTest, AnyKeyEndsTheSceneAfterTheTick) {
    // A C string cannot carry the leading NUL of the arrow key's two-character code, so the
    // parameter "up" stands for it.
    const KeyText key = std::string(GetParam()) == "up" ? KeyText{'\0', 'H'} : KeyText(GetParam());
    p.addKey(0.0, key);
    runTitleScene(d, *s);  // returns; Escape is an ordinary key here
    EXPECT_EQ(s->lastKey, key);
    // The key was waiting from time 0, yet the first tick's banner step is still made.
    EXPECT_EQ(s->title.bannerStep, 1);
    EXPECT_TRUE(d.screen().open);

    // The set-up: the ramp, attribute 15 and the layout.
    const Palette& pal = d.screen().palette;
    EXPECT_EQ(pal[0], (Rgb6{0, 0, 0}));
    // Attribute a holds (10 + a, 10 + a, 14 + a); three samples, both ends among them, pin the
    // ramp down.
    EXPECT_EQ(pal[1], (Rgb6{11, 11, 15}));
    EXPECT_EQ(pal[4], (Rgb6{14, 14, 18}));
    EXPECT_EQ(pal[14], (Rgb6{24, 24, 28}));
    EXPECT_EQ(pal[15], (Rgb6{40, 50, 63}));
    EXPECT_EQ(s->title.redrawInterval, 0.05f);
    for (std::size_t i = 0; i < 45; ++i) {
        EXPECT_GE(s->title.figureX[i], 20.0f);
        EXPECT_LE(s->title.figureX[i], 580.0f);
        if (i > 0 && s->title.figureY[i] != s->title.figureY[i - 1]) {
            EXPECT_EQ(s->title.figureY[i], s->title.figureY[i - 1] + 50.0f) << "rows are 50 apart";
        }
    }
    // The layout cursor stops at figure 44, where the star tunnel's saucer starts.
    EXPECT_EQ(s->sceneX, s->title.figureX[44]);
    EXPECT_EQ(s->sceneY, s->title.figureY[44]);
}

// GoogleTest allows only letters, digits and underscores in these names, so Escape and the
// question mark are spelled out.
INSTANTIATE_TEST_SUITE_P(Keys, TitleKeyTest, ::testing::Values("a", "\x1b", "?", "up"),
                         [](const auto& param) {
                             const std::string k = param.param;
                             return k == "\x1b" ? std::string("Escape") : k == "?" ? std::string("Question") : k;
                         });

TEST_F(TitleTest, FirstVisitOfTheFirstTickDrawsFigureZero) {
    int touches = 0;
    float initialPhase = -1;
    std::pair<int, int> starAt, firstPut{-1, -1};
    p.onTouch = [&] {
        const Screen& sc = d.screen();
        if (++touches == 1) {  // the tick's first clock reading: the set-up is done
            initialPhase = s->title.figurePhase[0];
            starAt = {sc.graphicsX, sc.graphicsY};
            return;
        }
        // The first move of the graphics position away from where the set-up left it is taken as
        // the first figure put; a negative firstPut means none has been seen yet.
        if (firstPut.first < 0 && std::pair{sc.graphicsX, sc.graphicsY} != starAt) {
            firstPut = {sc.graphicsX, sc.graphicsY};
            // The visit advances the phase before drawing, so the frame belongs to the next phase:
            // 3 leads to 4, and 7 to 0.
            const int phase = (roundToInt(initialPhase) + 1) % 8;
            EXPECT_TRUE(showsFrame(firstPut.first, firstPut.second, roundToInt(s->title.frameSeq[static_cast<std::size_t>(phase)])));
        }
    };
    p.addKey(0.0, "k");
    runTitleScene(d, *s);
    EXPECT_EQ(firstPut, std::pair(roundToInt(s->title.figureX[0]), roundToInt(s->title.figureY[0])));
}

TEST_F(TitleTest, PhaseSevenGoesToZeroAndShowsFrameOne) {
    int touches = 0;
    bool checked = false;
    std::pair<int, int> starAt;
    p.onTouch = [&] {
        const Screen& sc = d.screen();
        if (++touches == 1) {
            // Set after the set-up has chosen its phases and before figure 0 is first visited, so
            // that this visit has to wrap.
            s->title.figurePhase[0] = 7.0f;
            starAt = {sc.graphicsX, sc.graphicsY};
            return;
        }
        if (!checked && std::pair{sc.graphicsX, sc.graphicsY} != starAt) {
            checked = true;
            EXPECT_EQ(s->title.figurePhase[0], 0.0f);
            EXPECT_TRUE(showsFrame(sc.graphicsX, sc.graphicsY, 1));
        }
    };
    p.addKey(0.0, "k");
    runTitleScene(d, *s);
    // Without this the test would pass even if the hook never saw a figure drawn.
    EXPECT_TRUE(checked);
}

// Every visit moves the phase on by one, drawn or not, in cyclic figure order.
TEST_F(TitleTest, EveryVisitAdvancesThePhaseOnce) {
    std::array<float, 45> phase{};
    std::array<float, 45> drawTime{};
    float index = 0;
    bool started = false;
    int visits = 0, draws = 0, wraps = 0;
    p.onTouch = [&] {
        const TitleState& t = s->title;
        if (!started) {  // the tick's first reading: the set-up is done and left the index at 45
            started = true;
            phase = t.figurePhase;
            index = s->showIndex;
            return;
        }
        // A changed index means a visit. This relies on a touch between any two visits; if two
        // fell between touches, an index would be skipped and the next assertion would fail.
        if (s->showIndex != index) {
            const auto i = static_cast<std::size_t>(roundToInt(s->showIndex));
            // After 44 (and after the set-up's 45) comes figure 0.
            ASSERT_EQ(i, index >= 44.0f ? 0u : static_cast<std::size_t>(roundToInt(index)) + 1);
            ASSERT_EQ(t.figurePhase[i], std::fmod(phase[i] + 1.0f, 8.0f)) << "figure " << i;
            if (phase[i] == 7.0f) ++wraps;
            phase[i] = t.figurePhase[i];
            index = s->showIndex;
            ++visits;
        }
        for (std::size_t i = 0; i < 45; ++i) {
            // A figure's draw time changes when it is drawn, which tells drawings from mere
            // visits.
            if (t.figureDrawTime[i] != drawTime[i]) {
                drawTime[i] = t.figureDrawTime[i];
                ++draws;
            }
        }
    };
    int ticks = 0;
    std::int16_t lastStep = 0;
    // A copy of the hook above, taken before onTouch is replaced, so that the new hook can run it
    // first and then count ticks.
    const auto visitHook = p.onTouch;
    p.onTouch = [&] {
        visitHook();
        if (s->title.bannerStep != lastStep && ++ticks == 3) p.pressNow("k");
        lastStep = s->title.bannerStep;
    };
    runTitleScene(d, *s);
    EXPECT_GT(wraps, 0);
    EXPECT_GE(draws, 45);
    EXPECT_GT(visits, draws) << "figures are visited more often than drawn";
}

TEST(TitleIdle, WithTheKeyboardIdleTheSceneNeverEnds) {
    HeadlessPlatform::Options o;
    // With no key the scene does not return by itself; at this limit ProgramEnd is thrown through
    // it and hands control back to the test.
    o.untilNanos = 3 * kNanosPerSecond;
    HeadlessPlatform p(o);
    Device d(p);
    auto s = std::make_unique<ShowState>();
    d.setMode();
    prepareFigureFrames(d, *s);
    EXPECT_THROW(runTitleScene(d, *s), ProgramEnd);
    EXPECT_TRUE(d.screen().open) << "stopped by the virtual clock, not by the scene";
    EXPECT_EQ(p.nowNanos(), *o.untilNanos);
}

// An extreme layout could put a figure past the bottom edge: it is skipped, not fatal.
TEST_F(TitleTest, FigureThatWouldNotFitIsNotDrawn) {
    struct Case {
        float x, y;
        bool drawn;
    };
    // A 22 x 26 block on the 640 x 480 screen fits up to x = 618 and y = 454. A y of 454.5 is
    // still drawn because it rounds to the even 454; 455 would need a row 480, one past the last.
    for (const Case c : {Case{100, 454, true}, Case{100, 454.5f, true}, Case{100, 455, false}, Case{618, 10, true},
                         Case{619, 10, false}, Case{100, 470, false}}) {
        d.clearScreen();
        // Read after the clearing, so that a difference can come only from the put.
        const auto before = d.screen().changes;
        EXPECT_NO_THROW(putFigureFrame(d, *s, c.x, c.y, 1.0f));
        EXPECT_EQ(d.screen().changes != before, c.drawn) << c.x << ", " << c.y;
        if (c.drawn) {
            EXPECT_TRUE(showsFrame(roundToInt(c.x), roundToInt(c.y), 1));
        }
    }
}

}  // namespace
}  // namespace vt
