// The vantorelisas-headless program, run as a child process from the build tree.
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "device/font.h"
#include "device/screen.h"
#include "show/credits.h"
#include "tests/run_program.h"
#include "tests/temp_folder.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

using Result = testing::ProgramResult;
constexpr auto readFile = testing::readWholeFile;

fs::path toolPath() {
    // The test binary is in build/<dir>/tests, the program in build/<dir>.
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "vantorelisas-headless";
}

class RunnerTest : public ::testing::Test {
protected:

    Result run(const std::vector<std::string>& args) const { return testing::runProgram(toolPath(), args, dir); }

    std::vector<std::string> filesIn(const fs::path& d) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(d)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    testing::TempFolder folder{"vt-runner-test"};
    const fs::path& dir = folder.path;
};

int countLines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

TEST_F(RunnerTest, HelpAndVersion) {
    const Result help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--seed", "--start-time", "--keys", "--shot", "--until", "--dump-pictures", "--record"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    const Result version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("vantorelisas-headless ", 0), 0u);
}

// Each bad argument: status 2 and one line that names it.
TEST_F(RunnerTest, BadArgumentGivesStatusTwoAndOneLine) {
    struct Case {
        std::vector<std::string> args;
        std::string named;
    };
    const std::vector<Case> cases = {
        {{"--seed", "abc"}, "abc"},
        {{"--seed"}, "--seed"},
        {{"--start-time", "25:00:00"}, "25:00:00"},
        {{"--start-time", "12:00"}, "12:00"},
        {{"--keys", "3:a 4:Escpe"}, "4:Escpe"},
        {{"--keys", "x:a"}, "x:a"},
        {{"--keys", "-1:a"}, "-1:a"},
        {{"--shot", "title.png"}, "title.png"},
        {{"--shot", "2:"}, "2:"},
        {{"--until", "-3"}, "-3"},
        {{"--until", "soon"}, "soon"},
        {{"--fps", "0"}, "0"},
        {{"--frobnicate"}, "--frobnicate"},
        {{"extra"}, "extra"},
        {{"--", "--seed", "1"}, "--seed"},
        {{"--s", "1"}, "--start-time"},
        {{"--record=show.gif", "--help=now"}, "--help=now"},
        {{"-x"}, "-x"},
    };
    for (const Case& c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.named;
        EXPECT_EQ(countLines(r.err), 1) << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
    EXPECT_TRUE(filesIn(dir).empty());
}

TEST_F(RunnerTest, TracesPhasesWithVirtualTimes) {
    const Result r = run({"--seed", "3", "--keys", "1:a 2.5:?"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("[0.000000 s] phase startup\n"), std::string::npos) << r.err;
    for (const char* phase : {"preparation", "figure-frames", "title", "star-tunnel", "credits"})
        EXPECT_NE(r.err.find(std::string(" phase ") + phase + "\n"), std::string::npos) << phase << "\n" << r.err;
    EXPECT_NE(r.err.find("] phase star-tunnel"), std::string::npos);
    // "?" ended the tunnel; the credits page waits for a key that never comes.
    EXPECT_NE(r.err.find("waits for a key that the script never sends"), std::string::npos) << r.err;
}

TEST_F(RunnerTest, UntilStopsTheRunWithStatusZero) {
    const Result r = run({"--until", "2.5"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("[2.500000 s] stopped at --until, during title"), std::string::npos) << r.err;
}

TEST_F(RunnerTest, EscapeWhilePreparingEndsTheProgram) {
    const Result r = run({"--keys", "0:Escape"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("the program ended during preparation"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("phase title"), std::string::npos);
}

// Without --until a show that polls on for keys that never come is stopped.
TEST_F(RunnerTest, IdleShowIsStoppedWithoutUntil) {
    const Result r = run({});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("no scripted key is left and title goes on polling"), std::string::npos) << r.err;
}

TEST_F(RunnerTest, TheSameArgumentsGiveTheSameFiles) {
    const std::vector<std::string> args = {"--seed", "42", "--keys", "3:a 8:Space 12:a 20:a 26:Escape",
                                           "--shot", "2:title.png", "--shot", "5:tunnel.png",
                                           "--shot", "28:closing.png", "--dump-pictures", "pics",
                                           "--record", "show.gif", "--fps", "5"};
    ASSERT_EQ(run(args).status, 0);
    fs::rename(dir / "pics", dir / "pics1");
    for (const char* f : {"title.png", "tunnel.png", "closing.png", "show.gif"})
        fs::rename(dir / f, dir / (std::string("1-") + f));
    const Result second = run(args);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.err.find("the show ended"), std::string::npos) << second.err;
    for (const char* f : {"title.png", "tunnel.png", "closing.png", "show.gif"}) {
        const std::string a = readFile(dir / (std::string("1-") + f)), b = readFile(dir / f);
        EXPECT_FALSE(a.empty()) << f;
        EXPECT_TRUE(a == b) << f << " differs between two runs";
    }
    EXPECT_EQ(filesIn(dir / "pics1"), filesIn(dir / "pics"));
    for (const auto& name : filesIn(dir / "pics")) {
        EXPECT_TRUE(readFile(dir / "pics1" / name) == readFile(dir / "pics" / name)) << name;
    }
    // Another seed, other pictures.
    std::vector<std::string> other = args;
    other[1] = "43";
    ASSERT_EQ(run(other).status, 0);
    EXPECT_FALSE(readFile(dir / "pics1" / "zoomImage1.bin") == readFile(dir / "pics" / "zoomImage1.bin"));
}

// Reads a PNG as 8-bit RGB through libpng.
std::vector<unsigned char> decodeRgb(const std::string& bytes, int& w, int& h) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    w = static_cast<int>(image.width);
    h = static_cast<int>(image.height);
    return rgb;
}

TEST_F(RunnerTest, DumpsEveryPreparedBlockAsStoredWithItsPicture) {
    ASSERT_EQ(run({"--seed", "9", "--dump-pictures", "pics", "--until", "1"}).status, 0);
    struct Block {
        std::string name;
        int w, h;
    };
    std::vector<Block> blocks = {{"zoomImage1", 201, 201}, {"zoomImage2", 135, 135}, {"zoomImage3", 91, 91},
                                 {"zoomImage4", 61, 61},   {"zoomImage5", 41, 41},   {"zoomImage6", 29, 29},
                                 {"zoomImage7", 21, 21},   {"zoomImage8", 15, 15},   {"saucerImage", 25, 20}};
    for (int k = 1; k <= 5; ++k) blocks.push_back({"spriteFrame" + std::to_string(k), 22, 26});
    const Palette pal = defaultPalette();
    for (const Block& b : blocks) {
        const std::string bin = readFile(dir / "pics" / (b.name + ".bin"));
        ASSERT_EQ(bin.size(), 4u + 4u * static_cast<std::size_t>((b.w + 7) / 8) * static_cast<std::size_t>(b.h))
            << b.name;
        EXPECT_EQ(static_cast<unsigned char>(bin[0]) | static_cast<unsigned char>(bin[1]) << 8, b.w);
        EXPECT_EQ(static_cast<unsigned char>(bin[2]) | static_cast<unsigned char>(bin[3]) << 8, b.h);
        // The picture: every pixel in the default palette's colour of its planes' attribute.
        int w = 0, h = 0;
        const auto rgb = decodeRgb(readFile(dir / "pics" / (b.name + ".png")), w, h);
        ASSERT_EQ(w, b.w) << b.name;
        ASSERT_EQ(h, b.h) << b.name;
        const std::size_t rowBytes = static_cast<std::size_t>((b.w + 7) / 8);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                int attr = 0;
                for (std::size_t plane = 0; plane < 4; ++plane) {
                    const auto byte = static_cast<unsigned char>(
                        bin[4 + (static_cast<std::size_t>(y) * 4 + plane) * rowBytes + static_cast<std::size_t>(x / 8)]);
                    if (byte & (0x80 >> (x % 8))) attr |= 1 << plane;
                }
                const auto* px = &rgb[static_cast<std::size_t>((y * w + x) * 3)];
                const Rgb6 c = pal[static_cast<std::size_t>(attr)];
                ASSERT_EQ(px[0], to8Bit(c.r)) << b.name << " at " << x << ", " << y;
                ASSERT_EQ(px[1], to8Bit(c.g));
                ASSERT_EQ(px[2], to8Bit(c.b));
            }
        }
    }
    int w = 0, h = 0;
    EXPECT_FALSE(decodeRgb(readFile(dir / "pics" / "screen.png"), w, h).empty());
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
}

TEST_F(RunnerTest, ShotShowsTheScreenInItsPalette) {
    ASSERT_EQ(run({"--seed", "1", "--shot", "0:start.png", "--shot", "2:title.png", "--until", "3"}).status, 0);
    int w = 0, h = 0;
    const auto start = decodeRgb(readFile(dir / "start.png"), w, h);
    ASSERT_EQ(start.size(), 640u * 480u * 3u);
    for (auto v : start) ASSERT_EQ(v, 0) << "the first service point: a black screen";
    // The title's banner is in attribute 15, which the scene made (40, 50, 63).
    const auto title = decodeRgb(readFile(dir / "title.png"), w, h);
    ASSERT_EQ(title.size(), 640u * 480u * 3u);
    int banner = 0;
    for (int y = 27 * 16; y < 28 * 16; ++y)
        for (int x = 0; x < 640; ++x) {
            const auto* px = &title[static_cast<std::size_t>((y * 640 + x) * 3)];
            banner += px[0] == to8Bit(40) && px[1] == to8Bit(50) && px[2] == to8Bit(63);
        }
    EXPECT_GT(banner, 300);
}

TEST_F(RunnerTest, UnwritableOutputGivesStatusOneAndLeavesNothing) {
    fs::create_directory(dir / "taken.png");  // a directory where the picture should go
    std::ofstream(dir / "plain") << "x";
    struct Case {
        std::vector<std::string> args;
        std::string named;
    };
    const std::vector<Case> cases = {
        {{"--shot", "1:no/such/dir/a.png", "--until", "2"}, "no/such/dir/a.png"},
        {{"--shot", "0:taken.png", "--until", "2"}, "taken.png"},
        {{"--dump-pictures", "plain/pics", "--until", "2"}, "plain/pics"},
        {{"--record", "no/such/dir/a.gif", "--until", "2"}, "a.gif"},
        {{"--shot", "5:late.png", "--until", "2"}, "late.png"},  // the run ends first
    };
    for (const Case& c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(r.status, 1) << c.named << "\n" << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"plain", "taken.png"})) << c.named;
        EXPECT_TRUE(filesIn(dir / "taken.png").empty());
    }
}

// Whether `text` stands in the picture at (row, column) in the colour `rgb`.
bool textAt(const std::vector<unsigned char>& rgb, int row, int column, const std::string& text,
            std::array<unsigned char, 3> ink) {
    for (std::size_t k = 0; k < text.size(); ++k) {
        const auto& glyph = kGlyphs[static_cast<unsigned char>(text[k]) - kFirstGlyph];
        for (int j = 0; j < 16; ++j)
            for (int i = 0; i < 8; ++i) {
                const int x = (column - 1 + static_cast<int>(k)) * 8 + i, y = (row - 1) * 16 + j;
                const auto* px = &rgb[static_cast<std::size_t>((y * 640 + x) * 3)];
                const bool set = glyph[static_cast<std::size_t>(j)] & (0x80 >> i);
                const std::array<unsigned char, 3> want = set ? ink : std::array<unsigned char, 3>{0, 0, 0};
                if (px[0] != want[0] || px[1] != want[1] || px[2] != want[2]) return false;
            }
    }
    return true;
}

// Whole shows through the runner, with scripts that take every way through.
TEST_F(RunnerTest, EndToEndScriptsReachTheClosingLine) {
    struct Case {
        const char* name;
        std::string keys;
        std::vector<std::string> phases;  // after the preparation
        double closingShot;               // a moment inside the closing pause
        double creditsShot;               // a moment the credits page is up (0: none)
        std::array<unsigned char, 3> creditsInk = {170, 0, 0};  // attribute 4 in the palette of the moment
    };
    const std::vector<std::string> plain = {"title", "star-tunnel", "pause", "night-flight", "final-scene", "closing"};
    const std::vector<Case> cases = {
        {"every scene by ordinary keys", "2:a 4:a 6:a 9:a 16:Escape", plain, 17, 0},
        {"? after the title", "2:? 3:x 5:a 7:a 10:a 17:Escape",
         {"title", "credits", "star-tunnel", "pause", "night-flight", "final-scene", "closing"}, 18, 2.5,
         {57, 57, 73}},  // still the title's ramp: (14, 14, 18)
        {"? in the tunnel", "2:a 4:? 5:x 7:a 10:a 17:Escape",
         {"title", "star-tunnel", "credits", "pause", "night-flight", "final-scene", "closing"}, 18, 4.5},
        {"? in the night flight", "2:a 4:a 6:? 7:x 10:a 17:Escape", plain, 18, 6.5},
        {"? in the final scene", "2:a 4:a 6:a 9:a 16:? 17:x", plain, 18, 16.5},
        {"Escape in each scene", "2:a 4:Escape 6:Escape 8:Escape", plain, 9, 0},
        {"extended keys", "2:Up 4:F1 6:PageDown 9:Left 16:Escape", plain, 17, 0},
    };
    const std::array<unsigned char, 3> lightGrey = {170, 170, 170};
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--seed", "1", "--keys", c.keys, "--shot",
                                         std::to_string(c.closingShot) + ":closing.png"};
        if (c.creditsShot > 0) {
            args.push_back("--shot");
            args.push_back(std::to_string(c.creditsShot) + ":credits.png");
        }
        const Result r = run(args);
        EXPECT_EQ(r.status, 0) << c.name << "\n" << r.err;
        std::vector<std::string> phases;
        std::istringstream trace(r.err);
        for (std::string line; std::getline(trace, line);) {
            const auto at = line.find("] phase ");
            if (at == std::string::npos) continue;
            const std::string phase = line.substr(at + 8);
            if (phase != "startup" && phase != "preparation" && phase != "figure-frames") phases.push_back(phase);
        }
        EXPECT_EQ(phases, c.phases) << c.name << "\n" << r.err;
        EXPECT_NE(r.err.find("the show ended"), std::string::npos) << c.name << "\n" << r.err;
        int w = 0, h = 0;
        const auto closing = decodeRgb(readFile(dir / "closing.png"), w, h);
        ASSERT_EQ(closing.size(), 640u * 480u * 3u) << c.name;
        EXPECT_TRUE(textAt(closing, 28, 22, "Ketvirta dalis is ciklo \"Vantorelisas\"", lightGrey)) << c.name;
        if (c.creditsShot > 0) {
            const auto credits = decodeRgb(readFile(dir / "credits.png"), w, h);
            ASSERT_EQ(credits.size(), 640u * 480u * 3u) << c.name;
            EXPECT_TRUE(textAt(credits, 1, 1, kCreditLine, c.creditsInk)) << c.name << ": the credits page in attribute 4";
        }
    }
}

}  // namespace
}  // namespace vt
