// Keys pressed live on the show clock: the show times they get, and a replay
// of them that plays the same show.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "device/fatal.h"
#include "platform/show_clock.h"

namespace vt {
namespace {

// A stand-in for a window: a real clock that the show's work moves on by a
// random amount per call (so the show falls behind or runs ahead), sleeps
// when the show is more than a batch ahead, and keys pressed at given real
// moments that reach the show a little later, stamped with the moment pressed.
class FakeRealTime : public ShowPacer {
public:
    FakeRealTime(std::vector<std::int64_t> presses, unsigned seed) : presses_(std::move(presses)), rng_(seed) {}

    void keepPace(std::int64_t show) override {
        work();
        const std::int64_t ahead = show + origin_ - real_;
        if (ahead > kBatch) real_ = show + origin_;   // sleeps
        if (-ahead > kStall) origin_ = real_ - show;  // a stall: real time starts again where the show is
    }
    void wait(std::optional<std::int64_t> until, bool keysEnd) override {
        work();
        const std::optional<std::int64_t> untilReal = until ? std::optional(*until + origin_) : std::nullopt;
        if (keysEnd && next_ < presses_.size() && (!untilReal || arrival(next_) <= *untilReal)) {
            real_ = std::max(real_, arrival(next_));
            return;
        }
        if (!untilReal) throw ProgramEnd{0};  // the viewer closes the window
        // The show's thread wakes a little late: a key may arrive meanwhile.
        real_ = std::max(real_, *untilReal + std::uniform_int_distribution<std::int64_t>(0, 3'000'000)(rng_));
    }
    void takeLiveKeys(std::vector<ScriptedKey>& into) override {
        for (; next_ < presses_.size() && arrival(next_) <= real_; ++next_)
            into.push_back({presses_[next_] - origin_, keyText(next_)});
    }
    // Up to 20 ms from the key to the show.
    std::int64_t arrival(std::size_t i) const { return presses_[i] + static_cast<std::int64_t>(i * 7919 % 20001) * 1000; }
    static KeyText keyText(std::size_t i) { return i % 4 == 3 ? KeyText{} : KeyText(1, static_cast<char>('a' + i % 26)); }

private:
    static constexpr std::int64_t kBatch = 4'000'000, kStall = 70'000'000;
    void work() {
        // Mostly a little, now and then a stall of a fifth of a second.
        real_ += std::uniform_int_distribution<std::int64_t>(0, 120'000)(rng_);
        if (std::uniform_int_distribution<int>(0, 3000)(rng_) == 0) real_ += 200'000'000;
    }
    std::vector<std::int64_t> presses_;
    std::size_t next_ = 0;
    std::int64_t real_ = 0, origin_ = 0;
    std::mt19937 rng_;
};

// What the show did and saw, one entry per call.
struct Step {
    char op;
    std::int64_t at;
    std::string result;
    friend bool operator==(const Step&, const Step&) = default;
};

void PrintTo(const Step& s, std::ostream* os) { *os << s.op << "@" << s.at << ":" << s.result; }

// A show of busy waits, polls, frames and both kinds of key wait, the same
// calls whatever the keys.
std::vector<Step> playShow(ShowClock& clock, unsigned seed) {
    std::vector<Step> steps;
    std::mt19937 rng(seed);
    Screen screen;
    screen.open = true;
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    try {
        for (int i = 0; i < 3000; ++i) {
            ++screen.changes;
            switch (pick(6)) {
                case 0:
                    for (int r = pick(200); r > 0; --r) clock.readClock();
                    steps.push_back({'c', clock.nowNanos(), ""});
                    break;
                case 1:
                case 2: {
                    const auto k = clock.takeKey();
                    steps.push_back({'p', clock.nowNanos(), k ? *k : "-"});
                    break;
                }
                case 3: clock.frameTick(screen); break;
                case 4: {
                    const bool down = clock.waitForKeyDown(pick(3) == 0 ? -1.0 : pick(100) / 200.0);
                    steps.push_back({'d', clock.nowNanos(), down ? "down" : "-"});
                    break;
                }
                case 5: {
                    const bool queued = clock.waitForKeyQueued(pick(100) / 50.0);
                    steps.push_back({'q', clock.nowNanos(), queued ? "queued" : "-"});
                    break;
                }
            }
        }
    } catch (const ProgramEnd&) {
        steps.push_back({'e', clock.nowNanos(), ""});
    }
    return steps;
}

// Plays the show with keys pressed at `presses` on the stand-in window, then
// the keys it admitted without one; returns how many keys the window dropped.
std::uint64_t playAndReplay(const std::vector<std::int64_t>& presses, unsigned seed) {
    FakeRealTime window(presses, seed);
    ShowClock live(ShowClock::Options{}, &window);
    const auto watched = playShow(live, seed);
    EXPECT_GT(live.admittedKeys().size(), 20u) << "keys came while the show ran";

    ShowClock replay(ShowClock::Options{});
    for (const auto& k : live.admittedKeys()) replay.addKey(k);
    // Where the window waited for good, the replay's script has run out too.
    EXPECT_EQ(playShow(replay, seed), watched);
    EXPECT_EQ(replay.droppedKeys(), live.droppedKeys()) << "the same keys dropped";
    return live.droppedKeys();
}

// 200 presses up to 0.2 s apart.
std::vector<std::int64_t> scatteredPresses(unsigned seed) {
    std::mt19937 rng(seed * 7919);
    std::vector<std::int64_t> presses;
    std::int64_t t = 0;
    for (int i = 0; i < 200; ++i) presses.push_back(t += std::uniform_int_distribution<std::int64_t>(0, 200'000'000)(rng));
    return presses;
}

// Six storms of 150 presses, each up to 0.1 ms after the last.
std::vector<std::int64_t> storms(unsigned seed) {
    std::mt19937 rng(seed * 104729);
    std::vector<std::int64_t> presses;
    std::int64_t t = 0;
    for (int burst = 0; burst < 6; ++burst) {
        t += std::uniform_int_distribution<std::int64_t>(0, 2'000'000'000)(rng);
        for (int i = 0; i < 150; ++i) presses.push_back(t += std::uniform_int_distribution<std::int64_t>(0, 100'000)(rng));
    }
    return presses;
}

// The keys a window admitted, replayed without it, give the same show: every
// call at the same show time, every key read by the same poll.
TEST(LiveKeys, AReplayOfTheAdmittedKeysPlaysTheSameShow) {
    for (unsigned seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        playAndReplay(scatteredPresses(seed), seed);
    }
}

// Storms of keys, faster than the show reads them: the queue drops what it
// has no room for, and the replay of every key admitted drops the same ones.
TEST(LiveKeys, AReplayOfAStormDropsTheSameKeys) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        EXPECT_GT(playAndReplay(storms(seed), seed), 0u) << "the storms filled the queue";
    }
}

// A stand-in that hands over the keys given, at the next call.
struct GivenKeys : ShowPacer {
    std::vector<ScriptedKey> arriving, arrivingInAWait;
    void keepPace(std::int64_t) override {}
    void wait(std::optional<std::int64_t>, bool) override {
        for (auto& k : arrivingInAWait) arriving.push_back(k);
        arrivingInAWait.clear();
    }
    void takeLiveKeys(std::vector<ScriptedKey>& into) override {
        for (auto& k : arriving) into.push_back(k);
        arriving.clear();
    }
};

// Each live key gets the show time of its press, but never one at or before
// a moment the show has already looked at the keys, nor one before an
// earlier key's; outside a wait it is due at once, even when pressed at a
// real time the show has not reached (the show runs behind).
TEST(LiveKeys, AKeyComesAfterEveryCheckBeforeItAndIsDueWhenTaken) {
    GivenKeys pacer;
    ShowClock clock(ShowClock::Options{}, &pacer);
    for (int i = 0; i < 1000; ++i) clock.readClock();  // 50 ms
    EXPECT_FALSE(clock.takeKey().has_value());          // looked at the keys at 50 ms
    const std::int64_t looked = clock.nowNanos();
    for (int i = 0; i < 1000; ++i) clock.readClock();  // 100 ms
    // Pressed at 30 ms (the show ran ahead of real time), at 70 ms, one
    // stamped earlier than the key before it (real time started again), and
    // one at 500 ms (the show is behind).
    pacer.arriving = {{30'000'000, "a"}, {70'000'000, "b"}, {60'000'000, "c"}, {500'000'000, "d"}};
    const std::int64_t taken = clock.nowNanos() + kCheckNanos;
    for (const char* k : {"a", "b", "c", "d"}) EXPECT_EQ(clock.takeKey(), KeyText(k));
    EXPECT_EQ(clock.admittedKeys(),
              (std::vector<ScriptedKey>{{looked + 1, "a"}, {70'000'000, "b"}, {70'000'000, "c"}, {taken, "d"}}));
    // In a wait, a key comes at its time.
    pacer.arrivingInAWait = {{700'000'000, "e"}};
    EXPECT_TRUE(clock.waitForKeyQueued(1.0));
    EXPECT_EQ(clock.nowNanos(), 700'000'000);
    EXPECT_EQ(clock.takeKey(), KeyText("e"));
}

// Checks with nothing between them (the preparation polls for Escape while
// it draws, reading no clock) each have a time of their own: a key that
// arrives between two of them is taken by the second, and so in a replay.
TEST(LiveKeys, PollsWithNothingBetweenThemAreToldApart) {
    GivenKeys pacer;
    ShowClock live(ShowClock::Options{}, &pacer);
    std::vector<std::optional<KeyText>> seen;
    for (int i = 0; i < 10; ++i) {
        if (i == 4) pacer.arriving = {{250'000'000, "\x1b"}};  // real time ran on while the show drew
        seen.push_back(live.takeKey());
    }
    ShowClock replay(ShowClock::Options{});
    for (const auto& k : live.admittedKeys()) replay.addKey(k);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(replay.takeKey(), seen[static_cast<std::size_t>(i)]) << "poll " << i;
        EXPECT_EQ(seen[static_cast<std::size_t>(i)].has_value(), i == 4) << "poll " << i;
    }
}

// A wait that ended at its time has looked at the keys up to its end: a key
// delivered late, though pressed during the wait, comes after it, in the
// window as in the replay.
TEST(LiveKeys, AWaitThatTimedOutLooksAtTheKeysUpToItsEnd) {
    struct Pacer : GivenKeys {
        int looks = -1;  // the key arrives at the second look after the wait: as it ends
        void wait(std::optional<std::int64_t>, bool) override { looks = 2; }
        void takeLiveKeys(std::vector<ScriptedKey>& into) override {
            if (looks > 0 && --looks == 0) into.push_back({900'000'000, "x"});  // pressed during the wait
        }
    } pacer;
    ShowClock clock(ShowClock::Options{}, &pacer);
    EXPECT_FALSE(clock.waitForKeyDown(1.0)) << "the key was not there in time";
    const std::int64_t end = kCheckNanos + kNanosPerSecond;
    EXPECT_EQ(clock.nowNanos(), end);
    ASSERT_EQ(clock.admittedKeys().size(), 1u);
    EXPECT_EQ(clock.admittedKeys()[0].atNanos, end + 1);
    EXPECT_EQ(clock.takeKey(), KeyText("x"));
}

// Every move of show time goes past the pacer, at the time it moved to.
TEST(ShowPacing, TheShowTimeOfEveryReadingAndFrameIsPaced) {
    struct Pacer : ShowPacer {
        std::vector<std::int64_t> paced;
        std::vector<std::optional<std::int64_t>> waits;
        void keepPace(std::int64_t show) override { paced.push_back(show); }
        void wait(std::optional<std::int64_t> until, bool) override { waits.push_back(until); }
        void takeLiveKeys(std::vector<ScriptedKey>&) override {}
    } pacer;
    ShowClock clock(ShowClock::Options{}, &pacer);
    Screen screen;
    clock.readClock();
    clock.readClock();
    clock.frameTick(screen);
    clock.waitBriefly(0.5);
    clock.readClock();
    const std::int64_t s = kReadingStepNanos;
    EXPECT_EQ(pacer.paced, (std::vector<std::int64_t>{s, 2 * s, 2 * s + kFrameNanos,
                                                       2 * s + kFrameNanos + kNanosPerSecond / 2 + s}));
    EXPECT_EQ(pacer.waits, (std::vector<std::optional<std::int64_t>>{2 * s + kFrameNanos + kNanosPerSecond / 2}));
}

}  // namespace
}  // namespace vt
