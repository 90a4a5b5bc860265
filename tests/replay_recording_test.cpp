// The window's recording, a replay of the show it follows: the same pictures
// at the same show times whichever of the two runs ahead, the file finished
// at the show's end (or where it was cut), errors carried to the end, and a
// lower priority for the replay and its encoder.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "device/device.h"
#include "output/file.h"
#include "output/replay_recording.h"
#include "platform/headless.h"
#include "platform/key_script.h"
#include "platform/live_show.h"
#include "show/show.h"
#include "tests/disk_listing.h"
#include "tests/run_program.h"
#include "tests/temp_folder.h"

namespace vt {
namespace {

constexpr double kSeed = 7;
constexpr double kStart = 40000.25;

struct Shown {
    std::int64_t at;
    std::size_t hash;
    friend bool operator==(const Shown&, const Shown&) = default;
};
void PrintTo(const Shown& s, std::ostream* os) { *os << s.at << ":" << s.hash; }

std::size_t hashOf(const Screen& s) {
    return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(s.pixels.data()), s.pixels.size())) ^
           std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(s.palette.data()),
                                                          sizeof(s.palette)));
}

// Through every scene: the credits page waits for a key with no end to its wait.
std::vector<ScriptedKey> throughTheShow() { return parseKeyEntries("2:a 3:? 4.5:b 6:a 9:a 14:a 18:Escape"); }

// The show in the window, played here headless on a thread of its own, which
// tells `live` what the window's show tells it: its time at every key poll
// and picture, and the keys pressed up to then.
class PlayedShow {
public:
    struct Options {
        std::vector<ScriptedKey> keys = throughTheShow();  // pressed, and told
        std::vector<ScriptedKey> scripted;                // the show's own script, not told
        std::optional<std::int64_t> untilNanos;  // the window closed then
        int sleepEveryPolls = 0;                 // a show that takes its time
    };
    PlayedShow(LiveShow& live, Options options) : live_(live), options_(std::move(options)) {}
    ~PlayedShow() { join(); }
    void start() {
        thread_ = std::thread([this] { play(); });
    }
    void join() {
        if (thread_.joinable()) thread_.join();
    }
    std::vector<Shown> shown;
    std::int64_t endNanos = 0;

private:
    void play() {
        HeadlessPlatform::Options o;
        o.startSecondsSinceMidnight = kStart;
        o.untilNanos = options_.untilNanos;
        HeadlessPlatform p(o);
        p.addKeys(options_.scripted);
        p.addKeys(options_.keys);
        std::vector<ScriptedKey> pressed;
        std::size_t next = 0;
        int polls = 0;
        const auto tell = [&] {
            while (next < options_.keys.size() && options_.keys[next].atNanos <= p.nowNanos())
                pressed.push_back(options_.keys[next++]);
            live_.reached(p.nowNanos(), pressed);
        };
        p.pollObserver = [&](std::int64_t) {
            tell();
            if (options_.sleepEveryPolls > 0 && ++polls % options_.sleepEveryPolls == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        };
        p.frameObserver = [&](const Screen& s, std::int64_t at) {
            shown.push_back({at, hashOf(s)});
            tell();
        };
        live_.begin(kStart);
        Device d(p);
        ShowState state;
        ShowHooks hooks;
        hooks.seed = kSeed;
        hooks.onSeed = [&](double seed) { live_.seeded(seed); };
        try {
            runShow(d, state, hooks);
        } catch (const ProgramEnd&) {
        }
        endNanos = p.nowNanos();
        live_.end(endNanos, options_.keys);
    }
    LiveShow& live_;
    Options options_;
    std::thread thread_;
};

// What a stand-in recorder was given.
struct Log {
    std::mutex mutex;
    std::vector<Shown> seen;
    std::optional<std::int64_t> finishedAt;
    int niceness = 0;  // of the thread that opened it
    int microsPerPicture = 0;
    bool fail = false;
};

class StandIn : public Recorder {
public:
    explicit StandIn(Log& log) : log_(log) {}
    void observe(const Screen& screen, std::int64_t nanos) override {
        if (log_.microsPerPicture > 0) std::this_thread::sleep_for(std::chrono::microseconds(log_.microsPerPicture));
        std::lock_guard lock(log_.mutex);
        if (log_.fail) throw OutputError("cannot write 'x.mp4': No space left on device");
        log_.seen.push_back({nanos, hashOf(screen)});
    }
    void finish(std::int64_t endNanos) override {
        std::lock_guard lock(log_.mutex);
        log_.finishedAt = endNanos;
    }
    int framesWritten() const override { return static_cast<int>(log_.seen.size()); }

private:
    Log& log_;
};

ReplayRecording::Open standIn(Log& log) {
    return [&log] {
        log.niceness = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        return std::make_unique<StandIn>(log);
    };
}

void playTheShow(Device& d, double seed) {
    ShowState state;
    ShowHooks hooks;
    hooks.seed = seed;
    runShow(d, state, hooks);
}

struct FollowCase {
    const char* name;
    int showSleepsEveryPolls;     // the show slow: the replay waits for it
    int recorderMicrosPerPicture;  // the recording slow: it falls behind
};
void PrintTo(const FollowCase& c, std::ostream* os) { *os << c.name; }

class ReplayFollows : public ::testing::TestWithParam<FollowCase> {};

TEST_P(ReplayFollows, EveryPictureOfTheShowAtItsOwnTime) {
    LiveShow live;
    Log log;
    log.microsPerPicture = GetParam().recorderMicrosPerPicture;
    PlayedShow::Options o;
    o.sleepEveryPolls = GetParam().showSleepsEveryPolls;
    PlayedShow show(live, o);
    ReplayRecording recording(standIn(log), live, {}, playTheShow);
    show.start();
    recording.finish();
    show.join();
    ASSERT_GT(show.shown.size(), 300u) << "the show went through its scenes";
    EXPECT_EQ(log.seen, show.shown);
    EXPECT_EQ(log.finishedAt, show.endNanos);
    EXPECT_FALSE(recording.wasCut());
    EXPECT_EQ(recording.framesWritten(), static_cast<int>(show.shown.size()));
}

INSTANTIATE_TEST_SUITE_P(, ReplayFollows,
                         ::testing::Values(FollowCase{"AsFastAsTheyGo", 0, 0},
                                           FollowCase{"TheShowSlow", 50, 0},
                                           FollowCase{"TheRecordingSlow", 0, 300}),
                         [](const auto& p) { return std::string(p.param.name); });

// The window closed at 7 s: the recording ends there, with what was shown.
TEST(ReplayRecording, AnInterruptedShowIsRecordedToItsEnd) {
    LiveShow live;
    Log log;
    PlayedShow::Options o;
    o.untilNanos = nanosOf(7);
    PlayedShow show(live, o);
    ReplayRecording recording(standIn(log), live, {}, playTheShow);
    show.start();
    recording.finish();
    show.join();
    EXPECT_EQ(show.endNanos, nanosOf(7));
    EXPECT_EQ(log.finishedAt, nanosOf(7));
    EXPECT_EQ(log.seen, show.shown);
}

// Keys scripted before the show (the automatic show's) are the replay's own
// script; the show tells only the keys pressed live.
TEST(ReplayRecording, ScriptedKeysAreTheReplaysOwn) {
    const auto all = throughTheShow();
    const std::vector<ScriptedKey> scripted(all.begin(), all.begin() + 3), pressed(all.begin() + 3, all.end());
    LiveShow live;
    Log log;
    PlayedShow::Options o;
    o.keys = pressed;
    o.scripted = scripted;
    PlayedShow show(live, o);
    ReplayRecording recording(standIn(log), live, scripted, playTheShow);
    show.start();
    recording.finish();
    show.join();
    EXPECT_EQ(log.seen, show.shown);
}

// Cut while it is behind: the replay stops where it has got to and the file
// ends there, all it holds as the show showed it.
TEST(ReplayRecording, ACutRecordingEndsWhereItGot) {
    LiveShow live;
    Log log;
    log.microsPerPicture = 2000;
    PlayedShow show(live, {});
    ReplayRecording recording(standIn(log), live, {}, playTheShow);
    show.start();
    show.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    recording.cut();
    recording.finish();
    EXPECT_TRUE(recording.wasCut());
    ASSERT_FALSE(log.seen.empty());
    ASSERT_LT(log.seen.size(), show.shown.size()) << "cut before the end";
    EXPECT_TRUE(std::equal(log.seen.begin(), log.seen.end(), show.shown.begin()));
    ASSERT_TRUE(log.finishedAt.has_value());
    EXPECT_GE(*log.finishedAt, log.seen.back().at);
    EXPECT_LT(*log.finishedAt, show.endNanos);
    EXPECT_EQ(recording.endNanos(), *log.finishedAt);
    EXPECT_EQ(recording.progress().endNanos, show.endNanos);
    EXPECT_TRUE(recording.progress().done);
}

TEST(ReplayRecording, ReplaysAtALowerPriority) {
    LiveShow live;
    Log log;
    const int niceness = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    ReplayRecording recording(standIn(log), live, {}, playTheShow);
    live.close();  // a show that never began
    recording.finish();
    EXPECT_EQ(log.niceness, std::min(niceness + 10, 19));
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), niceness) << "the show's thread keeps its own";
    EXPECT_TRUE(log.seen.empty());
    EXPECT_EQ(log.finishedAt, 0) << "a show that never began is a recording of nothing";
}

TEST(ReplayRecording, AFileThatCannotBeStartedFailsAtOnce) {
    LiveShow live;
    const ReplayRecording::Open failing = []() -> std::unique_ptr<Recorder> {
        throw OutputError("cannot write 'x.mp4': Permission denied");
    };
    try {
        ReplayRecording recording(failing, live, {}, playTheShow);
        ADD_FAILURE() << "started";
    } catch (const OutputError& e) {
        EXPECT_STREQ(e.what(), "cannot write 'x.mp4': Permission denied");
    }
}

TEST(ReplayRecording, AnErrorInEncodingIsThrownByFinish) {
    LiveShow live;
    Log log;
    log.fail = true;
    PlayedShow show(live, {});
    ReplayRecording recording(standIn(log), live, {}, playTheShow);
    show.start();
    try {
        recording.finish();
        ADD_FAILURE() << "finished after an error";
    } catch (const OutputError& e) {
        EXPECT_STREQ(e.what(), "cannot write 'x.mp4': No space left on device");
    }
    show.join();
    EXPECT_FALSE(log.finishedAt) << "a file that could not be written is not finished";
}

// The real encoder behind the replay: the same file as the headless runner
// makes of the same show; abandoned, it leaves nothing.
TEST(ReplayRecording, MakesTheVideoOfTheShowAndLeavesNothingWhenAbandoned) {
    const testing::TempFolder folder("vt-replay-test");
    {
        LiveShow live;
        PlayedShow show(live, {});
        ReplayRecording recording(
            [&] { return openRecorder(checkOutputPath(folder.path / "replayed.mp4"), {30, 1}); }, live, {},
            playTheShow);
        show.start();
        recording.finish();
    }
    {
        HeadlessPlatform::Options o;
        o.startSecondsSinceMidnight = kStart;
        HeadlessPlatform p(o);
        p.addKeys(throughTheShow());
        auto direct = openRecorder(checkOutputPath(folder.path / "direct.mp4"), {30, 1});
        p.frameObserver = [&](const Screen& s, std::int64_t at) { direct->observe(s, at); };
        Device d(p);
        playTheShow(d, kSeed);
        direct->finish(p.nowNanos());
    }
    {
        LiveShow live;
        PlayedShow show(live, {});
        ReplayRecording abandoned(
            [&] { return openRecorder(checkOutputPath(folder.path / "gone.webm"), {}); }, live, {}, playTheShow);
        show.start();
        show.join();
    }
    EXPECT_EQ(testing::listing(folder.path), (std::vector<std::string>{"direct.mp4: MP4", "replayed.mp4: MP4"}));
    EXPECT_TRUE(testing::readWholeFile(folder.path / "direct.mp4") == testing::readWholeFile(folder.path / "replayed.mp4"));
}

}  // namespace
}  // namespace vt
