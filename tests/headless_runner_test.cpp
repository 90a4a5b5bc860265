// The vantorelisas-headless program, run as a child process from the build tree.
#include <gtest/gtest.h>
#include <png.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "device/font.h"
#include "device/screen.h"
#include "output/png_writer.h"
#include "platform/key_script.h"
#include "show/credits.h"
#include "tests/disk_listing.h"
#include "tests/png_rgb.h"
#include "tests/png_text.h"
#include "tests/private_mounts.h"
#include "tests/runner_fixture.h"
#include "tests/special_files.h"
#include "tests/temp_folder.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using testing::countLines;
using testing::decodeRgb;
using testing::messages;
using testing::readFile;
using testing::Result;
using testing::RunnerTest;

// The stream is a temporary, destroyed and so flushed and closed at the end of the statement,
// before a child process can be started to read the file. A file already under that name is
// replaced, and binary mode keeps the bytes as given.
void makeFile(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

TEST_F(RunnerTest, HelpAndVersion) {
    const Result help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--seed", "--start-time", "--keys", "--keys-file", "--auto", "--reduce-flashing", "--shot", "--until",
                               "--dump-pictures", "--record", "--record-scale"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    // The help gives the key queue's length as the show has it.
    EXPECT_NE(help.out.find("The show holds at most " + std::to_string(kKeyQueueLength) + " keys unread"),
              std::string::npos)
        << help.out;
    const Result version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    // With position 0, rfind can match at the start of the text alone, so this asks whether the
    // output begins with the program's name. The version that follows is left open.
    EXPECT_EQ(version.out.rfind("vantorelisas-headless ", 0), 0u);
}

// Each bad argument: status 2 and one line that names it.
TEST_F(RunnerTest, BadArgumentGivesStatusTwoAndOneLine) {
    struct Case {
        std::vector<std::string> args;
        // Text that the error line must contain: the bare value where that is enough, or a longer
        // piece of the message where its wording or the way the value is shown matters.
        std::string named;
    };
    // A long value is expected as its first 40 characters, an ellipsis and its last 39: "1:" and
    // 38 x make 40, and so do "86401:" and 34 p. Times are judged to the nanosecond:
    // 86400.0000000001 is a tenth of one past the limit and passes, 86400.000000001 is a whole one
    // past it and is named. The byte-order mark stands in a literal of its own because a hex
    // escape would take the digits of "12:00:00" as its own.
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
        {{"--record-scale", "4"}, "--record-scale value '4'"},
        {{"--record-scale", "2.0"}, "--record-scale value '2.0'"},
        {{"--until", "86400.5"}, "more than 24 hours (86400 s) of show time"},
        {{"--until", "1e9"}, "--until value '1e9': more than 24 hours"},
        {{"--keys", "3:a 90000:b"}, "--keys value: bad entry '90000:b': more than 24 hours"},
        {{"--shot", "86401:late.png"}, "'86401:late.png': more than 24 hours"},
        {{"--keys", "3:a\n4:b"}, "'3:a\\n4:b'"},
        {{"--keys", "3:\x1b"}, "'3:\\x1B'"},
        {{"--frobnicate"}, "--frobnicate"},
        {{"extra"}, "extra"},
        {{"--", "--seed", "1"}, "--seed"},
        {{"--s", "1"}, "--start-time"},
        {{"--record=show.gif", "--help=now"}, "--help=now"},
        {{"-x"}, "-x"},
        // The value as given, not as read.
        {{"--until", "86400.000000001"}, "--until value '86400.000000001': more than 24 hours"},
        {{"--keys", "86400.0000000001:a 86400.000000001:b"}, "bad entry '86400.000000001:b': more than 24 hours"},
        // A second value would have replaced the first without a word.
        {{"--until", "5", "--until", "6"}, "--until given twice, '5' and '6': it takes one value"},
        {{"--seed", "1", "--keys", "1:a", "--seed=2"}, "--seed given twice, '1' and '2'"},
        // Settings that would do nothing.
        {{"--fps", "30"}, "--fps goes with --record: alone it does nothing"},
        {{"--record-scale", "3", "--until", "1"}, "--record-scale goes with --record: alone it does nothing"},
        {{"--record", "show.GIF", "--record-scale", "1"}, "--record-scale goes with a video (.mp4 or .webm)"},
        {{"--lossless", "--until", "1"}, "--lossless goes with --record: alone it does nothing"},
        {{"--record", "show.gif", "--lossless"}, "--lossless goes with a video (.mp4 or .webm): a GIF is exact anyway"},
        // One short line, however long or strange the value.
        {{"--fps", "1\n2"}, "bad --fps value '1\\n2'"},
        {{"--keys", "1:" + std::string(5000, 'x')}, "'1:" + std::string(38, 'x') + "…" + std::string(39, 'x') + "'"},
        {{"--shot", "86401:" + std::string(3000, 'p') + ".png"}, "'86401:" + std::string(34, 'p') + "…"},
        {{"--start-time", "\xEF\xBB\xBF" "12:00:00"}, "'\\uFEFF12:00:00'"},
    };
    for (const Case& c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.named;
        // A single line also shows that no show was begun, since a started one writes its phases
        // to the same stream.
        EXPECT_EQ(countLines(r.err), 1) << r.err;
        // The bound holds for the cases with thousands of characters too, so it fails if a value
        // is ever repeated at full length.
        EXPECT_LT(r.err.size(), 240u) << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
    // Checked once after the whole table, which works because no case may leave a file, including
    // those that name a shot or a recording.
    EXPECT_TRUE(filesIn(dir).empty());
}

// The key at 1 s ends the title and starts the tunnel; "?" at 2.5 s leads from there to the
// credits. The run then has no key left to wait for and must end by itself with status 0.
TEST_F(RunnerTest, TracesPhasesWithVirtualTimes) {
    const Result r = run({"--seed", "3", "--keys", "1:a 2.5:?"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("[0.000000 s] phase startup\n"), std::string::npos) << r.err;
    // The word before the name and the line end after it pin the whole phase name, so a longer
    // name that merely contains it does not count.
    for (const char* phase : {"preparation", "figure-frames", "title", "star-tunnel", "credits"})
        EXPECT_NE(r.err.find(std::string(" phase ") + phase + "\n"), std::string::npos) << phase << "\n" << r.err;
    EXPECT_NE(r.err.find("] phase star-tunnel"), std::string::npos);
    // "?" ended the tunnel; the credits page waits for a key that never comes.
    EXPECT_NE(r.err.find("waits for a key that the script never sends"), std::string::npos) << r.err;
}

// Without keys the title is still up at 2.5 s, so the stop must name that phase and give the
// requested time to six decimals.
TEST_F(RunnerTest, UntilStopsTheRunWithStatusZero) {
    const Result r = run({"--until", "2.5"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("[2.500000 s] stopped at --until, during title"), std::string::npos) << r.err;
}

// A day of show time is the most one command line may ask for, and is allowed.
TEST_F(RunnerTest, TimesOfUpToADayAreTaken) {
    // The key and the shot lie exactly on the limit. Were they refused, the status would be 2;
    // here the arguments pass, the run ends at 1 s, and the shot that never came due gives status
    // 1 and its message.
    const Result r = run({"--until", "1", "--keys", "86400:a", "--shot", "86400:late.png"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(messages(r.err), std::vector<std::string>{"--shot 86400:late.png not written: the run ended before that time"});
}

// A key due at 0 is there before the title can begin, so the run ends in the preparation. That
// counts as a normal end, with status 0, and the title must be absent from the trace.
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
    // The keys lead through the scenes to the closing line: the shot at 2 s comes before the first
    // key, the one at 5 s between the first two, and the one at 28 s after the final Escape. The
    // seed must stay the second element, as it is replaced by index further down.
    const std::vector<std::string> args = {"--seed", "42", "--keys", "3:a 8:Space 12:a 20:a 26:Escape",
                                           "--shot", "2:title.png", "--shot", "5:tunnel.png",
                                           "--shot", "28:closing.png", "--dump-pictures", "pics",
                                           "--record", "show.gif", "--fps", "5"};
    ASSERT_EQ(run(args).status, 0);
    // The first run's outputs are moved aside because the second run has the same arguments and so
    // writes to the same names. Without this it would overwrite what it is to be compared with.
    fs::rename(dir / "pics", dir / "pics1");
    for (const char* f : {"title.png", "tunnel.png", "closing.png", "show.gif"})
        fs::rename(dir / f, dir / (std::string("1-") + f));
    const Result second = run(args);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.err.find("the show ended"), std::string::npos) << second.err;
    for (const char* f : {"title.png", "tunnel.png", "closing.png", "show.gif"}) {
        const std::string a = readFile(dir / (std::string("1-") + f)), b = readFile(dir / f);
        // Two empty files would be equal as well, so equality alone would prove nothing.
        EXPECT_FALSE(a.empty()) << f;
        // The comparison is made inside EXPECT_TRUE so that a failure prints the file's name
        // instead of two whole binary files, as EXPECT_EQ would.
        EXPECT_TRUE(a == b) << f << " differs between two runs";
    }
    // Comparing the lists of names first makes the loop below cover both folders: a picture
    // present in just one of them fails here.
    EXPECT_EQ(filesIn(dir / "pics1"), filesIn(dir / "pics"));
    for (const auto& name : filesIn(dir / "pics")) {
        EXPECT_TRUE(readFile(dir / "pics1" / name) == readFile(dir / "pics" / name)) << name;
    }
    // Another seed, other pictures.
    std::vector<std::string> other = args;
    // Replaces the value after "--seed". The run that follows writes over pics, while pics1 still
    // holds the pictures of seed 42.
    other[1] = "43";
    ASSERT_EQ(run(other).status, 0);
    EXPECT_FALSE(readFile(dir / "pics1" / "zoomImage1.bin") == readFile(dir / "pics" / "zoomImage1.bin"));
}

// A key script file plays as its keys and seed given on the command line.
// A shot is the picture a window would be showing at its time: the one
// handed over last before it, which says from when it stood.
TEST_F(RunnerTest, AKeysFilePlaysLikeItsKeysAndSeedAndShotsSayTheirShowTime) {
    {
        // The enclosing block closes the stream, so the whole script is in the file before the
        // child reads it.
        std::ofstream f(dir / "watched.keys");
        f << "# a show\nseed 42.25\nstart-time 43200\n2.000000001:a\n5.25:Space 7:Modifier\n";
    }
    // The flight waits for a key that never comes: --until spares the runs
    // ten minutes of idle show time.
    const std::vector<std::string> shots = {"--shot", "1.5:title.png", "--shot", "4.0123:tunnel.png", "--until", "8"};
    std::vector<std::string> fromFile = {"--keys-file", "watched.keys"};
    fromFile.insert(fromFile.end(), shots.begin(), shots.end());
    // The file also sets start-time 43200, which is 12 × 3600 s or noon, and no such option is
    // given here. The runs can only agree if a run without it behaves like one that starts at
    // noon.
    std::vector<std::string> fromLine = {"--seed", "42.25", "--keys", "2.000000001:a 5.25:Space 7:Modifier"};
    fromLine.insert(fromLine.end(), shots.begin(), shots.end());
    const Result a = run(fromFile);
    ASSERT_EQ(a.status, 0) << a.err;
    // Both runs write to the same two names, so the first run's pictures have to be read before
    // the second run replaces them.
    const std::string title = readFile(dir / "title.png"), tunnel = readFile(dir / "tunnel.png");
    const Result b = run(fromLine);
    ASSERT_EQ(b.status, 0) << b.err;
    // The traces must agree to the byte, so the phases and their times are the same however the
    // keys were given.
    EXPECT_EQ(a.err, b.err);
    EXPECT_TRUE(readFile(dir / "title.png") == title);
    EXPECT_TRUE(readFile(dir / "tunnel.png") == tunnel);

    // The requested times in nanoseconds: 4.0123 s is 4,012,300,000 ns.
    for (const auto& [file, asked] : {std::pair{"title.png", 1'500'000'000LL}, std::pair{"tunnel.png", 4'012'300'000LL}}) {
        const std::string png = readFile(dir / file);
        const auto text = testing::pngText(std::vector<std::uint8_t>(png.begin(), png.end()), kShowTimeKeyword);
        // The PNG carries the time from which its picture stood as a text entry under this
        // keyword, in a form that parseShowTime reads back.
        ASSERT_TRUE(text.has_value()) << file;
        const auto stood = parseShowTime(*text);
        ASSERT_TRUE(stood.has_value()) << *text;
        EXPECT_LE(*stood, asked) << file;
        // The picture may be at most about 33.3 ms older than the request: for a shot at 1.5 s its
        // time must lie after about 1.4667 s and no later than 1.5 s.
        EXPECT_GT(*stood, asked - kNanosPerSecond / 30) << file << ": a picture at least every interval or two";
        // Asked for at the moment it says, the same picture.
        const Result again = run({"--keys-file", "watched.keys", "--shot", *text + ":again.png", "--until", "5"});
        // The recorded text is passed back unchanged as the time of the shot. Since whole files
        // are compared, the new picture must also carry the same time as the old one. Stopping at
        // 5 s leaves room for both shots.
        ASSERT_EQ(again.status, 0) << again.err;
        EXPECT_TRUE(readFile(dir / "again.png") == png) << file;
    }
}

// A bad key script file: status 2 and one line naming the file and the line.
TEST_F(RunnerTest, ABadKeysFileNamesItsLine) {
    struct Case {
        std::string text;
        const char* named;
    };
    // At 900,000 characters the token keeps the file under the limit of 1,048,576 bytes, so it is
    // the entry that gets refused and not the size of the file.
    const std::string longToken(900'000, 'x');
    for (const Case& c : {Case{"1:a\n2:b\n3:NoSuchKey\n", "line 3: bad entry '3:NoSuchKey'"},
                         Case{"# c\nseed x\n", "line 2: bad seed 'x'"},
                         Case{"\n\nstart-time 100000\n", "line 3: bad start-time '100000'"},
                         Case{"1:a\n2:a\n86400.000000001:a\n",
                              "line 3: bad entry '86400.000000001:a': more than 24 hours (86400 s) of show time"},
                         Case{"1:a\r\n2:a 86401:Escape\r\n", "line 2: bad entry '86401:Escape': more than 24 hours"},
                         Case{"1:a\n" + longToken + "\n", "line 2: bad entry 'xxxxxxxxxx"},
                         Case{"\xEF\xBB\xBF# a mark at the start is passed over\n2:a \xEF\xBB\xBF" "3:a\n",
                              "line 2: bad entry '\\uFEFF3:a'"}}) {
        {
            // Opening the file again empties it, so no text of the case before is left, and the
            // block closes it before the run.
            std::ofstream f(dir / "bad.keys");
            f << c.text;
        }
        const Result r = run({"--keys-file", "bad.keys", "--shot", "1:never.png"});
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(countLines(r.err), 1) << r.err;
        // With the 900,000-character token a message that repeated its input would be huge, so the
        // failure text is cut to 300 characters as well.
        EXPECT_LT(r.err.size(), 240u) << r.err.substr(0, 300);
        EXPECT_NE(r.err.find("'bad.keys'"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        // The show would have reached the shot at 1 s; its absence shows that the script was
        // refused first.
        EXPECT_FALSE(fs::exists(dir / "never.png"));
    }
    // A script that cannot be read counts as a bad argument, with status 2, and not as a failed
    // output, which gives 1.
    const Result missing = run({"--keys-file", "no-such.keys"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(countLines(missing.err), 1) << missing.err;
    EXPECT_NE(missing.err.find("cannot read --keys-file 'no-such.keys'"), std::string::npos) << missing.err;
}

// A key file must be a regular file of at most 1 MiB; anything else is
// refused before the show starts, without waiting for a writer or reading a
// device, and leaves no output.
TEST_F(RunnerTest, AKeysFileThatIsNoFileOfKeysIsRefusedBeforeTheShow) {
    struct Case {
        const char* what;
        // Puts the file in question into the emptied test folder; for /dev/zero there is nothing
        // to prepare.
        std::function<void(const fs::path&)> setup;
        std::string file;
        std::string says;
    };
    // Makes a setup function that writes exactly n bytes: n / 4 entries of four bytes, then n % 4
    // line ends. For 1,048,577 that is 262,144 entries and one line end, so the content is valid
    // and the size alone can be refused. The inner function copies n, since it runs after the
    // outer call has returned.
    const auto bytes = [](std::size_t n) {
        return [n](const fs::path& d) {
            std::ofstream f(d / "big.keys", std::ios::binary);
            for (std::size_t i = 0; i < n / 4; ++i) f << "5:a\n";
            f << std::string(n % 4, '\n');
        };
    };
    const std::vector<Case> cases = {
        {"a folder", [](const fs::path& d) { fs::create_directory(d / "keys"); }, "keys",
         "cannot read --keys-file 'keys': it is a folder, not a file of keys"},
        {"a named pipe nobody writes to", [](const fs::path& d) { ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0644), 0); },
         "fifo", "cannot read --keys-file 'fifo': it is a named pipe, not a file of keys"},
        {"a link to a named pipe",
         [](const fs::path& d) {
             ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0644), 0);
             fs::create_symlink("fifo", d / "link.keys");
         },
         "link.keys", "cannot read --keys-file 'link.keys': it is a named pipe, not a file of keys"},
        {"a socket", [](const fs::path& d) { ASSERT_TRUE(testing::makeSocket(d / "sock")); }, "sock",
         "cannot read --keys-file 'sock': it is a socket, not a file of keys"},
        {"a device without end", [](const fs::path&) {}, "/dev/zero",
         "cannot read --keys-file '/dev/zero': it is a device, not a file of keys"},
        {"more than 1 MiB", bytes((1u << 20) + 1), "big.keys",
         "cannot read --keys-file 'big.keys': it holds more than 1048576 bytes (1 MiB), the most a key file may hold"},
        {"a link that leads nowhere", [](const fs::path& d) { fs::create_symlink("gone.keys", d / "link.keys"); },
         "link.keys", "cannot read --keys-file 'link.keys': No such file or directory"},
    };
    for (const Case& c : cases) {
        // The folder is emptied because cases share names: "fifo" and "link.keys" are each made by
        // two of them, and making either a second time would fail.
        for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
        c.setup(dir);
        const auto before = testing::listing(dir);
        const Result r = run({"--keys-file", c.file, "--shot", "0:never.png"});
        EXPECT_EQ(r.status, 2) << c.what << "\n" << r.err;
        // The whole of standard error is compared, so neither a trace line nor a second message
        // may accompany the refusal.
        EXPECT_EQ(r.err, "vantorelisas-headless: " + c.says + "\n") << c.what;
        // The first listing was taken in a folder that had just been emptied, so entries beginning
        // with .std, which a run may add, are left out of the second one before the two are
        // compared.
        std::vector<std::string> after;
        for (const auto& line : testing::listing(dir))
            if (!line.starts_with(".std")) after.push_back(line);
        EXPECT_EQ(after, before) << c.what;
    }
    // Exactly 1 MiB is taken.
    for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    // The same helper now gives 262,144 entries, exactly 1,048,576 bytes. Their keys are due at 5
    // s, after the stop at 1 s, so this run is about reading the file and not about playing it.
    bytes(1u << 20)(dir);
    const Result r = run({"--keys-file", "big.keys", "--until", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
}

// A byte-order mark at the start of a key file is no part of its first line,
// and numbers too small for a double are the numbers they are.
TEST_F(RunnerTest, AByteOrderMarkIsPassedOverAndTinyNumbersAreNumbers) {
    // 4.94e-314 is below the smallest normal double but can still be held with reduced precision,
    // while 1e-400 is too small for any double but zero. C library conversions may report both as
    // out of range, and neither may be refused for that.
    const std::string keys = "seed 4.94e-314\nstart-time 1e-400\n1:a 2.5:a\n";
    makeFile(dir / "plain.keys", keys);
    makeFile(dir / "marked.keys", "\xEF\xBB\xBF" + keys);
    const std::vector<std::string> shot = {"--until", "4", "--shot", "3.5:at.png"};
    // Runs the program with the common shot added and returns its trace and its picture, so that
    // comparing two results compares both. The picture is read at once because the next call
    // writes to the same name.
    const auto play = [&](std::vector<std::string> args) {
        args.insert(args.end(), shot.begin(), shot.end());
        const Result r = run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return std::pair{r.err, readFile(dir / "at.png")};
    };
    const auto plain = play({"--keys-file", "plain.keys"});
    // The key at 1 s ends the title and the one at 2.5 s the tunnel, so reaching the night flight
    // takes both.
    EXPECT_NE(plain.first.find("phase night-flight"), std::string::npos) << "both keys were read\n" << plain.first;
    EXPECT_TRUE(play({"--keys-file", "marked.keys"}) == plain);
    // The seed as a number of the command line: the same show.
    EXPECT_TRUE(play({"--seed", "4.94e-314", "--start-time", "00:00:00", "--keys", "1:a 2.5:a"}) == plain);
    // The counterpart to the equal runs: were the tiny seed read as 0, those would still agree and
    // only this comparison would fail.
    EXPECT_FALSE(play({"--seed", "0", "--start-time", "00:00:00", "--keys", "1:a 2.5:a"}) == plain)
        << "a seed of 0 makes another show";
    // A stop at 1e-400 s is a stop at 0, with the same trace.
    EXPECT_EQ(run({"--until", "1e-400"}).err, run({"--until", "0"}).err);
}

// However its keys keep the show going, a run stops at 24 hours of show time:
// the credits page waits a day for the key that closes it, and the tunnel
// then plays to the limit.
TEST_F(RunnerTest, ARunStopsAt24HoursOfShowTimeWhateverItsKeysMake) {
    // "?" at 1 s opens the credits and the key half a second before the limit closes them, which
    // leaves the tunnel 0.5 s to run. The shot lies exactly on the limit and must still be
    // written.
    const Result r = run({"--keys", "1:? 86399.5:a", "--shot", "86400:last.png"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("[86400.000000 s] stopped at 24 hours of show time, the longest a run may take, during "
                         "star-tunnel\n"),
              std::string::npos)
        << r.err;
    // The trace lines are no messages, so an empty list means that there was no complaint, in
    // particular none about the shot.
    EXPECT_TRUE(messages(r.err).empty()) << r.err;
    const std::string png = readFile(dir / "last.png");
    const auto stood = testing::pngText(std::vector<std::uint8_t>(png.begin(), png.end()), kShowTimeKeyword);
    ASSERT_TRUE(stood.has_value());
    // The final picture must be less than one frame old at the limit, so the tunnel kept drawing
    // until the end and did not stop at the key.
    EXPECT_GT(*parseShowTime(*stood), 86400 * kNanosPerSecond - kFrameNanos) << "the tunnel's last frame: " << *stood;
    // With --until the same, named so.
    const Result until = run({"--keys", "1:? 86399.5:a", "--until", "86400"});
    EXPECT_NE(until.err.find("[86400.000000 s] stopped at --until, during star-tunnel\n"), std::string::npos)
        << until.err;
}

// A key file of the shortest entries, as many as 1 MiB holds, all due at
// once: the queue takes 64 and the rest are dropped, so the show goes on as
// after 64 keys (the two Escapes end the last scenes) instead of replaying a
// quarter of a million (15,003 s of show when every key was queued).
TEST_F(RunnerTest, AStormOfKeysIsHeldToTheKeyQueue) {
    {
        std::ofstream f(dir / "storm.keys", std::ios::binary);
        // 262,139 entries of 4 bytes are 1,048,556 bytes, and the two Escape lines of 10 bytes
        // each bring the file to exactly 1,048,576. Changing a line means counting anew, or the
        // size check below fails.
        for (int i = 0; i < 262'139; ++i) f << "5:a\n";
        f << "40:Escape\n45:Escape\n";
    }
    ASSERT_EQ(fs::file_size(dir / "storm.keys"), 1u << 20);
    const Result r = run({"--keys-file", "storm.keys"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("] phase closing\n"), std::string::npos) << r.err;
    // Of the 262,139 keys due at 5 s the queue takes 64, and 262,139 - 64 = 262,075 are dropped.
    // Neither Escape is in that count. The report must be the trace's final line.
    EXPECT_TRUE(r.err.ends_with(" s] 262075 keys were dropped, due while 64 waited unread\n")) << r.err;
    const auto ended = r.err.find("] the show ended\n");
    ASSERT_NE(ended, std::string::npos) << r.err;
    // The time of the closing trace line: the search goes back from "] the show ended" to the
    // bracket that opens it, and stod reads the number after that and stops at the space before
    // "s".
    EXPECT_LT(std::stod(r.err.substr(r.err.rfind('[', ended) + 1)), 60.0) << r.err;
}

// Each block is checked twice: its .bin for size and header, then its .png pixel by pixel against
// the attributes decoded from the .bin. The two files must therefore show the same picture.
TEST_F(RunnerTest, DumpsEveryPreparedBlockAsStoredWithItsPicture) {
    ASSERT_EQ(run({"--seed", "9", "--dump-pictures", "pics", "--until", "1"}).status, 0);
    struct Block {
        std::string name;
        int w, h;
    };
    // Names and sizes in pixels as the dump must have them. Most widths are no multiple of 8, so
    // the padding at the end of a row is covered too.
    std::vector<Block> blocks = {{"zoomImage1", 201, 201}, {"zoomImage2", 135, 135}, {"zoomImage3", 91, 91},
                                 {"zoomImage4", 61, 61},   {"zoomImage5", 41, 41},   {"zoomImage6", 29, 29},
                                 {"zoomImage7", 21, 21},   {"zoomImage8", 15, 15},   {"saucerImage", 25, 20}};
    for (int k = 1; k <= 5; ++k) blocks.push_back({"spriteFrame" + std::to_string(k), 22, 26});
    const Palette pal = defaultPalette();
    for (const Block& b : blocks) {
        const std::string bin = readFile(dir / "pics" / (b.name + ".bin"));
        // A header of 4 bytes, then four planes for each row, with rows rounded up to whole bytes.
        // For zoomImage1 a row of 201 pixels takes (201 + 7) / 8 = 26 bytes, which gives 4 + 4 ×
        // 26 × 201 = 20,908.
        ASSERT_EQ(bin.size(), 4u + 4u * static_cast<std::size_t>((b.w + 7) / 8) * static_cast<std::size_t>(b.h))
            << b.name;
        // Width and height are 16-bit numbers, low byte first. The casts matter where char is
        // signed: the low byte of 201 is 0xC9, which would otherwise widen to a negative number.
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
                // The four planes of a row follow one another before the next row begins. In the
                // 25-pixel saucer a row takes 4 bytes, so pixel x = 9, y = 2 has its plane 1 bit
                // in byte 4 + (2 × 4 + 1) × 4 + 1 = 41.
                for (std::size_t plane = 0; plane < 4; ++plane) {
                    const auto byte = static_cast<unsigned char>(
                        bin[4 + (static_cast<std::size_t>(y) * 4 + plane) * rowBytes + static_cast<std::size_t>(x / 8)]);
                    // The leftmost pixel is the top bit of its byte, and plane p contributes the
                    // value 1 << p: x = 9 is tested with 0x40, and a set bit in plane 1 adds 2 to
                    // the attribute.
                    if (byte & (0x80 >> (x % 8))) attr |= 1 << plane;
                }
                const auto* px = &rgb[static_cast<std::size_t>((y * w + x) * 3)];
                const Rgb6 c = pal[static_cast<std::size_t>(attr)];
                // ASSERT ends the test at the first wrong pixel; otherwise one shifted row would
                // report thousands of them.
                ASSERT_EQ(px[0], to8Bit(c.r)) << b.name << " at " << x << ", " << y;
                ASSERT_EQ(px[1], to8Bit(c.g));
                ASSERT_EQ(px[2], to8Bit(c.b));
            }
        }
    }
    // The dump also holds a picture of the whole screen, of which just the size is checked here.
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
    // Text row 28 counted from 1, in cells 16 pixels high: pixel rows 432 to 447.
    for (int y = 27 * 16; y < 28 * 16; ++y)
        for (int x = 0; x < 640; ++x) {
            const auto* px = &title[static_cast<std::size_t>((y * 640 + x) * 3)];
            // The three comparisons together add 1 for a pixel in exactly the banner's colour and
            // 0 for any other.
            banner += px[0] == to8Bit(40) && px[1] == to8Bit(50) && px[2] == to8Bit(63);
        }
    // A lower bound and not an exact count, so the test needs the banner to be there in its colour
    // but does not fix its text. The row has 640 × 16 = 10,240 pixels.
    EXPECT_GT(banner, 300);
}

TEST_F(RunnerTest, UnwritableOutputGivesStatusOneAndLeavesNothing) {
    fs::create_directory(dir / "taken.png");  // a folder that no failed output may touch
    // A plain file, so that the path plain/pics below cannot become a folder.
    std::ofstream(dir / "plain") << "x";
    struct Case {
        std::vector<std::string> args;
        std::string named;
    };
    // Failures of writing give status 1, unlike the bad arguments with 2. None of the paths can be
    // written as asked: two lack their folder, one leads through a plain file, and one shot is due
    // after the end.
    const std::vector<Case> cases = {
        {{"--shot", "1:no/such/dir/a.png", "--until", "2"}, "no/such/dir/a.png"},
        {{"--dump-pictures", "plain/pics", "--until", "2"}, "plain/pics"},
        {{"--record", "no/such/dir/a.gif", "--until", "2"}, "a.gif"},
        {{"--shot", "5:late.png", "--until", "2"}, "late.png"},  // the run ends first
    };
    for (const Case& c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(r.status, 1) << c.named << "\n" << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        // The two entries made above must be the whole content after each case, so the cases can
        // share one folder without clearing it.
        EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"plain", "taken.png"})) << c.named;
        EXPECT_TRUE(filesIn(dir / "taken.png").empty());
    }
}

// Whether `text` stands in the picture at (row, column) in the colour `rgb`.
bool textAt(const std::vector<unsigned char>& rgb, int row, int column, const std::string& text,
            std::array<unsigned char, 3> ink) {
    // Compares one 8 × 16 character cell after another. Row and column count from 1, and the text
    // must fit the 640 × 480 picture and use no character before kFirstGlyph, since both tables
    // are indexed without a check.
    for (std::size_t k = 0; k < text.size(); ++k) {
        // The cast keeps the index from going negative for characters above 127 where char is
        // signed.
        const auto& glyph = kGlyphs[static_cast<unsigned char>(text[k]) - kFirstGlyph];
        for (int j = 0; j < 16; ++j)
            for (int i = 0; i < 8; ++i) {
                // For row 28, column 22 the first cell begins at x = 21 × 8 = 168 and y = 27 × 16
                // = 432.
                const int x = (column - 1 + static_cast<int>(k)) * 8 + i, y = (row - 1) * 16 + j;
                const auto* px = &rgb[static_cast<std::size_t>((y * 640 + x) * 3)];
                const bool set = glyph[static_cast<std::size_t>(j)] & (0x80 >> i);
                // Pixels outside the glyph's strokes must be black, so a filled cell or text over
                // a drawn background is no match.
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
        // The zero is tested below to decide whether the shot is requested at all.
        double creditsShot;               // a moment the credits page is up (0: none)
        // Cases that leave this out expect the default red, whose 42 of 63 becomes 42 × 255 / 63 =
        // 170.
        std::array<unsigned char, 3> creditsInk = {170, 0, 0};  // attribute 4 in the palette of the moment
    };
    const std::vector<std::string> plain = {"title", "star-tunnel", "pause", "night-flight", "final-scene", "closing"};
    // "?" in the night flight or the final scene expects the plain list although the credits shot
    // is taken there: the page is shown without a phase of its own in the trace. After the title
    // or in the tunnel it does appear as one, and the show then goes on with the next scene.
    // Moving a key means moving the shots with it, as they must fall while the page or the closing
    // line is up.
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
            // The text searched for is 8 characters long, so the phase's name starts 8 past the
            // match and runs to the end of the line.
            const std::string phase = line.substr(at + 8);
            // The phases before the title are passed over, which lets the expected lists begin
            // with the first scene.
            if (phase != "startup" && phase != "preparation" && phase != "figure-frames") phases.push_back(phase);
        }
        // The whole sequence is compared, so a scene skipped, repeated or out of order fails.
        EXPECT_EQ(phases, c.phases) << c.name << "\n" << r.err;
        EXPECT_NE(r.err.find("the show ended"), std::string::npos) << c.name << "\n" << r.err;
        int w = 0, h = 0;
        const auto closing = decodeRgb(readFile(dir / "closing.png"), w, h);
        ASSERT_EQ(closing.size(), 640u * 480u * 3u) << c.name;
        // The line has 38 characters and fills columns 22 to 59, which leaves 21 of the 80 columns
        // free on either side.
        EXPECT_TRUE(textAt(closing, 28, 22, "Ketvirta dalis is ciklo \"Vantorelisas\"", lightGrey)) << c.name;
        if (c.creditsShot > 0) {
            const auto credits = decodeRgb(readFile(dir / "credits.png"), w, h);
            ASSERT_EQ(credits.size(), 640u * 480u * 3u) << c.name;
            EXPECT_TRUE(textAt(credits, 1, 1, kCreditLine, c.creditsInk)) << c.name << ": the credits page in attribute 4";
        }
    }
}


// One row of a table for runCases: setup fills the emptied folder, args are added to the common
// ones, and the other members say what must follow.
struct PathCase {
    const char* what;
    std::function<void(const fs::path&)> setup;
    std::vector<std::string> args;
    int status;
    std::string message;  // the one message line, empty for none
    // The folder's listing in its own form and order: "name: kind", "link -> target", or the
    // content in quotes for a small plain file such as 'old'.
    std::vector<std::string> after;
};


// Gives the path tests a common runner, so that a case is just data. The folder is cleared before
// each case and not after it, so the files of the final one are still there when runCases returns.
class RunnerPathTest : public RunnerTest {
protected:
    // Each case in a fresh folder: its status, its message and what is on disk afterwards.
    void runCases(const std::vector<PathCase>& cases) {
        for (const PathCase& c : cases) {
            for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
            // A failed ASSERT inside a setup returns from that function alone, so the run below
            // still takes place.
            c.setup(dir);
            // Cases must not give --seed or --until themselves, because an option given twice is
            // refused with status 2. Shots have to be due within the first second to be written.
            std::vector<std::string> args = {"--seed", "1", "--until", "1"};
            args.insert(args.end(), c.args.begin(), c.args.end());
            const Result r = run(args);
            EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
            const auto said = messages(r.err);
            EXPECT_EQ(said, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message})
                << c.what;
            // A lone line means that no phase was traced, so the path was judged before any of the
            // show was played.
            if (c.status == 2) {
                EXPECT_EQ(countLines(r.err), 1) << c.what << ": refused before the show\n" << r.err;
            }
            // The full listing is compared, so a leftover temporary file fails the case as surely
            // as a damaged original.
            EXPECT_EQ(testing::listing(dir), c.after) << c.what;
        }
    }
};

TEST_F(RunnerPathTest, EachKindOfOutputPathIsWrittenOrRefused) {
    const auto none = [](const fs::path&) {};
    // Opening a named pipe for writing normally waits for a reader, and here there is none, so the
    // program has to tell by the kind of file before it opens it.
    const auto fifo = [](const fs::path& d) { ASSERT_EQ(::mkfifo((d / "fifo.png").c_str(), 0644), 0); };
    const auto linked = [](const fs::path& d) {
        // The word "old" tells the outcomes apart in the listing: the file shows as 'old' if it
        // was left alone and as PNG if it was written.
        makeFile(d / "real.png", "old");
        // The target is relative and so is resolved from the link's own folder. Writing through
        // the link must fill real.png and leave the link a link.
        fs::create_symlink("real.png", d / "link.png");
    };
    // With ".png" added the names have 254 and 256 bytes, on either side of the 255 that the
    // folder takes. The second is shown shortened in its message: 40 characters, an ellipsis, and
    // the 35 y and ".png" that make the last 39.
    const std::string longest(250, 'x'), tooLong(252, 'y');
    // Status 2 goes with what is wrong in the request: a path of the wrong kind, an unusable name,
    // or two outputs with one target. Status 1 goes with a folder that is missing or cannot be
    // made, and with pictures that were never produced. Clashes are found between resolved paths,
    // so "./t.png" meets "t.png" and a link meets its file, and the message gives the full path.
    const std::vector<PathCase> cases = {
        {"a new file", none, {"--shot", "0:new.png"}, 0, "", {"new.png: PNG"}},
        {"an existing file", [](const fs::path& d) { makeFile(d / "old.png", "old"); }, {"--shot", "0:old.png"}, 0, "",
         {"old.png: PNG"}},
        {"an existing recording", [](const fs::path& d) { makeFile(d / "old.gif", "old"); }, {"--record", "old.gif"}, 0,
         "", {"old.gif: GIF"}},
        {"a named pipe", fifo, {"--shot", "0:fifo.png"}, 2, "cannot write 'fifo.png': it is a named pipe",
         {"fifo.png: named pipe"}},
        {"a named pipe to record into", fifo, {"--record", "fifo.png"}, 2, "cannot write 'fifo.png': it is a named pipe",
         {"fifo.png: named pipe"}},
        {"a socket", [](const fs::path& d) { ASSERT_TRUE(testing::makeSocket(d / "sock")); }, {"--record", "sock"}, 2,
         "cannot write 'sock': it is a socket", {"sock: socket"}},
        {"a folder", [](const fs::path& d) { fs::create_directory(d / "taken.png"); }, {"--shot", "0:taken.png"}, 2,
         "cannot write 'taken.png': it is a folder", {"taken.png: folder"}},
        {"a folder to record into", [](const fs::path& d) { fs::create_directory(d / "adir"); }, {"--record", "adir"}, 2,
         "cannot write 'adir': it is a folder", {"adir: folder"}},
        {"a link to a file", linked, {"--shot", "0:link.png"}, 0, "", {"link.png -> real.png", "real.png: PNG"}},
        {"a link to a recording",
         [](const fs::path& d) {
             makeFile(d / "real.gif", "old");
             fs::create_symlink("real.gif", d / "link.gif");
         },
         {"--record", "link.gif"}, 0, "", {"link.gif -> real.gif", "real.gif: GIF"}},
        {"a video recording", none, {"--record", "show.MP4"}, 0, "", {"show.MP4: MP4"}},
        {"no kind of recording", [](const fs::path& d) { makeFile(d / "show.avi", "old"); }, {"--record", "show.avi"},
         2, "cannot record to 'show.avi': the name must end in .gif, .mp4 or .webm to say the kind of recording",
         {"show.avi: 'old'"}},
        {"a recording without an ending", none, {"--record", "show"}, 2,
         "cannot record to 'show': the name must end in .gif, .mp4 or .webm to say the kind of recording", {}},
        {"a link to a named pipe",
         [](const fs::path& d) {
             ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0644), 0);
             // The refusal must name both ends, the link as it was given and the pipe it leads to.
             fs::create_symlink("fifo", d / "link.png");
         },
         {"--shot", "0:link.png"}, 2, "cannot write 'link.png': it leads to 'fifo', a named pipe",
         {"fifo: named pipe", "link.png -> fifo"}},
        {"the longest name", none, {"--shot", "0:" + longest + ".png"}, 0, "", {longest + ".png: PNG"}},
        {"a name too long", none, {"--shot", "0:" + tooLong + ".png"}, 2,
         "cannot write '" + tooLong.substr(0, 40) + "…" + tooLong.substr(0, 35) +
             ".png': the name is 256 bytes long, and the folder takes at most 255",
         {}},
        {"a missing folder", none, {"--record", "no/such/show.gif"}, 1,
         "cannot write 'no/such/show.gif': the folder 'no/such' does not exist", {}},
        {"the same path twice", none, {"--shot", "0:t.png", "--shot", "1:./t.png"}, 2,
         "--shot 0:t.png and --shot 1:./t.png would both write '" + dir.string() + "/t.png'; give them different names",
         {}},
        {"a recording and a shot", none, {"--record", "s.png", "--shot", "1:s.png"}, 2,
         "--shot 1:s.png and --record s.png would both write '" + dir.string() + "/s.png'; give them different names",
         {}},
        {"a link and its file", linked, {"--shot", "0:link.png", "--shot", "1:real.png"}, 2,
         "--shot 0:link.png and --shot 1:real.png would both write '" + dir.string() +
             "/real.png'; give them different names",
         {"link.png -> real.png", "real.png: 'old'"}},
        {"a shot among the dumped pictures", none, {"--dump-pictures", "pics", "--shot", "1:pics/screen.png"}, 2,
         "--shot 1:pics/screen.png and --dump-pictures pics (its screen.png) would both write '" + dir.string() +
             "/pics/screen.png'; give them different names",
         {}},
        {"a named pipe to dump into", fifo, {"--dump-pictures", "fifo.png"}, 2,
         "cannot write into 'fifo.png': it is not a folder", {"fifo.png: named pipe"}},
        {"a folder among the dumped pictures", [](const fs::path& d) { fs::create_directories(d / "pics/screen.png"); },
         {"--dump-pictures", "pics"}, 2, "cannot write 'pics/screen.png': it is a folder", {"pics: folder"}},
        {"pictures that were never made", none, {"--dump-pictures", "pics", "--keys", "0:Escape"}, 1,
         "--dump-pictures pics not written: the run ended during preparation, before the pictures were made", {}},
        {"pictures in a folder whose parent is missing", none, {"--dump-pictures", "new/pics"}, 1,
         "cannot make the folder 'new/pics': the folder 'new' does not exist", {}},
        {"pictures in a new folder of a folder that is there",
         [](const fs::path& d) { fs::create_directory(d / "old"); }, {"--dump-pictures", "old/pics/"}, 0, "",
         {"old: folder"}},
        {"a link to nothing as the folder", [](const fs::path& d) { fs::create_symlink("nowhere", d / "pics"); },
         {"--dump-pictures", "pics"}, 1, "cannot make the folder 'pics': it is a link that leads nowhere",
         {"pics -> nowhere"}},
    };
    runCases(cases);
}

TEST_F(RunnerPathTest, ADeviceNodeIsRefusedAndKept) {
    // Making a device node usually takes privileges that a test run lacks, so one is tried first
    // and the test is skipped where that fails. The probe goes away when runCases clears the
    // folder.
    if (::mknod((dir / "probe").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        GTEST_SKIP() << "cannot make a device node here (" << std::strerror(errno)
                     << "); named pipes and sockets, which take the same way, are tested";
    }
    const auto device = [](const fs::path& d) {
        ASSERT_EQ(::mknod((d / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    };
    runCases({
        {"a device to record into", device, {"--record", "null"}, 2, "cannot write 'null': it is a device",
         {"null: device"}},
        {"a device for a shot", device, {"--shot", "0:null"}, 2, "cannot write 'null': it is a device", {"null: device"}},
    });
    // The word struct is needed because a function of the same name hides the type. The folder
    // still holds the node from the second case.
    struct stat st {};
    // lstat looks at the entry itself, so a link put in the node's place would not pass for it.
    ASSERT_EQ(::lstat((dir / "null").c_str(), &st), 0);
    // The listing has shown that a device is there; its number shows that it is still the same
    // device.
    EXPECT_EQ(st.st_rdev, makedev(1, 3)) << "the node is the one made";
}

// Root writes anywhere but on a read-only file system, so as root the folder
// is one; others get a folder without write permission.
TEST_F(RunnerPathTest, AReadOnlyFolderIsNamedWithTheReason) {
    const fs::path ro = dir / "ro";
    // Holds the mount until the end of the test, and stays null where permissions were changed
    // instead, which decides the clean-up at the end.
    std::unique_ptr<testing::TmpfsMount> mount;
    std::string reason;
    if (::geteuid() == 0) {
        mount = std::make_unique<testing::TmpfsMount>(ro, MS_RDONLY, "size=64k");
        if (!mount->mounted) GTEST_SKIP() << "running as root, and " << mount->error;
        reason = "Read-only file system";
    } else {
        fs::create_directory(ro);
        // Reading and entering stay allowed, so the folder can still be listed below; what fails
        // is making something in it.
        fs::permissions(ro, fs::perms::owner_read | fs::perms::owner_exec);
        reason = "Permission denied";
    }
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"--shot", "0:ro/x.png"}, "cannot write 'ro/x.png': the folder 'ro' is not writable: " + reason},
        {{"--record", "ro/x.gif"}, "cannot write 'ro/x.gif': the folder 'ro' is not writable: " + reason},
        {{"--dump-pictures", "ro/pics"}, "cannot make the folder 'ro/pics': " + reason},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--until", "1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result r = run(args);
        EXPECT_EQ(r.status, 1) << r.err;
        // Standard error holds the message and nothing else, so the folder was tried before the
        // show, yet the status is 1 as for other failures of writing.
        EXPECT_EQ(r.err, "vantorelisas-headless: " + c.message + "\n");
        EXPECT_TRUE(testing::listing(ro).empty());
    }
    // Undoes the change of permissions; with a mount none was made.
    if (!mount) fs::permissions(ro, fs::perms::owner_all);
}

TEST_F(RunnerPathTest, AFullDiskNamesTheFileAndLeavesNothing) {
    const fs::path small = dir / "small";
    const testing::TmpfsMount mount(small, 0, "size=64k");
    if (!mount.mounted) GTEST_SKIP() << mount.error << "; the output tests stand in for a full disk";
    // A whole show, whose recording outgrows the 64 KiB of the small file system and so fails
    // while it is being written.
    const std::vector<std::string> show = {"--seed", "1", "--keys", "2:a 4:a 6:a 9:a 16:Escape"};
    std::vector<std::string> args = show;
    args.insert(args.end(), {"--record", "small/show.gif"});
    Result r = run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(messages(r.err), std::vector<std::string>{"cannot write 'small/show.gif': No space left on device"})
        << r.err;
    // Neither the recording under its name nor a temporary file may remain.
    EXPECT_TRUE(testing::listing(small).empty());

    // Full before the run starts: the shot is due at once.
    {
        // Takes up the remaining space in blocks of 4096 bytes, at most 16 of them in 64 KiB. Each
        // is flushed, since a failure could otherwise stay hidden in the stream's buffer; the
        // first one that fails ends the loop.
        std::ofstream filler(small / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
        }
    }
    const auto before = testing::listing(small);
    // Starts again from the bare show, as args still holds the recording of the first half.
    args = show;
    args.insert(args.end(), {"--shot", "0:small/x.png"});
    r = run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(messages(r.err), std::vector<std::string>{"cannot write 'small/x.png': No space left on device"})
        << r.err;
    // The filler alone must be there, just as before the run.
    EXPECT_EQ(testing::listing(small), before);
}

// Two runs recording to one name at the same time: each writes a whole GIF of
// its own run (the one to finish last keeps the name) or fails with status 1;
// never a file made of both.
TEST_F(RunnerPathTest, TwoRecordingsToOneNameNeverMix) {
    const auto showWithSeed = [](const char* seed, const char* file) {
        return std::vector<std::string>{"--seed", seed, "--keys", "2:a 4:a 6:a 9:a 16:Escape", "--record", file};
    };
    // Each seed is recorded alone first. Since the same arguments give the same bytes, these two
    // files are what a whole recording of either run looks like.
    ASSERT_EQ(run(showWithSeed("1", "solo1.gif")).status, 0);
    ASSERT_EQ(run(showWithSeed("2", "solo2.gif")).status, 0);
    const std::string one = readFile(dir / "solo1.gif"), two = readFile(dir / "solo2.gif");
    // If the two were equal, a file made of both could not be told from a whole one.
    ASSERT_FALSE(one == two);
    for (int round = 0; round < 3; ++round) {
        // Both children are started before either is waited for, so that their recordings can
        // overlap.
        const Child a = start(showWithSeed("1", "both.gif"), -1, "1");
        const Child b = start(showWithSeed("2", "both.gif"), -1, "2");
        const Result ra = finish(a), rb = finish(b);
        int written = 0;
        for (const Result* r : {&ra, &rb}) {
            if (r->status == 0) {
                ++written;
                EXPECT_TRUE(messages(r->err).empty()) << r->err;
            } else {
                // A run that lost out must say so in a single message with the file's name, not
                // end in silence or by a signal.
                EXPECT_EQ(r->status, 1) << r->err;
                ASSERT_EQ(messages(r->err).size(), 1u) << r->err;
                EXPECT_NE(messages(r->err)[0].find("'both.gif'"), std::string::npos) << r->err;
            }
        }
        const std::string both = readFile(dir / "both.gif");
        // If both runs failed there is no file to compare, and the count of entries below covers
        // that case.
        if (written > 0) {
            EXPECT_TRUE(both == one || both == two) << "round " << round << ": a mixed file";
        }
        // The two solo files, and both.gif if at least one run succeeded.
        EXPECT_EQ(testing::listing(dir).size(), written > 0 ? 3u : 2u) << "no temporary file is left";
        // Each round begins without the file, so a success cannot be feigned by an earlier round's
        // result. If there is none, remove just returns false.
        fs::remove(dir / "both.gif");
    }
}

TEST_F(RunnerPathTest, AClosedPipeOnStderrDoesNotEndARecording) {
    const std::vector<std::string> args = {"--seed", "1", "--keys", "2:a 4:a 6:a 9:a 16:Escape", "--record"};
    std::vector<std::string> solo = args, piped = args;
    solo.push_back("solo.gif");
    piped.push_back("piped.gif");
    // The reference: the same show with its standard error intact.
    ASSERT_EQ(run(solo).status, 0);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);  // nobody reads: every trace line meets a broken pipe
    // The child gets the writing end as its standard error. The reading end was closed before the
    // start, so the child cannot inherit a copy of it, which would keep the pipe whole.
    const Child child = start(piped, ends[1]);
    ::close(ends[1]);
    const Result r = finish(child);
    // Writing to a pipe without a reader raises SIGPIPE, which by default ends a process. Status 0
    // shows that the program ran on past it to its normal end.
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(readFile(dir / "piped.gif") == readFile(dir / "solo.gif")) << "the whole recording";
    EXPECT_EQ(testing::listing(dir), (std::vector<std::string>{"piped.gif: GIF", "solo.gif: GIF"}));
}

}  // namespace
}  // namespace vt
