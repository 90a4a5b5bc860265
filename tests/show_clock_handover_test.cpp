// The show clock's pictures: which reach the display, and when.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "device/device.h"
#include "platform/headless.h"

namespace vt {
namespace {

constexpr std::int64_t kInterval = kNanosPerSecond / 60;

// A device on the headless platform that notes every picture handed over.
class Handover : public ::testing::Test {
protected:
    Handover() : d(p) {
        p.frameObserver = [this](const Screen& sc, std::int64_t at) { shown.push_back({sc.pixels, at}); };
        d.setMode();
        shown.clear();
        p.advanceSeconds(1.0);  // long after the picture of setMode
    }
    struct Shown {
        std::array<std::uint8_t, kPixelCount> pixels;
        std::int64_t at;
    };
    std::vector<std::int64_t> times() const {
        std::vector<std::int64_t> t;
        for (const auto& s : shown) t.push_back(s.at);
        return t;
    }
    HeadlessPlatform p;
    Device d;
    std::vector<Shown> shown;
};

// A busy loop that draws between its readings hands a picture to the display
// once per display interval at most, the picture as it stands then.
TEST_F(Handover, OutsideFrameLoopsAtMostOncePerDisplayInterval) {
    const float start = d.clockSeconds();
    int n = 0;
    while (!(d.secondsSince(start) > 0.2f)) {
        d.setPixel(static_cast<float>(n % kScreenWidth), static_cast<float>(n / kScreenWidth), 4);
        ++n;
    }
    ASSERT_GE(shown.size(), 10u);
    for (std::size_t i = 1; i < shown.size(); ++i) {
        const std::int64_t gap = shown[i].at - shown[i - 1].at;
        EXPECT_GE(gap, kInterval) << i;
        EXPECT_LT(gap, kInterval + 4 * kReadingStepNanos) << i << ": put off no longer than needed";
    }
    // Each picture is the screen at its moment: more of it painted every time.
    const auto painted = [](const Shown& s) { return std::count(s.pixels.begin(), s.pixels.end(), 4); };
    for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_GT(painted(shown[i]), painted(shown[i - 1]));
}

TEST_F(Handover, AnUnchangedPictureIsNotHandedOverAgain) {
    d.fillBox(0, 0, 5, 5, 3);
    for (int i = 0; i < 2000; ++i) d.clockSeconds();
    EXPECT_EQ(shown.size(), 1u);
    d.frameTick();
    d.pollKey();
    EXPECT_EQ(shown.size(), 1u);
}

// A picture put off because it came too soon after the last is seen at the
// latest when a wait begins, at the wait's first moment.
struct WaitCase {
    const char* name;
    std::function<void(Device&, HeadlessPlatform&)> wait;
};

void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class HandoverAtAWait : public Handover, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(HandoverAtAWait, ShowsThePicturePutOff) {
    d.fillBox(0, 0, 5, 5, 3);
    d.pollKey();  // handed over
    ASSERT_EQ(shown.size(), 1u);
    d.fillBox(0, 0, 5, 5, 9);
    d.clockSeconds();  // too soon: put off
    ASSERT_EQ(shown.size(), 1u);
    const std::int64_t waitBegins = p.nowNanos();
    GetParam().wait(d, p);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_LE(shown[1].at - waitBegins, kCheckNanos) << "as the wait began (after waitKey's first poll)";
    EXPECT_EQ(shown[1].pixels[0], 9);
    EXPECT_GT(p.nowNanos(), waitBegins) << "the wait took its time";
}

INSTANTIATE_TEST_SUITE_P(
    Waits, HandoverAtAWait,
    ::testing::Values(WaitCase{"SleepSeconds", [](Device& d, HeadlessPlatform&) { d.sleepSeconds(1); }},
                      WaitCase{"WaitKey",
                               [](Device& d, HeadlessPlatform& p) {
                                   p.addKey(p.nowSeconds() + 2.0, "k");
                                   EXPECT_EQ(d.waitKey(), "k");
                               }},
                      WaitCase{"ToneQueue",
                               [](Device& d, HeadlessPlatform&) {
                                   d.tone(440, 2.0f);
                                   d.tone(440, 2.0f);  // waits for the first to sound
                               }}),
    [](const auto& c) { return std::string(c.param.name); });

// While a frame loop runs, the viewer sees the frame ticks' pictures only:
// not what a poll or a reading in the loop finds, not a wait's.
TEST_F(Handover, InAFrameLoopOnlyTheTicksShow) {
    std::vector<std::int64_t> ticks;
    {
        const FrameLoop frames(d);
        for (int i = 0; i < 20; ++i) {
            d.fillBox(100, 100, 120, 120, 12);  // the saucer
            for (int r = 0; r < 400; ++r) d.clockSeconds();
            d.pollKey();
            ticks.push_back(p.nowNanos());
            d.frameTick();
            d.fillBox(100, 100, 120, 120, 0);  // erased right after its tick
            d.pollKey();
            for (int r = 0; r < 400; ++r) d.clockSeconds();
        }
        d.sleepSeconds(1);
    }
    EXPECT_EQ(times(), ticks);
    for (const auto& s : shown) EXPECT_EQ(s.pixels[110 * kScreenWidth + 110], 12) << "the saucer is in every one";
    // After the loop the picture offered reaches the display again.
    d.clockSeconds();
    ASSERT_EQ(shown.size(), ticks.size() + 1);
    EXPECT_EQ(shown.back().pixels[110 * kScreenWidth + 110], 0);
}

}  // namespace
}  // namespace vt
