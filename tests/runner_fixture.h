#pragma once
// The vantorelisas-headless program, run as a child process from the build
// tree in a folder of the test's own.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/disk_listing.h"
#include "tests/run_program.h"
#include "tests/temp_folder.h"

namespace vt::testing {

namespace fs = std::filesystem;

using Result = ProgramResult;
constexpr auto readFile = readWholeFile;

inline fs::path toolPath() {
    // The test binary is in build/<dir>/tests, the program in build/<dir>.
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "vantorelisas-headless";
}

class RunnerTest : public ::testing::Test {
protected:

    struct Child {
        pid_t pid = -1;
        std::string outFile, errFile;
    };

    // Starts the program in the test's folder; stderr goes to `errFd` when
    // given, else to a file that finish() reads.
    Child start(const std::vector<std::string>& args, int errFd = -1, const std::string& tag = "") const {
        const fs::path tool = toolPath();
        Child child;
        if (!fs::exists(tool)) {
            ADD_FAILURE() << tool << " is not built";
            return child;
        }
        child.outFile = (dir / (".stdout" + tag)).string();
        child.errFile = (dir / (".stderr" + tag)).string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, child.outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (errFd >= 0) {
            posix_spawn_file_actions_adddup2(&actions, errFd, 2);
        } else {
            posix_spawn_file_actions_addopen(&actions, 2, child.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
        std::vector<std::string> argv{tool.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> cargv;
        for (auto& a : argv) cargv.push_back(a.data());
        cargv.push_back(nullptr);
        // Relative outputs land in the test's directory.
        posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
        const int rc = posix_spawn(&child.pid, tool.c_str(), &actions, nullptr, cargv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            ADD_FAILURE() << "cannot start " << tool;
            child.pid = -1;
        }
        return child;
    }

    Result finish(const Child& child) const {
        Result r;
        if (child.pid < 0) return r;
        int status = 0;
        ::waitpid(child.pid, &status, 0);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        r.out = readFile(child.outFile);
        r.err = readFile(child.errFile);
        fs::remove(child.outFile);
        fs::remove(child.errFile);
        return r;
    }

    Result run(const std::vector<std::string>& args) const { return finish(start(args)); }

    std::vector<std::string> filesIn(const fs::path& d) const { return namesIn(d); }

    TempFolder folder{"vt-runner-test"};
    const fs::path& dir = folder.path;
};

// The lines of the program's own messages (not the trace).
inline std::vector<std::string> messages(const std::string& err) {
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("vantorelisas-headless: ", 0) == 0) lines.push_back(line.substr(23));
    }
    return lines;
}

inline int countLines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

}  // namespace vt::testing
