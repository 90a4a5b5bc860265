/*
 * Tests which folder a saved picture goes to and which name it gets there. The folder lookup is
 * fed from a map of variables and a settings file, both in the fixture, so the cases are set up
 * without changing the real environment. Saving uses one fixed second, so that names collide and
 * each save has to move on to the next free number. This runs on the ordinary file system and
 * again on a small FAT image, which is mounted for one test and taken down with its object; where
 * it cannot be mounted, that test is skipped with the reason.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <thread>

#include "output/file.h"
#include "output/picture_file.h"
#include "tests/disk_listing.h"
#include "tests/private_mounts.h"
#include "tests/temp_folder.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

// 2026-12-23 09:05:07, local time.
std::tm pictureSecond() {
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0, so 11 is December.
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 23;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 7;
    return t;
}

class PictureFileTest : public ::testing::Test {
protected:
    EnvironmentLookup env() const {
        // The lambda keeps `this` and looks into `vars` when called, so it must not outlive the
        // fixture. A name not in the map gives nullopt, which is not the same as an empty value.
        return [this](const std::string& name) -> std::optional<std::string> {
            auto it = vars.find(name);
            if (it == vars.end()) return std::nullopt;
            return it->second;
        };
    }
    // Replaces the whole file, so each call leaves only its own settings. HOME must point to
    // dir/home for the file to be found.
    void userDirs(const std::string& text) {
        fs::create_directories(dir / "home/.config");
        std::ofstream(dir / "home/.config/user-dirs.dirs") << text;
    }
    testing::TempFolder folder{"vt-picture-test"};
    const fs::path& dir = folder.path;
    std::map<std::string, std::string> vars;
};

// The steps build on each other: variables and files stay from one to the next, so their order
// matters.
TEST_F(PictureFileTest, TheFolderIsTheXdgPicturesFolderOrTheCurrentOne) {
    fs::create_directories(dir / "home/Bilder");
    fs::create_directories(dir / "elsewhere");
    vars["HOME"] = (dir / "home").string();
    EXPECT_EQ(picturesFolder(env()), fs::path(".")) << "no pictures folder configured";

    userDirs("# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    EXPECT_EQ(picturesFolder(env()), dir / "home/Bilder");

    userDirs("XDG_PICTURES_DIR=\"$HOME/Missing\"\n");
    EXPECT_EQ(picturesFolder(env()), fs::path(".")) << "a configured folder that does not exist";

    userDirs("XDG_PICTURES_DIR=\"$HOME/\"\n");
    EXPECT_EQ(picturesFolder(env()), fs::path(".")) << "set to the home folder means turned off";

    userDirs("XDG_PICTURES_DIR=\"" + (dir / "elsewhere").string() + "\"\n");
    EXPECT_EQ(picturesFolder(env()), dir / "elsewhere");

    // The settings file still names "elsewhere", so getting Bilder shows which of the two wins.
    vars["XDG_PICTURES_DIR"] = (dir / "home/Bilder").string();
    EXPECT_EQ(picturesFolder(env()), dir / "home/Bilder") << "the environment comes first";

    // Has to go first, or it would outrank the file tested next. The file under home/.config still
    // says "elsewhere", so Bilder can only come from the new place.
    vars.erase("XDG_PICTURES_DIR");
    vars["XDG_CONFIG_HOME"] = (dir / "config").string();
    fs::create_directories(dir / "config");
    std::ofstream(dir / "config/user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    EXPECT_EQ(picturesFolder(env()), dir / "home/Bilder") << "user-dirs.dirs under XDG_CONFIG_HOME";
}

TEST_F(PictureFileTest, NamesAreTimeStampedAndNeverOverwriteAFile) {
    const std::tm t = pictureSecond();
    EXPECT_EQ(pictureFileName(t, 1), "vantorelisas-20261223-090507.png");
    EXPECT_EQ(pictureFileName(t, 3), "vantorelisas-20261223-090507-3.png");

    // Takes the name without a number, which counts as 1, so the two saves below get 2 and 3.
    std::ofstream(dir / "vantorelisas-20261223-090507.png") << "an older picture";
    const std::vector<std::uint8_t> a = {1, 2, 3}, b = {4, 5};
    EXPECT_EQ(savePictureFile(dir, t, a), dir / "vantorelisas-20261223-090507-2.png");
    EXPECT_EQ(savePictureFile(dir, t, b), dir / "vantorelisas-20261223-090507-3.png");
    std::ifstream first(dir / "vantorelisas-20261223-090507.png");
    std::string kept;
    std::getline(first, kept);
    EXPECT_EQ(kept, "an older picture");
    EXPECT_EQ(fs::file_size(dir / "vantorelisas-20261223-090507-3.png"), 2u);
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 3) << "no temporary file is left behind";
    // A missing folder is an error and is not created.
    EXPECT_THROW(savePictureFile(dir / "no-such-folder", t, a), OutputError);
}


// A program by that name in the usual places, or empty.
fs::path findProgram(const std::string& name) {
    // Fixed folders instead of PATH, as an ordinary user's PATH may leave out the sbin ones. The
    // first match wins.
    for (const char* d : {"/usr/bin", "/usr/sbin", "/bin", "/sbin", "/usr/local/bin"}) {
        const fs::path p = fs::path(d) / name;
        if (::access(p.c_str(), X_OK) == 0) return p;
    }
    return {};
}

// Runs a program to its end with its output dropped; its exit status, or -1.
int runQuietly(const std::vector<std::string>& argv) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        std::vector<char*> args;
        // execv wants a list of pointers closed by a null. They point into `argv`, which stays
        // alive until the new program takes over.
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    // The test for a failed fork comes first, because waitpid with -1 would wait for any child.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    // A program that could not be started gives 127, from the _exit above; one ended by a signal
    // gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A FAT image mounted through FUSE for the life of the object; `error` says why not.
struct FatMount {
    FatMount(const fs::path& image, const fs::path& where) : at(where) {
        const fs::path fusefat = findProgram("fusefat"), mkfs = findProgram("mkfs.vfat");
        if (fusefat.empty() || mkfs.empty()) {
            error = "fusefat or mkfs.vfat is not installed (Debian: fusefat, dosfstools)";
            return;
        }
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            error = std::string("/dev/fuse cannot be used (") + std::strerror(errno) + ")";
            return;
        }
        // Done before the fork below, so the daemon inherits whatever this sets up for the
        // process.
        error = testing::enterPrivateMounts();
        if (!error.empty()) return;
        // resize_file needs an existing file, so an empty one is made first and then grown to 4 <<
        // 20 = 4,194,304 bytes.
        std::ofstream(image, std::ios::binary).close();
        fs::resize_file(image, 4 << 20);
        if (runQuietly({mkfs.string(), image.string()}) != 0) {
            error = "mkfs.vfat failed";
            return;
        }
        fs::create_directories(at);
        // The folder's device number before mounting. It changes once another file system lies on
        // top, which is how the loop below sees that the mount is ready.
        struct stat before {};
        ::stat(at.c_str(), &before);
        daemon = ::fork();
        if (daemon == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // no mount outlives a crashed test
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execl(fusefat.c_str(), "fusefat", "-f", "-o", "rw+", image.c_str(), at.c_str(), nullptr);
            ::_exit(127);
        }
        // At most 1000 rounds of 10 ms, about 10 s.
        for (int waited = 0; waited < 1000; ++waited) {
            struct stat now {};
            if (::stat(at.c_str(), &now) == 0 && now.st_dev != before.st_dev) {
                mounted = true;
                return;
            }
            int status = 0;
            if (::waitpid(daemon, &status, WNOHANG) == daemon) {
                // The child has been reaped, and its number may be given to another process. -1
                // keeps the destructor from waiting for it.
                daemon = -1;
                error = "fusefat could not mount the image";
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        error = "fusefat did not mount the image within 10 s";
    }
    ~FatMount() {
        // Unmounting lets the daemon end by itself, so the wait comes after it. A daemon that
        // never mounted has nothing to end it and is killed first.
        if (mounted) ::umount2(at.c_str(), 0);
        if (daemon > 0) {
            if (!mounted) ::kill(daemon, SIGKILL);
            ::waitpid(daemon, nullptr, 0);
        }
    }
    // A copy would unmount and wait a second time for the same daemon.
    FatMount(const FatMount&) = delete;
    FatMount& operator=(const FatMount&) = delete;

    fs::path at;
    pid_t daemon = -1;
    bool mounted = false;
    std::string error;
};

// FAT has no hard links; exclusive creation is all that keeps a picture.
TEST_F(PictureFileTest, SavesAndNeverOverwritesOnAFileSystemWithoutHardLinks) {
    // A local object, so it is unmounted before the fixture removes the folder that holds the
    // image and the mount point.
    const FatMount fat(dir / "fat.img", dir / "fat");
    if (!fat.mounted) GTEST_SKIP() << fat.error << "; the same calls are tested on this machine's own file system";
    const fs::path older = fat.at / "vantorelisas-20261223-090507.png";
    std::ofstream(older) << "an older picture";
    // Proves that the mount really lacks hard links; otherwise the test would only repeat the one
    // above. errno is read straight after, before another call can change it.
    ASSERT_NE(::link(older.c_str(), (fat.at / "linked").c_str()), 0) << "this FAT has hard links after all";
    ASSERT_EQ(errno, EPERM);

    const std::tm t = pictureSecond();
    const std::vector<std::uint8_t> a = {'f', 'i', 'r', 's', 't'}, b = {'n', 'e', 'x', 't'};
    EXPECT_EQ(savePictureFile(fat.at, t, a), fat.at / "vantorelisas-20261223-090507-2.png");
    EXPECT_EQ(savePictureFile(fat.at, t, b), fat.at / "vantorelisas-20261223-090507-3.png");
    // Exactly three entries, so no temporary file is left here either. "-2.png" comes before
    // ".png" because "-" sorts before ".".
    EXPECT_EQ(testing::listing(fat.at), (std::vector<std::string>{"vantorelisas-20261223-090507-2.png: 'first'",
                                                                  "vantorelisas-20261223-090507-3.png: 'next'",
                                                                  "vantorelisas-20261223-090507.png: 'an older picture'"}));
}

}  // namespace
}  // namespace vt
