#include "output/folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "output/file.h"
#include "platform/quoted.h"

namespace vt {

namespace fs = std::filesystem;

OutputFolder::OutputFolder(fs::path path) : path_(std::move(path)) {
    // The missing folders, innermost first, up to the first one that is there.
    std::vector<fs::path> missing;
    for (fs::path p = path_; !p.empty(); p = p.parent_path()) {
        struct stat st {};
        if (::stat(p.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) break;
            if (p == path_) throw OutputRefused("cannot write into " + quote(p.string()) + ": it is not a folder");
            throw OutputError("cannot make the folder " + quote(path_.string()) + ": " + quote(p.string()) +
                              " is not a folder");
        }
        if (errno != ENOENT) {
            throw OutputError("cannot make the folder " + quote(path_.string()) + ": " + std::strerror(errno));
        }
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0777) == 0) {
            made_.push_back(*it);
        } else if (errno != EEXIST) {
            const int err = errno;
            for (auto made = made_.rbegin(); made != made_.rend(); ++made) ::rmdir(made->c_str());
            throw OutputError("cannot make the folder " + quote(path_.string()) + ": " + std::strerror(err));
        }
    }
}

OutputFolder::~OutputFolder() {
    if (keep_) return;
    // rmdir leaves a folder that has anything in it.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) ::rmdir(it->c_str());
}

}  // namespace vt
