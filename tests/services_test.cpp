/*
 * Checks the services a Device offers besides drawing: random numbers, rounding, the clock, keys,
 * pauses, tones, the end of a run and the moments a picture is shown. A HeadlessPlatform stands
 * under each Device and keeps a virtual clock, which tests set or advance and which waits move on.
 * Keys are scripted with the time they fall due, so tests can compare times exactly and need not
 * really wait. A run that ends does so by throwing ProgramEnd, which the last tests catch.
 */
#include <cmath>
#include <set>

#include "tests/device_fixture.h"

namespace vt {
namespace {

using testing::DeviceTest;
using testing::fatalMessage;

// One clock tick in seconds, about 0.0549, or some 18.2 ticks a second.
constexpr double kTick = 65536.0 / 1193180.0;

TEST(Random, FirstValuesFromTheInitialState) {
    HeadlessPlatform p;
    Device d(p);
    // Read before the first draw, because random() moves the state on.
    EXPECT_EQ(d.randomState(), 0x050000u);
    EXPECT_FLOAT_EQ(d.random(), 0.7055475f);
    EXPECT_FLOAT_EQ(d.random(), 0.5334240f);
    EXPECT_FLOAT_EQ(d.random(), 0.5795186f);
}

TEST(Random, ValuesAreTheStateOver2To24) {
    HeadlessPlatform p;
    Device d(p);
    for (int i = 0; i < 100000; ++i) {
        const float r = d.random();
        ASSERT_LT(r, 1.0f);
        // A float holds a 24-bit integer exactly and dividing by a power of two loses nothing, so
        // exact equality is right here. The largest 24-bit state gives 16777215 / 16777216, still
        // below 1.
        ASSERT_EQ(r, static_cast<float>(d.randomState()) / 16777216.0f);
        ASSERT_EQ(r == 0.0f, d.randomState() == 0u);
    }
}

TEST(Random, SeedReplacesBits8To23) {
    struct Case {
        double value;
        std::uint32_t before, after;
    };
    // Bits 8 to 23 become the XOR of the double's two highest 16-bit words. 1.0 is
    // 0x3FF0000000000000, which gives 0x3FF0; 43200.0 starts with 0x40E5 and 0x1800, which give
    // 0x58E5 and so the state 0x58E500.
    const Case cases[] = {
        {0.0, 0x050000, 0x000000},
        {1.0, 0x000000, 0x3FF000},
        {1.0, 0x1234AB, 0x3FF0AB},  // bits 0..7 stay
        {-2.0, 0x000000, 0xC00000},  // 0xC000000000000000: w6 = 0xC000
        {43200.0, 0x000000, 0x40E5 << 8 ^ 0x1800 << 8},
    };
    for (const auto& c : cases) {
        HeadlessPlatform p;
        Device d(p);
        d.setRandomState(c.before);
        d.seedRandom(c.value);
        EXPECT_EQ(d.randomState(), c.after & 0xFFFFFFu) << c.value;
    }
    HeadlessPlatform p;
    Device d(p);
    // Seeding the initial state 0x050000 with 0 clears it to 0, so this draw starts from state 0.
    d.seedRandom(0.0);
    EXPECT_FLOAT_EQ(d.random(), 0.7641413f);
}

TEST(Numbers, RoundToIntAndFloorToInt) {
    // The 16-bit limit applies after rounding, ties to even at both ends.
    const std::pair<float, int> rounds[] = {{0.5f, 0},         {1.5f, 2},           {2.5f, 2},
                                            {-2.5f, -2},       {-0.5f, 0},          {3.5f, 4},
                                            {-1.5f, -2},       {14.6f, 15},         {32767.4f, 32767},
                                            {32766.5f, 32766}, {-32768.4f, -32768}, {-32768.5f, -32768},
                                            {-32767.5f, -32768}};
    for (auto [x, want] : rounds) EXPECT_EQ(roundToInt(x), want) << x;
    // 32767.5 ties to the even 32768, which is out of range, while -32768.5 ties to -32768 and
    // fits. The next float below that rounds to -32769 and must overflow.
    const float overflows[] = {32767.5f, 32768.0f, std::nextafter(-32768.5f, -40000.0f), -32769.0f, -32769.5f,
                               INFINITY, -INFINITY, NAN};
    for (float x : overflows) EXPECT_EQ(fatalMessage([x] { (void)roundToInt(x); }), kOverflow) << x;
    // floorToInt goes towards minus infinity and has no 16-bit limit, so 1e10 comes back
    // unchanged.
    const std::pair<float, float> floors[] = {{2.7f, 2}, {-2.3f, -3}, {-0.5f, -1}, {5.0f, 5}, {1e10f, 1e10f}};
    for (auto [x, want] : floors) EXPECT_EQ(floorToInt(x), want) << x;
}

TEST(Clock, TickClockRisesInSteps) {
    std::set<int> steps;
    int last = tickClockHundredths(3600.0);
    // The probe moves a millisecond at a time, far less than a tick, so no tick is skipped. A tick
    // is 5.49 hundredths, hence steps of 5 or 6 once cut to whole hundredths.
    for (double t = 3600.0; t < 3700.0; t += 0.001) {
        const int h = tickClockHundredths(t);
        if (h != last) steps.insert(h - last);
        last = h;
    }
    EXPECT_EQ(steps, (std::set<int>{5, 6}));
    EXPECT_EQ(tickClockHundredths(0.0), 0);
    // 43200 s is 786520.02 ticks; tick 786520 began about a millisecond before noon, at 43199.99
    // when cut to hundredths.
    EXPECT_EQ(tickClockHundredths(12 * 3600.0), 4319999) << "the tick that holds noon began just before it";
    EXPECT_GE(tickClockHundredths(86399.999), 8639990);
    EXPECT_EQ(tickClockHundredths(86400.01), 0) << "it falls back to 0 at midnight";
}

TEST(Clock, SecondsSinceMidnightInHundredths) {
    HeadlessPlatform::Options o;
    o.startSecondsSinceMidnight = 3 * 3600 + 25 * 60 + 7.0;
    HeadlessPlatform p(o);
    Device d(p);
    const float t = d.clockSeconds();
    // The clock shows the start of the current tick, so it may lag by up to 0.055 s.
    EXPECT_NEAR(t, 12307.0f, 0.06f);
    // The expected value takes the same road, hundredths divided as long double and then cut to a
    // float, so the two can be compared exactly.
    EXPECT_EQ(t, static_cast<float>(static_cast<long double>(tickClockHundredths(12307.00005)) / 100.0L));
    EXPECT_EQ(d.clockSeconds() * 100.0f, std::round(d.clockSeconds() * 100.0f)) << "hundredths only";
}

TEST(Clock, MidnightFallbackAndTheSafeDifference) {
    HeadlessPlatform::Options o;
    o.startSecondsSinceMidnight = 86399.9;
    HeadlessPlatform p(o);
    Device d(p);
    const float before = d.clockSeconds();
    EXPECT_GT(before, 86399.8f);
    p.advanceSeconds(0.2);
    const float after = d.clockSeconds();
    EXPECT_LT(after, 0.2f);
    // The later reading comes first. Across midnight the plain difference would be about -86399.8;
    // each reading lags by up to a tick, hence the tolerance of 0.07.
    EXPECT_NEAR(clockDifference(after, before), 0.2f, 0.07f);
    EXPECT_FLOAT_EQ(clockDifference(10.5f, 10.0f), 0.5f);
    EXPECT_FLOAT_EQ(clockDifference(0.0f, 0.0f), 0.0f);
}

TEST(Clock, BusyWaitsEndOnTheVirtualClock) {
    HeadlessPlatform p;
    Device d(p);
    const float start = d.clockSeconds();
    // The body is empty, so secondsSince itself has to move the virtual clock, or this loop would
    // never end.
    while (!(d.secondsSince(start) > 0.1f)) {
    }
    EXPECT_GT(p.nowSeconds(), 0.1);
    // The reading moves 0.05 or 0.06 at a time, so the wait overshoots 0.1; the bound leaves room
    // for that.
    EXPECT_LT(p.nowSeconds(), 0.2);
}

class KeysTest : public DeviceTest {};

TEST_F(KeysTest, PollKeyReturnsQueuedKeysInOrderAndNeverWaits) {
    EXPECT_EQ(d.pollKey(), "");
    EXPECT_EQ(platform.nowNanos(), kCheckNanos) << "a poll takes the nanosecond of a key check, no more";
    platform.addKey(0, "\x1b");
    // The length is given because the text starts with a null character, where a plain C string
    // would end.
    platform.addKey(0, std::string("\0H", 2));
    platform.addKey(5, "a");
    EXPECT_EQ(d.pollKey(), "\x1b");
    const KeyText up = d.pollKey();
    ASSERT_EQ(up.size(), 2u);
    EXPECT_EQ(up[0], '\0');
    EXPECT_EQ(up[1], 72);
    EXPECT_EQ(d.pollKey(), "") << "the next key is not due yet";
}

TEST_F(KeysTest, WaitKeyDropsTheScanCodeOfAnExtendedKey) {
    platform.addKey(1, std::string("\0P", 2));
    platform.addKey(2, "b");
    EXPECT_EQ(d.waitKey(), std::string(1, '\0'));
    EXPECT_EQ(platform.nowNanos(), kNanosPerSecond + kCheckNanos) << "the wait ended at the key; the poll took it";
    EXPECT_EQ(d.pollKey(), "") << "nothing of the cursor key is left";
    EXPECT_EQ(d.waitKey(), "b");
}

TEST_F(KeysTest, SleepLastsItsTicksWithoutAKey) {
    // The counts are 18.2 ticks a second, rounded: 3 s is 54.6, so 55, and 8 s is 145.6, so 146.
    const std::pair<int, int> cases[] = {{1, 18}, {3, 55}, {4, 73}, {5, 91}, {8, 146}, {10, 182}};
    for (auto [n, ticks] : cases) {
        const double start = platform.nowSeconds();
        d.sleepSeconds(n);
        EXPECT_NEAR(platform.nowSeconds() - start, ticks * kTick, 1e-6) << n;
    }
}

TEST_F(KeysTest, AKeyEndsTheSleepAndStaysQueued) {
    platform.addKey(1.25, "x");
    // The pause only notices the key and does not take it, so the poll below still gets it.
    d.sleepSeconds(3);
    EXPECT_DOUBLE_EQ(platform.nowSeconds(), 1.25);
    EXPECT_EQ(d.pollKey(), "x");
}

TEST_F(KeysTest, AModifierAloneEndsTheSleepButQueuesNothing) {
    // An empty text scripts a key press that yields no character.
    platform.addKey(0.5, "");
    d.sleepSeconds(3);
    EXPECT_DOUBLE_EQ(platform.nowSeconds(), 0.5);
    EXPECT_EQ(d.pollKey(), "");
}

TEST_F(KeysTest, OutOfRangeSleepWaitsForAKeyOnly) {
    for (int n : {0, -1, 131072}) {
        // The key is timed from now because the clock runs on from case to case. Without a timed
        // end, only this key can stop the pause.
        platform.addKey(platform.nowSeconds() + 1000, "k");
        const double start = platform.nowSeconds();
        d.sleepSeconds(n);
        EXPECT_DOUBLE_EQ(platform.nowSeconds() - start, 1000) << n;
        EXPECT_EQ(d.pollKey(), "k");
    }
    const double start = platform.nowSeconds();
    d.sleepSeconds(131071);  // the longest timed pause
    // The same rate at the upper end: a fifth of 131071 is 26214.2, rounded to 26214.
    EXPECT_NEAR(platform.nowSeconds() - start, (18.0 * 131071 + 26214) * kTick, 1e-3);
}

// The queue holds kKeyQueueLength keys unread; a key due while it is full is
// dropped, as a keyboard's buffer drops it, and the queue takes keys again
// once the show has read some.
TEST_F(KeysTest, AFullQueueDropsTheKeysDueWhileItIsFull) {
    const std::size_t n = kKeyQueueLength;
    // 74 keys fall due at once, and the 90-character cycle keeps them distinct, so the reads below
    // show which ones survived. With the extended key that makes 75, of which 64 fit and 11 are
    // lost.
    for (std::size_t i = 0; i < n + 10; ++i) platform.addKey(1, KeyText(1, static_cast<char>('!' + i % 90)));
    platform.addKey(1, std::string("\0H", 2));  // an extended key is one key too
    platform.addKey(2, "late");
    platform.setNowSeconds(1);
    EXPECT_EQ(d.pollKey(), "!") << "the oldest first";
    for (std::size_t i = 1; i < n; ++i) ASSERT_EQ(d.pollKey(), KeyText(1, static_cast<char>('!' + i % 90))) << i;
    EXPECT_EQ(d.pollKey(), "") << "the eleven keys after the first 64 were dropped";
    EXPECT_EQ(platform.droppedKeys(), 11u);
    platform.setNowSeconds(2);
    EXPECT_EQ(d.pollKey(), "late") << "an empty queue takes keys again";
}

TEST_F(KeysTest, AQueueFullOfUnreadKeysTakesOneForEachRead) {
    for (std::size_t i = 0; i < kKeyQueueLength; ++i) platform.addKey(0.5, "q");
    platform.addKey(1, "x");
    platform.addKey(1.5, "y");
    platform.setNowSeconds(1);
    EXPECT_EQ(d.pollKey(), "q");  // the x was due at the same check, with 64 waiting: dropped
    platform.setNowSeconds(1.5);
    // One q is already read, so 63 remain, and the y due now finds a free place.
    for (std::size_t i = 1; i < kKeyQueueLength; ++i) ASSERT_EQ(d.pollKey(), "q") << i;
    EXPECT_EQ(d.pollKey(), "y") << "there was room for it, the x was dropped";
    EXPECT_EQ(platform.droppedKeys(), 1u);
}

// A dropped key still goes down: it ends a pause, as a modifier alone does.
TEST_F(KeysTest, ADroppedKeyStillEndsAPause) {
    // These keys are due at the very start and do not end the pause; the x at 1.25 does, though it
    // finds the queue full.
    for (std::size_t i = 0; i < kKeyQueueLength; ++i) platform.addKey(0, "q");
    platform.addKey(1.25, "x");
    d.sleepSeconds(3);  // the queue fills as the pause begins
    EXPECT_DOUBLE_EQ(platform.nowSeconds(), 1.25);
    EXPECT_EQ(platform.droppedKeys(), 1u);
}

// Keys added in no order are played in the order of their times, those of
// one time in the order given, after the keys of that time added before.
TEST_F(KeysTest, KeysInNoOrderArePlayedByTheirTimes) {
    platform.addKey(0.0000005, "first");
    std::vector<ScriptedKey> keys;
    // 7919 shares no factor with 2000, so the products run through every remainder once: the keys
    // fall on microseconds 1 to 2000, one each, in scrambled order.
    for (int i = 0; i < 2000; ++i) keys.push_back({static_cast<std::int64_t>((i * 7919) % 2000 + 1) * 1000, "k"});
    keys.push_back({500, "b"});
    keys.push_back({500, "c"});
    // Put at the front, far from b and c at the same 500 ns, so a sort that is not stable could
    // show here.
    keys.insert(keys.begin(), {500, "a"});
    platform.addKeys(keys);
    platform.setNowSeconds(0.0000005);
    EXPECT_EQ(d.pollKey(), "first");
    EXPECT_EQ(d.pollKey(), "a");
    EXPECT_EQ(d.pollKey(), "b");
    EXPECT_EQ(d.pollKey(), "c");
    EXPECT_EQ(d.pollKey(), "");
    // Keys not yet due do not count against the queue's length, so far more than 64 can wait here.
    ASSERT_EQ(platform.pendingKeys(), 2000u);
    for (int i = 1; i <= 2000; ++i) {
        platform.setNowSeconds(i * 0.000001);
        ASSERT_EQ(d.pollKey(), "k") << i;
        ASSERT_EQ(d.pollKey(), "") << "one key each microsecond: " << i;
    }
}

TEST_F(DeviceTest, ToneRules) {
    using testing::fatalMessage;
    // A duration unit is 22 steps, so 0.01 is 0.22 of a step and rounds to none. That is settled
    // before the frequency is looked at, as the 20 Hz call below relies on.
    EXPECT_EQ(fatalMessage([&] { d.tone(30000, 0.01f); }), "");
    EXPECT_TRUE(platform.tones().empty()) << "a tone that rounds to no steps never sounds";
    EXPECT_EQ(fatalMessage([&] { d.tone(440, 0); }), "");
    EXPECT_EQ(fatalMessage([&] { d.tone(440, -1); }), kIllegalFunctionCall);
    EXPECT_EQ(fatalMessage([&] { d.tone(440, 65535.6f); }), kIllegalFunctionCall);
    EXPECT_EQ(fatalMessage([&] { d.tone(36, 1); }), kIllegalFunctionCall);
    EXPECT_EQ(fatalMessage([&] { d.tone(20, 0.01f); }), "") << "too short to reach the frequency check";
    EXPECT_TRUE(platform.tones().empty());

    d.tone(440, 2);  // 44 steps -> 66 steps of the 582.6 Hz timer
    ASSERT_EQ(platform.tones().size(), 1u);
    // The divisor is a whole number: 1193180 / 440 is 2711.77, cut to 2711.
    EXPECT_NEAR(platform.tones()[0].frequencyHz, 1193180.0 / 2711, 1e-9);
    EXPECT_NEAR(platform.tones()[0].seconds, 66 * 2048.0 / 1193180.0, 1e-12);
    const double queued = platform.nowSeconds();
    d.tone(880, 1);  // waits until the first has all but one step played
    EXPECT_GT(platform.nowSeconds() - queued, 65 * 2048.0 / 1193180.0 - 1e-9);
    // A duration of 0 makes no sound but drops what is still queued.
    d.tone(440, 0);
    EXPECT_EQ(platform.toneBacklogSeconds(), 0.0);

    // 0x1.1d1746p+0 * 22 is 24.50000024 (24.5 as a single): 25 steps, 37 timer steps.
    d.tone(440, 0x1.1d1746p+0f);
    // Timer steps are one and a half times the steps, cut down: 25 gives 37.5, so 37.
    EXPECT_NEAR(platform.tones().back().seconds, 37 * 2048.0 / 1193180.0, 1e-12);
}

TEST(EndProgram, UnwindsWithStatusZeroAndClosesTheDisplay) {
    HeadlessPlatform p;
    Device d(p);
    d.setMode();
    try {
        d.endProgram();
        // Reached only if endProgram returns instead of throwing.
        FAIL() << "endProgram returned";
    } catch (const ProgramEnd& e) {
        EXPECT_EQ(e.status, 0);
    }
    // The Device is still alive here, so endProgram closed the display, not a destructor.
    EXPECT_FALSE(p.displayOpen());
}

TEST(Headless, TheRunStopsAtItsTimeLimit) {
    HeadlessPlatform::Options o;
    o.untilNanos = 2 * kNanosPerSecond;
    HeadlessPlatform p(o);
    Device d(p);
    d.setMode();
    int frames = 0;
    try {
        for (;;) {
            d.frameTick();
            // Counted only after a tick returns, so the tick that throws is left out: 60 frames a
            // second for 2 s.
            ++frames;
        }
    } catch (const ProgramEnd& e) {
        EXPECT_EQ(e.status, 0);
    }
    EXPECT_EQ(frames, 120);
    EXPECT_EQ(p.nowNanos(), 2 * kNanosPerSecond);
}

// The longest run ends as its time limit does, but a wait that nothing ends
// stops where it is rather than going on to it.
TEST(Headless, TheRunStopsAtItsLongestAndAnEndlessWaitEndsAtOnce) {
    HeadlessPlatform::Options o;
    o.longestNanos = 3 * kNanosPerSecond;
    o.untilNanos = 5 * kNanosPerSecond;
    {
        HeadlessPlatform p(o);
        Device d(p);
        d.setMode();
        EXPECT_THROW(for (;;) d.frameTick(), ProgramEnd);
        EXPECT_EQ(p.nowNanos(), 3 * kNanosPerSecond) << "the earlier of the two";
    }
    // Only the 3 s limit remains. The wait starts at 1 s with no key scripted, so ending before 2
    // s shows it did not run on to that limit.
    o.untilNanos.reset();
    HeadlessPlatform p(o);
    Device d(p);
    d.setMode();
    p.setNowSeconds(1);
    EXPECT_THROW(d.waitKey(), ProgramEnd);
    EXPECT_LT(p.nowNanos(), 2 * kNanosPerSecond);
}

TEST(Headless, WaitingForAKeyThatNeverComesEndsTheRun) {
    HeadlessPlatform p;
    Device d(p);
    d.setMode();
    // No limit is set here, so the missing key alone must end the wait by throwing, or it would
    // hang.
    EXPECT_THROW(d.waitKey(), ProgramEnd);
}

}  // namespace
}  // namespace vt

namespace vt {
namespace {

// A busy wait holds its picture: handed over once as it starts, it stands
// for the whole wait; a frame tick hands over the frame's picture at the tick.
TEST(ServicePoints, APictureHeldByABusyWaitIsHandedOverOnceAndStands) {
    HeadlessPlatform p;
    Device d(p);
    d.setMode();
    std::vector<std::int64_t> shownAt;
    p.frameObserver = [&](const Screen&, std::int64_t now) { shownAt.push_back(now); };
    p.advanceSeconds(1.0);  // long after the picture of setMode
    d.fillBox(0, 0, 10, 10, 4);
    const std::int64_t drawnAt = p.nowNanos();
    const float start = d.clockSeconds();
    while (!(d.secondsSince(start) > 0.1f)) {
    }
    // The loop measures in clock ticks, so the true time may fall a little short of 100 ms.
    EXPECT_GT(p.nowNanos() - drawnAt, 90'000'000) << "the wait took its time";
    EXPECT_EQ(shownAt, std::vector<std::int64_t>{drawnAt}) << "the picture reached the display as the wait began";
    shownAt.clear();
    d.frameTick();
    EXPECT_TRUE(shownAt.empty()) << "nothing drawn: nothing new to show";
    d.fillBox(0, 0, 10, 10, 5);
    const std::int64_t tickAt = p.nowNanos();
    d.frameTick();
    EXPECT_EQ(shownAt, std::vector<std::int64_t>{tickAt});
    // The picture carries the time the tick began, and the tick then lasts one whole frame.
    EXPECT_EQ(p.nowNanos() - tickAt, kFrameNanos);
}

}  // namespace
}  // namespace vt
