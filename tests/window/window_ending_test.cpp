// Every way the program can be ended from outside, in its waits and in the
// show's phases, with and without a window manager.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/window/window_fixture.h"

namespace vt {
namespace {

using namespace wtest;

enum class Ending { Close, Destroy, ServerGone, Term, Int, Hup };

// The fixture, able to end the program under test in each of those ways.
class EndingTest : public WindowTest {
protected:
    void end(Ending how) {
        switch (how) {
            case Ending::Close: server->closeButton(window); break;
            case Ending::Destroy: xdotool({"windowclose", std::to_string(window)}); break;
            case Ending::ServerGone: server->kill(); break;
            case Ending::Term: child->signal(SIGTERM); break;
            case Ending::Int: child->signal(SIGINT); break;
            case Ending::Hup: child->signal(SIGHUP); break;
        }
    }
    // Starts `argv` and waits for its window.
    void startWithWindow(const std::vector<std::string>& argv) {
        child = std::make_unique<Child>(argv, server->env());
        auto w = server->waitForWindow("Vantorelisas", kStart);
        ASSERT_TRUE(w.has_value()) << "no window, but\n" << windowTree() << "and the program said: " << errorsSoFar();
        window = *w;
    }
    // Waits for the program to end; its status and the seconds it took from now.
    std::pair<std::optional<int>, double> waitForEnd() {
        const auto t0 = std::chrono::steady_clock::now();
        const auto status = child->wait(kSoon);
        return {status, std::chrono::duration<double>(child->endedAt() - t0).count()};
    }
    // Ends the program and checks how it ended: status 0 within a second and
    // its window gone; status 1 and one line saying so when the display went.
    void endAndExpectItGone(Ending how) {
        end(how);
        const auto [status, seconds] = waitForEnd();
        ASSERT_TRUE(status.has_value()) << "the program did not end";
        RecordProperty("seconds_to_end", std::to_string(seconds));
        EXPECT_LT(seconds, 1.0) << child->errors();
        const std::string& err = child->errors();
        if (how == Ending::ServerGone) {
            EXPECT_EQ(*status, 1) << err;
            EXPECT_NE(err.find("the connection to the display was lost"), std::string::npos) << err;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        } else {
            EXPECT_EQ(*status, 0) << err;
            EXPECT_FALSE(server->exists(window));
        }
    }
};

struct EndCase {
    const char* name;
    std::vector<std::string> args;
    Ending how;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class WindowEnding : public EndingTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(WindowEnding, EndsWithStatusZeroAndTheWindowGone) {
    const EndCase c = GetParam();
    startServer(1024, 768);
    ASSERT_NO_FATAL_FAILURE(startProbe(c.args));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // well inside its wait
    endAndExpectItGone(c.how);
}

INSTANTIATE_TEST_SUITE_P(
    Waits, WindowEnding,
    ::testing::Values(EndCase{"PollingTheClockClosed", {"picture"}, Ending::Close},
                      EndCase{"PollingTheClockTerminated", {"picture"}, Ending::Term},
                      EndCase{"InWaitKeyClosed", {"waitkey"}, Ending::Close},
                      EndCase{"PollingTheClockWindowDestroyed", {"picture"}, Ending::Destroy},
                      EndCase{"InAnUnpacedLoopWindowDestroyed", {"frames", "100000"}, Ending::Destroy},
                      EndCase{"InWaitKeyInterrupted", {"waitkey"}, Ending::Int},
                      EndCase{"InSleepForAKeyTerminated", {"sleep", "0"}, Ending::Term},
                      EndCase{"InTimedSleepClosed", {"sleep", "30"}, Ending::Close},
                      EndCase{"InAnUnpacedLoopTerminated", {"frames", "100000"}, Ending::Term},
                      EndCase{"WaitingForATonesTurnTerminated", {"tone", "440", "100"}, Ending::Term},
                      EndCase{"InWaitKeyHungUp", {"waitkey"}, Ending::Hup},
                      EndCase{"InWaitKeyDisplayGone", {"waitkey"}, Ending::ServerGone},
                      EndCase{"InAnUnpacedLoopDisplayGone", {"frames", "100000"}, Ending::ServerGone}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(WindowTest, EndProgramEndsWithStatusZero) {
    startServer(1024, 768);
    child = std::make_unique<Child>(std::vector<std::string>{VT_WINDOW_PROBE, "end"}, server->env());
    expectEndsWith(0);
}

TEST_F(WindowTest, AFatalErrorClosesTheWindowAndPrintsItsMessage) {
    startServer(1024, 768);
    child = std::make_unique<Child>(std::vector<std::string>{VT_WINDOW_PROBE, "fatal"}, server->env());
    expectEndsWith(1);
    EXPECT_EQ(child->errors(), "Illegal function call\n");
    EXPECT_FALSE(server->waitForWindow("Vantorelisas", Seconds(0)).has_value());
}

// A show that never comes back to the platform cannot be ended the usual
// way: two seconds after the end was asked for, the program leaves anyway.
TEST_F(EndingTest, AShowThatDoesNotStopIsLeftAfterTwoSeconds) {
    startServer(1024, 768);
    ASSERT_NO_FATAL_FAILURE(startProbe({"spin"}));
    child->signal(SIGTERM);
    const auto [status, seconds] = waitForEnd();
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_EQ(*status, 1);
    EXPECT_GT(seconds, 1.9);
    EXPECT_LT(seconds, 3.0);
    const std::string& err = child->errors();
    EXPECT_NE(err.find("did not end within 2 s"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// The show, with a key every second to move it on, ended from outside at
// several points: preparation, the scenes, whatever is running then.
struct ShowEndCase {
    const char* name;
    double afterSeconds;
    Ending how;
};

void PrintTo(const ShowEndCase& c, std::ostream* os) { *os << c.name; }

class ShowEnding : public EndingTest, public ::testing::WithParamInterface<ShowEndCase> {};

TEST_P(ShowEnding, EndsWithStatusZeroWhereverItIs) {
    const ShowEndCase c = GetParam();
    startServer(1280, 1024);
    ASSERT_NO_FATAL_FAILURE(startWithWindow({VT_SHOW_PROGRAM}));
    focus();
    const auto t0 = std::chrono::steady_clock::now();
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() < c.afterSeconds) {
        xdotool({"key", "a"});
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    }
    ASSERT_FALSE(child->wait(Seconds(0)).has_value()) << "the show ended too soon: " << child->errors();
    endAndExpectItGone(c.how);
}

INSTANTIATE_TEST_SUITE_P(Points, ShowEnding,
                         ::testing::Values(ShowEndCase{"AtOnceTerminated", 0.0, Ending::Term},
                                           ShowEndCase{"AfterTwoSecondsClosed", 2.0, Ending::Close},
                                           ShowEndCase{"AfterSixSecondsInterrupted", 6.0, Ending::Int},
                                           ShowEndCase{"AfterTwelveSecondsTerminated", 12.0, Ending::Term}),
                         [](const auto& p) { return std::string(p.param.name); });

// The show's phases, each reached by the keys a viewer would press: the
// probe names each phase as it begins, and the next key goes only then.
struct PhaseCase {
    const char* name;
    const char* mode;  // the probe's
    // Each phase to wait for, and the key to send once it has begun; the
    // last one is where the ending comes.
    std::vector<std::pair<const char*, const char*>> steps;
};

const PhaseCase kPhases[] = {
    {"Preparation", "prepare", {{"preparation", nullptr}}},
    {"Title", "show", {{"title", nullptr}}},
    {"Tunnel", "show", {{"title", "a"}, {"star-tunnel", nullptr}}},
    // Escape ends each scene; the line is then held for three seconds.
    {"ClosingLine",
     "show",
     {{"title", "a"},
      {"star-tunnel", "Escape"},
      {"night-flight", "Escape"},
      {"final-scene", "Escape"},
      {"closing", nullptr}}},
};

const std::pair<const char*, Ending> kEndings[] = {
    {"Closed", Ending::Close},   {"WindowDestroyed", Ending::Destroy}, {"DisplayGone", Ending::ServerGone},
    {"Terminated", Ending::Term}, {"Interrupted", Ending::Int},         {"HungUp", Ending::Hup},
};

const std::pair<const char*, xtest::WindowManager> kDesktops[] = {
    {"NoWindowManager", xtest::WindowManager::Absent},
    {"Openbox", xtest::WindowManager::Openbox},
};

using PhaseEnding = std::tuple<std::size_t, std::size_t, std::size_t>;  // indices into the tables above

class ShowPhaseEnding : public EndingTest, public ::testing::WithParamInterface<PhaseEnding> {};

TEST_P(ShowPhaseEnding, EndsInTime) {
    const auto& phase = kPhases[std::get<0>(GetParam())];
    const Ending how = kEndings[std::get<1>(GetParam())].second;
    startServer(1024, 768, kDesktops[std::get<2>(GetParam())].second);
    ASSERT_NO_FATAL_FAILURE(startWithWindow({VT_WINDOW_PROBE, phase.mode}));
    focus();
    for (const auto& [name, key] : phase.steps) {
        ASSERT_TRUE(child->waitForLine(std::string("phase ") + name, kStart)) << "no " << name << ": " << errorsSoFar();
        if (key != nullptr) xdotool({"key", key});
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // well inside the phase
    ASSERT_FALSE(child->wait(Seconds(0)).has_value()) << "it ended by itself: " << child->errors();
    endAndExpectItGone(how);
    while (auto line = child->readLine(Seconds(0)))
        EXPECT_NE(line->rfind("phase", 0), 0u) << "it went on to the next phase: " << *line;
}

INSTANTIATE_TEST_SUITE_P(EveryWay, ShowPhaseEnding,
                         ::testing::Combine(::testing::Range<std::size_t>(0, std::size(kPhases)),
                                            ::testing::Range<std::size_t>(0, std::size(kEndings)),
                                            ::testing::Range<std::size_t>(0, std::size(kDesktops))),
                         [](const auto& p) {
                             return std::string(kPhases[std::get<0>(p.param)].name) + "_" +
                                    kEndings[std::get<1>(p.param)].first + "_" + kDesktops[std::get<2>(p.param)].first;
                         });

// A window destroyed by another client under a window manager, the ending
// that once left the program waiting inside SDL for good: many times over,
// each run on a server of its own, so that they run side by side.
class DestroyedUnderAWindowManager : public EndingTest, public ::testing::WithParamInterface<int> {};

TEST_P(DestroyedUnderAWindowManager, EndsEveryTime) {
    startServer(1024, 768, xtest::WindowManager::Openbox);
    ASSERT_NO_FATAL_FAILURE(startWithWindow({VT_SHOW_PROGRAM}));
    // From at once to well inside the title scene.
    std::this_thread::sleep_for(std::chrono::milliseconds(25 * GetParam()));
    endAndExpectItGone(Ending::Destroy);
}

INSTANTIATE_TEST_SUITE_P(Runs, DestroyedUnderAWindowManager, ::testing::Range(0, 20));

}  // namespace
}  // namespace vt
