// The watchdog ends a shutdown that makes no progress, saying what it waited
// for, and lets one that keeps making progress finish however long it takes.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "window/watchdog.h"

namespace vt {
namespace {

using namespace std::chrono_literals;

TEST(ShutdownWatchdogDeathTest, AShutdownWithoutProgressIsEndedSayingWhatItWaitedFor) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ShutdownWatchdog watchdog(1s);
            watchdog.arm();
            watchdog.waitingFor("the pictures of Print Screen to be saved");
            std::this_thread::sleep_for(5s);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1),
        "did not end within 1 s of being asked \\(still waiting for the pictures of Print Screen to be saved, with "
        "no progress\\); leaving at once");
}

TEST(ShutdownWatchdogDeathTest, AShutdownThatMakesProgressMayTakeLonger) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ShutdownWatchdog watchdog(1s);
            watchdog.arm();
            // Three seconds in all, a step every 300 ms.
            for (int step = 0; step < 10; ++step) {
                std::this_thread::sleep_for(300ms);
                watchdog.progress();
            }
            watchdog.stop();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vt
