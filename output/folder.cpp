#include "output/folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "output/file.h"
#include "platform/quoted.h"

namespace vt {

namespace fs = std::filesystem;

namespace {

// The folder a folder's path names it in: "a" for "a/b" and "a/b/", "." for "b".
fs::path parentOf(fs::path path) {
    while (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
    const fs::path parent = path.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

}  // namespace

OutputFolder::OutputFolder(fs::path path) : path_(std::move(path)) {
    const auto cannotMake = [&](const std::string& why) {
        return OutputError("cannot make the folder " + quote(path_.string()) + ": " + why);
    };
    struct stat st {};
    for (int attempt = 0;; ++attempt) {
        if (::stat(path_.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                throw OutputRefused("cannot write into " + quote(path_.string()) + ": it is not a folder");
            return;
        }
        if (errno != ENOENT) throw cannotMake(std::strerror(errno));
        if (::mkdir(path_.c_str(), 0777) == 0) {
            made_ = true;
            return;
        }
        if (errno == ENOENT) throw cannotMake("the folder " + quote(parentOf(path_).string()) + " does not exist");
        if (errno != EEXIST) throw cannotMake(std::strerror(errno));
        // Nothing to stat, yet something by that name: a link that leads
        // nowhere, or a folder someone else made meanwhile (look again).
        if (::lstat(path_.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            throw cannotMake("it is a link that leads nowhere");
        if (attempt == 2) throw cannotMake(std::strerror(EEXIST));
    }
}

OutputFolder::~OutputFolder() {
    // rmdir leaves a folder that has anything in it.
    if (made_ && !keep_) ::rmdir(path_.c_str());
}

}  // namespace vt
