// The automatic show: its script lets every scene run its course, whatever
// the seed and the time of day, and the headless program plays it.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "platform/automatic_show.h"
#include "platform/key_script.h"
#include "tests/gif_file.h"
#include "tests/run_program.h"
#include "tests/temp_folder.h"
#include "tools/sweep/sweep.h"

namespace vt {
namespace {

std::string describe(const sweep::Outcome& o, const std::vector<std::string>& faults) {
    std::string text = o.describe();
    for (const auto& f : faults) text += "\n  " + f;
    return text;
}

// Starts spread over the day, in blocks that run side by side. Margins: how
// long each scene had run when its key came, and how long the finale stood.
class AutomaticShowSeeds : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(AutomaticShowSeeds, EveryScenePlaysToItsEndBeforeTheNextKey) {
    constexpr std::uint32_t kBlock = 10;  // vantorelisas-sweep --auto plays tens of thousands
    for (std::uint32_t seed = GetParam() * kBlock + 1; seed <= (GetParam() + 1) * kBlock; ++seed) {
        const auto o = sweep::run(sweep::automaticPlanForSeed(seed));
        const auto faults = sweep::automaticShowFaults(o);
        EXPECT_TRUE(faults.empty()) << "seed " << seed << ": " << describe(o, faults);
        const auto m = sweep::automaticMargins(o);
        for (std::size_t k = 0; k < m.sceneRunBeforeKey.size(); ++k) {
            // Each scene has run for seconds when its key comes, not a moment.
            EXPECT_GE(m.sceneRunBeforeKey[k].value_or(0), 2.0) << "seed " << seed << ", key " << k + 1;
        }
        EXPECT_GE(m.hornsBeforeEnd.value_or(0), 3.0) << "seed " << seed << ": the finale is seen for a while";
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, AutomaticShowSeeds, ::testing::Range<std::uint32_t>(0, 4));

// With flashing reduced the explosion lasts 1.65 s longer: the final scene
// starts later, and still runs for a second before the script's key sends
// the sparks.
TEST(AutomaticShow, EverySceneStillPlaysToItsEndWithFlashingReduced) {
    for (std::uint32_t seed = 1; seed <= 10; ++seed) {
        sweep::Plan plan = sweep::automaticPlanForSeed(seed);
        plan.reduceFlashing = true;
        const auto o = sweep::run(plan);
        const auto faults = sweep::automaticShowFaults(o);
        EXPECT_TRUE(faults.empty()) << "seed " << seed << ": " << describe(o, faults);
        const auto m = sweep::automaticMargins(o);
        ASSERT_EQ(m.sceneRunBeforeKey.size(), automaticShowScript().size());
        for (std::size_t k = 0; k < m.sceneRunBeforeKey.size(); ++k)
            EXPECT_GE(m.sceneRunBeforeKey[k].value_or(0), k == 3 ? 1.0 : 2.0) << "seed " << seed << ", key " << k + 1;
        EXPECT_GE(m.hornsBeforeEnd.value_or(0), 3.0) << "seed " << seed;
    }
}

// Midnight falls in a scene: the tick clock starts again from 0 there.
TEST(AutomaticShow, PlaysThroughMidnight) {
    for (const double before : {8.0, 14.0, 24.0, 31.5}) {  // tunnel, flight, toadstools, closing line
        sweep::Plan plan = sweep::automaticPlanForSeed(1);
        plan.startSecondsSinceMidnight = 86400.0 - before;
        const auto o = sweep::run(plan);
        const auto faults = sweep::automaticShowFaults(o);
        EXPECT_TRUE(faults.empty()) << "midnight " << before << " s into the show: " << describe(o, faults);
    }
}

// The script is written down for viewers in the manual pages and the README:
// each of its keys there, with its time.
TEST(AutomaticShow, TheManualPagesAndTheReadmeGiveTheScript) {
    const std::string pages[] = {"data/vantorelisas.6", "data/vantorelisas-headless.6", "README.md"};
    for (const auto& page : pages) {
        const std::string text = testing::readWholeFile(std::string(VT_SOURCE_DIR) + "/" + page);
        ASSERT_FALSE(text.empty()) << page;
        for (const auto& k : automaticShowScript()) {
            char at[32];
            std::snprintf(at, sizeof at, "%g s", static_cast<double>(k.key.atNanos) / kNanosPerSecond);
            const std::string name = keyName(k.key.text);
            const std::string entry =
                page == "README.md" ? "| " + std::string(at) + " | " + name + " |" : ".B \"" + std::string(at) + ": " + name + "\"";
            EXPECT_NE(text.find(entry), std::string::npos) << page << " lacks " << entry;
        }
    }
}

// The phases a headless run went through, with their show times.
std::vector<std::pair<std::string, double>> phasesTraced(const std::string& trace) {
    std::vector<std::pair<std::string, double>> phases;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) {
        double at = 0;
        char name[64];
        if (std::sscanf(line.c_str(), "[%lf s] phase %63s", &at, name) == 2) phases.emplace_back(name, at);
    }
    return phases;
}

double enteredAt(const std::vector<std::pair<std::string, double>>& phases, const std::string& name) {
    for (const auto& [phase, at] : phases)
        if (phase == name) return at;
    ADD_FAILURE() << "never entered " << name;
    return -1;
}

TEST(AutomaticShowProgram, PlaysTheWholeShowAndRecordsItInOneCommand) {
    testing::TempFolder dir("vt-auto-test");
    const auto r = testing::runProgram(VT_HEADLESS_PROGRAM, {"--auto", "--record", "show.gif"}, dir.path);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto phases = phasesTraced(r.err);
    std::vector<std::string> names;
    for (const auto& p : phases) names.push_back(p.first);
    EXPECT_EQ(names, (std::vector<std::string>{"startup", "preparation", "figure-frames", "title", "star-tunnel", "pause",
                                               "night-flight", "final-scene", "closing"}))
        << r.err;
    const double escape = static_cast<double>(automaticShowScript().back().key.atNanos) / kNanosPerSecond;
    EXPECT_NEAR(enteredAt(phases, "closing"), escape, 0.05) << "the final scene ran until the script's Escape";
    EXPECT_NE(r.err.find("the show ended"), std::string::npos) << r.err;
    const testing::GifFile gif((dir.path / "show.gif").string());
    ASSERT_NE(gif.gif, nullptr);
    int hundredths = 0;
    for (int k = 0; k < gif.gif->ImageCount; ++k) hundredths += gif.delayOf(k);
    // The whole show: it ends 55 clock ticks after the Escape.
    EXPECT_NEAR(hundredths / 100.0, escape + 3.02, 0.1);
    EXPECT_GT(testing::readWholeFile(dir.path / "show.gif").size(), 10000u);
}

// A key of --keys is pressed besides the script's, as a viewer's key is in
// the window: it ends the title early, and the script's keys then come a
// scene early (the title's starts the zoom, the tunnel's the chase, the
// flight's the sparks); the Escape still comes at its time.
TEST(AutomaticShowProgram, KeysGivenBesidesTheScriptAreAdded) {
    testing::TempFolder dir("vt-auto-test");
    const auto r = testing::runProgram(VT_HEADLESS_PROGRAM, {"--auto", "--keys", "1:a"}, dir.path);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto phases = phasesTraced(r.err);
    const auto script = automaticShowScript();
    const auto at = [&](std::size_t k) { return static_cast<double>(script[k].key.atNanos) / kNanosPerSecond; };
    EXPECT_NEAR(enteredAt(phases, "star-tunnel"), 1.0, 0.05) << r.err;
    EXPECT_NEAR(enteredAt(phases, "pause"), at(0) + 0.45, 0.1) << "the zoom at the title's key\n" << r.err;
    EXPECT_NEAR(enteredAt(phases, "final-scene"), at(1) + 1.3, 0.2) << "the chase at the tunnel's key\n" << r.err;
    EXPECT_NEAR(enteredAt(phases, "closing"), at(4), 0.05) << r.err;
    EXPECT_NE(r.err.find("the show ended"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace vt
