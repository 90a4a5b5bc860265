// Output paths: what may be at them, how they are written, and what is left
// on disk when something goes wrong.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "output/file.h"
#include "tests/disk_listing.h"
#include "tests/full_disk.h"
#include "tests/special_files.h"
#include "tests/temp_folder.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using testing::listing;
using testing::makeSocket;

void makeFile(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// "{}" in `text` stands for the test's folder.
std::string inFolder(std::string text, const fs::path& dir) {
    // The search goes on after the inserted folder, so a folder whose own path held "{}" would not
    // be replaced again and again without end. Text with no "{}" comes back as it was.
    for (auto at = text.find("{}"); at != std::string::npos; at = text.find("{}", at)) {
        text.replace(at, 2, dir.string());
        at += dir.string().size();
    }
    return text;
}

// The braces pick the constructor that takes two iterators, as string iterators do not convert to
// bytes. "gif" gives three bytes, with no terminating zero.
std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

class OutputFileTest : public ::testing::Test {
protected:
    testing::TempFolder folder{"vt-output-test"};
    // A reference into `folder`, so it must be declared after it: members are initialised in the
    // order of their declaration.
    const fs::path& dir = folder.path;
};

// Each kind of path: checked, then written when allowed; what it says and
// what is on disk afterwards.
TEST_F(OutputFileTest, EachKindOfPathIsWrittenOrRefusedWithOneLine) {
    // In the table, Refused goes with what stands at the path or with its name, Failed with the
    // folder above it, which is missing or not a folder.
    enum class Outcome { Written, Refused, Failed };
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> setup;
        std::string path;     // "{}" is the folder
        Outcome outcome;
        // "{}" is filled in here as in `path`. It is empty for a written file, because the loop's
        // own message then stays empty too.
        std::string message;  // what() when not written
        // Compared entry by entry with listing(), so the order counts: these are sorted by name,
        // and a stray temporary file would show as an extra entry.
        std::vector<std::string> after;
    };
    // One name on each side of the limit: 256 bytes is one too many, 255 just fits.
    const std::string longName(256, 'n'), longestName(255, 'm');
    // The message cuts the path by length, 40 bytes from the start and 39 from the end. Where the
    // cuts fall depends on the real folder, so the expected text is built from it and not from
    // "{}".
    const std::string longPath = dir.string() + "/" + longName;
    const std::vector<Case> cases = {
        {"a new file", [](const fs::path&) {}, "{}/new.png", Outcome::Written, "", {"new.png: 'picture'"}},
        {"an existing file is replaced", [](const fs::path& d) { makeFile(d / "old.png", "old"); }, "{}/old.png",
         Outcome::Written, "", {"old.png: 'picture'"}},
        {"a named pipe", [](const fs::path& d) { ::mkfifo((d / "fifo").c_str(), 0644); }, "{}/fifo", Outcome::Refused,
         "cannot write '{}/fifo': it is a named pipe", {"fifo: named pipe"}},
        {"a socket", [](const fs::path& d) { ASSERT_TRUE(makeSocket(d / "sock")); }, "{}/sock", Outcome::Refused,
         "cannot write '{}/sock': it is a socket", {"sock: socket"}},
        {"a folder", [](const fs::path& d) { fs::create_directory(d / "taken"); }, "{}/taken", Outcome::Refused,
         "cannot write '{}/taken': it is a folder", {"taken: folder"}},
        {"a folder's name", [](const fs::path&) {}, "{}/newdir/", Outcome::Refused,
         "cannot write '{}/newdir/': it is a folder's name, not a file's", {}},
        {"a link to a file is followed, the link kept",
         [](const fs::path& d) {
             // The link's text is relative and is read from the link's own folder. That also keeps
             // the temporary folder's path out of the expected listing.
             makeFile(d / "real.png", "old");
             fs::create_symlink("real.png", d / "link.png");
         },
         "{}/link.png", Outcome::Written, "", {"link.png -> real.png", "real.png: 'picture'"}},
        {"a link to nothing makes the file it names",
         [](const fs::path& d) { fs::create_symlink("made.png", d / "link.png"); }, "{}/link.png", Outcome::Written, "",
         {"link.png -> made.png", "made.png: 'picture'"}},
        {"a link to a named pipe",
         [](const fs::path& d) {
             ::mkfifo((d / "fifo").c_str(), 0644);
             fs::create_symlink("fifo", d / "link.png");
         },
         "{}/link.png", Outcome::Refused, "cannot write '{}/link.png': it leads to '{}/fifo', a named pipe",
         {"fifo: named pipe", "link.png -> fifo"}},
        {"links in a loop",
         [](const fs::path& d) {
             // A link may be made before what it names exists, so the loop can be closed one link
             // at a time.
             fs::create_symlink("b", d / "a");
             fs::create_symlink("a", d / "b");
         },
         "{}/a", Outcome::Refused, "cannot write '{}/a': Too many levels of symbolic links", {"a -> b", "b -> a"}},
        // A message quotes the start and the end of a long path.
        {"a name too long", [](const fs::path&) {}, "{}/" + longName, Outcome::Refused,
         "cannot write '" + longPath.substr(0, 40) + "…" + longPath.substr(longPath.size() - 39) +
             "': the name is 256 bytes long, and the folder takes at most 255",
         {}},
        {"the longest name, whose temporary name is shorter", [](const fs::path&) {}, "{}/" + longestName,
         Outcome::Written, "", {longestName + ": 'picture'"}},
        {"a missing folder", [](const fs::path&) {}, "{}/no/such/x.png", Outcome::Failed,
         "cannot write '{}/no/such/x.png': the folder '{}/no/such' does not exist", {}},
        {"a file where the folder should be", [](const fs::path& d) { makeFile(d / "plain", "x"); }, "{}/plain/x.png",
         Outcome::Failed, "cannot write '{}/plain/x.png': '{}/plain' is not a folder", {"plain: 'x'"}},
    };
    for (const Case& c : cases) {
        // The folder itself goes and is made again, so no case sees files of the one before. `dir`
        // is only a path and stays valid.
        fs::remove_all(dir);
        fs::create_directory(dir);
        // An ASSERT in a setup only leaves that lambda. The failure is recorded, and the loop
        // still goes on to the write and the comparisons.
        c.setup(dir);
        const fs::path path = inFolder(c.path, dir);
        Outcome outcome = Outcome::Written;
        std::string message;
        try {
            // The argument is evaluated first, so a path that the check throws on never reaches
            // the write.
            writeFileAtomically(checkOutputPath(path), bytesOf("picture"));
        } catch (const OutputRefused& e) {
            outcome = Outcome::Refused;
            message = e.what();
        } catch (const OutputError& e) {
            // Handlers are tried in order, so this one gets an OutputError only when it is not an
            // OutputRefused.
            outcome = Outcome::Failed;
            message = e.what();
        }
        EXPECT_EQ(outcome, c.outcome) << c.what << ": " << message;
        EXPECT_EQ(message, inFolder(c.message, dir)) << c.what;
        EXPECT_EQ(listing(dir), c.after) << c.what;
    }
}

// /dev/stdout and the like lead to a pipe through links only the kernel can follow.
TEST_F(OutputFileTest, APipeBehindAProcessLinkIsRefused) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // This entry is a link whose text looks like "pipe:[123]" and names no file on disk. Resolving
    // the text would lead nowhere; only following the link itself reaches the pipe.
    const fs::path link = "/proc/self/fd/" + std::to_string(ends[1]);
    std::string message;
    try {
        // If nothing is thrown, `message` stays empty and the comparison below fails. Both ends
        // are closed only after the check, as the link exists just while its descriptor is open.
        checkOutputPath(link);
    } catch (const OutputRefused& e) {
        message = e.what();
    }
    ::close(ends[0]);
    ::close(ends[1]);
    EXPECT_EQ(message, "cannot write '" + link.string() + "': it is a named pipe");
}

TEST_F(OutputFileTest, ADeviceNodeIsRefusedAndKept) {
    const fs::path node = dir / "null";
    // Making a device node takes a privilege that ordinary users lack, so a refusal here skips the
    // test and does not fail it.
    if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        GTEST_SKIP() << "cannot make a device node here (" << std::strerror(errno)
                     << "); named pipes and sockets take the same way";
    }
    try {
        checkOutputPath(node);
        // Reached only when the check did not throw; without it the test would pass in silence.
        ADD_FAILURE() << "a device was taken for an output";
    } catch (const OutputRefused& e) {
        EXPECT_EQ(std::string(e.what()), "cannot write '" + node.string() + "': it is a device");
    }
    // lstat looks at the node itself. Type and device number are both compared, so a regular file
    // or another device in its place would be noticed.
    struct stat st {};
    ASSERT_EQ(::lstat(node.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(st.st_rdev, makedev(1, 3));
}

// In a folder like /tmp, a link another user made may lead to any file of ours.
TEST_F(OutputFileTest, AnotherUsersLinkInASharedFolderIsNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can make a link that belongs to another user";
    const fs::path shared = dir / "shared";
    fs::create_directory(shared);
    // All permissions with the sticky bit make mode 1777, which is what /tmp has.
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    makeFile(dir / "mine.txt", "precious");
    fs::create_symlink(dir / "mine.txt", shared / "show.gif");
    // lchown changes the link; chown would follow it and give away mine.txt instead. The test runs
    // as root, so any other user id makes the link someone else's.
    ASSERT_EQ(::lchown((shared / "show.gif").c_str(), 65534, 65534), 0) << std::strerror(errno);
    try {
        checkOutputPath(shared / "show.gif");
        ADD_FAILURE() << "a planted link was followed";
    } catch (const OutputRefused& e) {
        const std::string link = (shared / "show.gif").string();
        EXPECT_EQ(std::string(e.what()),
                  "cannot write '" + link + "': '" + link + "' is another user's link in a shared folder");
    }
    // Their own link in their own shared folder, or a link in a folder not shared, is followed.
    ASSERT_EQ(::chown(shared.c_str(), 65534, 65534), 0);
    // Link and folder now have the same owner, while the folder is still shared and sticky.
    EXPECT_EQ(checkOutputPath(shared / "show.gif").resolved, dir / "mine.txt");
    // The sharing is taken away before the folder goes back to root. The last check then has
    // another user's link in root's folder again, and only the missing shared mode lets it be
    // followed.
    fs::permissions(shared, fs::perms::owner_all);
    ASSERT_EQ(::chown(shared.c_str(), 0, 0), 0);
    EXPECT_EQ(checkOutputPath(shared / "show.gif").resolved, dir / "mine.txt");
    // The listing does not go into subfolders, so the link inside is not shown. The old text in
    // mine.txt shows that following the link for a check wrote nothing.
    EXPECT_EQ(listing(dir), (std::vector<std::string>{"mine.txt: 'precious'", "shared: folder"}));
}

// Root may write anywhere but on a read-only file system; the check is the
// kernel's, so a stand-in for it shows the message on every machine.
TEST_F(OutputFileTest, AFolderThatIsNotWritableIsNamedWithTheReason) {
    FileSystemCalls readOnly = systemFileCalls();
    // Only this call is replaced, the others stay real. It sets errno before returning -1, as the
    // system's would, because the expected reason is the text for that number.
    readOnly.access = [](const char*, int) {
        errno = EROFS;
        return -1;
    };
    try {
        checkOutputPath(dir / "x.png", readOnly);
        ADD_FAILURE() << "a read-only folder was taken";
    } catch (const OutputRefused&) {
        ADD_FAILURE() << "a read-only folder is not a bad name";
    } catch (const OutputError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "cannot write '" + (dir / "x.png").string() + "': the folder '" + dir.string() +
                      "' is not writable: Read-only file system");
    }
    // The check alone must not leave a trial file behind.
    EXPECT_TRUE(listing(dir).empty());
}

// A call that fails as the disk or the file system would.
struct Failing {
    const char* what;
    FileSystemCalls calls;
    // The system's text for the error number, expected as the end of the message.
    std::string reason;
};

// `c` is set back to the system's calls before each new case, and push_back stores a copy. Each
// case built from it thus has exactly one call that misbehaves.
std::vector<Failing> failingCalls() {
    std::vector<Failing> cases;
    cases.push_back({"a full disk", testing::fullDiskCalls(), "No space left on device"});
    FileSystemCalls c = systemFileCalls();
    // The return type is spelled out because the two returns differ, ssize_t and int, and a lambda
    // cannot deduce one type from both.
    c.write = [](int fd, const void* data, std::size_t size) -> ssize_t {
        // "a new picture" has 13 bytes. A writer that carries on with the rest gets 3 through with
        // 13, 10, 7 and 4 left, then meets the quota with 1 left. One that took a short write for
        // success would miss the error.
        if (size > 3) return ::write(fd, data, 3);  // a short write first, then the quota
        errno = EDQUOT;
        return -1;
    };
    cases.push_back({"a quota reached after a short write", c, "Disk quota exceeded"});
    c = systemFileCalls();
    c.fsync = [](int) {
        errno = EIO;
        return -1;
    };
    cases.push_back({"a disk that fails to sync", c, "Input/output error"});
    c = systemFileCalls();
    // The new bytes are complete when the rename is refused, so this case also shows that a
    // finished temporary file is cleared away.
    c.rename = [](const char*, const char*) {
        errno = EACCES;
        return -1;
    };
    cases.push_back({"a rename refused", c, "Permission denied"});
    return cases;
}

// The check runs with the real calls and only the write gets the failing ones. A listing with the
// old file alone proves two things: the target was not touched, and no temporary file stayed.
TEST_F(OutputFileTest, EveryWriteErrorNamesTheFileAndTheReasonAndLeavesTheOldFile) {
    for (const Failing& f : failingCalls()) {
        fs::remove_all(dir);
        fs::create_directory(dir);
        makeFile(dir / "shot.png", "old");
        std::string message;
        try {
            writeFileAtomically(checkOutputPath(dir / "shot.png"), bytesOf("a new picture"), f.calls);
        } catch (const OutputError& e) {
            message = e.what();
        }
        EXPECT_EQ(message, "cannot write '" + (dir / "shot.png").string() + "': " + f.reason) << f.what;
        EXPECT_EQ(listing(dir), std::vector<std::string>{"shot.png: 'old'"}) << f.what;
    }
}

TEST_F(OutputFileTest, AFileSystemThatCannotSyncStillGetsTheFile) {
    FileSystemCalls noSync = systemFileCalls();
    // EINVAL is how fsync says that the file does not support syncing. Unlike EIO above it reports
    // no lost data, so the write has to go through.
    noSync.fsync = [](int) {
        errno = EINVAL;
        return -1;
    };
    writeFileAtomically(checkOutputPath(dir / "shot.png"), bytesOf("picture"), noSync);
    EXPECT_EQ(listing(dir), std::vector<std::string>{"shot.png: 'picture'"});
}

// The file at the target keeps its old bytes until the new ones are all on
// disk; two writers to one name never mix, the last to finish wins.
TEST_F(OutputFileTest, TwoWritersToOneNameNeverMix) {
    makeFile(dir / "show.gif", "old");
    const OutputTarget target = checkOutputPath(dir / "show.gif");
    {
        // Both are open on one target at once and written in turns. Sharing one temporary file
        // would interleave the words.
        OutputFile first(target), second(target);
        first.write(bytesOf("first "));
        second.write(bytesOf("second "));
        first.write(bytesOf("run"));
        second.write(bytesOf("run"));
        EXPECT_EQ(listing(dir).size(), 3u) << "two hidden temporary files beside the old one";
        // Hidden names begin with a dot, which sorts before letters, so the last entry is the
        // target itself.
        EXPECT_EQ(listing(dir).back(), "show.gif: 'old'");
        // Committed in the opposite order to opening, so the final content shows that finishing
        // last counts, not opening last.
        second.commit();
        EXPECT_EQ(listing(dir).back(), "show.gif: 'second run'");
        first.commit();
    }
    EXPECT_EQ(listing(dir), std::vector<std::string>{"show.gif: 'first run'"});
}

TEST_F(OutputFileTest, AnUnfinishedFileLeavesNothing) {
    {
        // The inner scope ends without a commit, so the destructor has to remove the temporary
        // file before the listing is taken.
        OutputFile file(checkOutputPath(dir / "show.gif"));
        file.write(bytesOf("half"));
    }
    EXPECT_TRUE(listing(dir).empty());
}

// What was written can be read back, wherever the writing position is, as
// a container's second pass reads its frames to move its index before them.
TEST_F(OutputFileTest, WhatWasWrittenIsReadBackWithoutMovingThePosition) {
    OutputFile file(checkOutputPath(dir / "show.mp4"));
    // Twelve bytes: "index-" lies at 0 to 5 and "frames" at 6 to 11.
    file.write(bytesOf("index-frames"));
    EXPECT_EQ(file.seek(0, SEEK_SET), 0);
    std::vector<std::uint8_t> got(6);
    EXPECT_EQ(file.readAt(6, got), 6u);
    EXPECT_EQ(got, bytesOf("frames"));
    // Only bytes 10 and 11 are left, so the count is 2 although the buffer holds 6. Callers must
    // go by the count; at 12, the end, it is 0 and no error.
    EXPECT_EQ(file.readAt(10, got), 2u) << "only what is there";
    EXPECT_EQ(file.readAt(12, got), 0u);
    // Lands at 0, where the seek left the position, in spite of the three reads between. It covers
    // five bytes, so the "-" at 5 stays.
    file.write(bytesOf("INDEX"));
    EXPECT_EQ(file.readAt(0, got), 6u);
    EXPECT_EQ(got, bytesOf("INDEX-"));
    file.commit();
    std::ifstream in(dir / "show.mp4", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "INDEX-frames");
}

// The path was fine when checked, and something else was put there during the run.
TEST_F(OutputFileTest, ATargetThatBecameSomethingElseIsLeftAlone) {
    const OutputTarget target = checkOutputPath(dir / "show.gif");
    OutputFile file(target);
    file.write(bytesOf("gif"));
    // Put there after the check and after the first bytes, so only a second look during commit can
    // find it. A plain rename would replace the pipe without a word.
    ASSERT_EQ(::mkfifo((dir / "show.gif").c_str(), 0644), 0);
    try {
        file.commit();
        ADD_FAILURE() << "a named pipe was replaced";
    } catch (const OutputError& e) {
        EXPECT_EQ(std::string(e.what()), "cannot write '" + (dir / "show.gif").string() + "': it has become a named pipe");
    }
}

TEST_F(OutputFileTest, TakingANameOnlyIfFreeLeavesWhateverIsThere) {
    makeFile(dir / "a.png", "older");
    ::mkfifo((dir / "b.png").c_str(), 0644);
    // This link leads to nothing. A test for existence that follows links would call the name
    // free, and the link would be lost.
    fs::create_symlink("elsewhere.png", dir / "c.png");
    fs::create_directory(dir / "d.png");
    const fs::path first = dir / "a.png";
    // Built by hand, without checkOutputPath, from one path given three times. That a.png is
    // already taken does not matter until a commit.
    OutputFile file(OutputTarget{first, first, first});
    file.write(bytesOf("new"));
    // Bare names are taken in the target's folder, as e.png in the listing shows. A refusal leaves
    // the file usable: after four of them the same bytes still go to e.png.
    for (const char* taken : {"a.png", "b.png", "c.png", "d.png"}) EXPECT_FALSE(file.commitIfFree(taken)) << taken;
    EXPECT_TRUE(file.commitIfFree("e.png"));
    EXPECT_EQ(listing(dir), (std::vector<std::string>{"a.png: 'older'", "b.png: named pipe", "c.png -> elsewhere.png",
                                                      "d.png: folder", "e.png: 'new'"}));
}

TEST_F(OutputFileTest, TwoOutputsToOneFileAreRefusedNamingBoth) {
    fs::create_directories(dir / "sub");
    fs::create_symlink("sub", dir / "alias");
    makeFile(dir / "real.png", "x");
    fs::create_symlink("real.png", dir / "link.png");
    struct Case {
        std::string a, b;
        bool same;
    };
    // No t.png is ever made here, so sameness cannot come from comparing files on disk; it has to
    // come from the paths, with dots and links resolved.
    const std::vector<Case> cases = {
        {"{}/t.png", "{}/./t.png", true},
        {"{}/t.png", "{}/sub/../t.png", true},
        {"{}/sub/t.png", "{}/alias/t.png", true},
        {"{}/link.png", "{}/real.png", true},
        {"{}/t.png", "{}/u.png", false},
        {"{}/t.png", "{}/sub/t.png", false},
    };
    for (const Case& c : cases) {
        const OutputTarget a = checkOutputPath(inFolder(c.a, dir)), b = checkOutputPath(inFolder(c.b, dir));
        // Only pointers to the targets are kept, so `a` and `b` must outlive the list.
        const std::vector<NamedOutput> outputs = {{"--shot 1:A", &a}, {"--record B", &b}};
        std::string message;
        try {
            checkDistinct(outputs);
        } catch (const OutputRefused& e) {
            message = e.what();
        }
        const std::string want =
            c.same ? "--shot 1:A and --record B would both write '" + a.identity.string() + "'; give them different names"
                   : "";
        EXPECT_EQ(message, want) << c.a << " and " << c.b;
    }
}

}  // namespace
}  // namespace vt
