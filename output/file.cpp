/*
 * Checks output paths, and writes files under a temporary name that is renamed into place at the
 * end. checkOutputPath() yields an OutputTarget: OutputFile builds its names from resolved,
 * messages use given, and checkDistinct() compares identity. An OutputFile accepts writes, seeks
 * and reads until commit() or commitIfFree() closes its descriptor; its destructor unlinks the
 * temporary file unless placed_ is set. Write, fsync, rename and the access test go through
 * FileSystemCalls, so those can be replaced.
 */
#include "output/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/quoted.h"

namespace vt {

namespace fs = std::filesystem;

std::string cannotWrite(const fs::path& path, const std::string& why) {
    return "cannot write " + quote(path.string()) + ": " + why;
}

std::string kindOfFile(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "not a regular file";
}

namespace {

[[noreturn]] void failWriting(const fs::path& path, int err) {
    throw OutputError(cannotWrite(path, std::strerror(err)));
}

fs::path folderOf(const fs::path& file) {
    fs::path folder = file.parent_path();
    // A bare name such as out.png has an empty parent path, which the system calls would not
    // accept as a folder.
    return folder.empty() ? fs::path(".") : folder;
}

// A link someone else put in a folder everyone may write to, such as /tmp,
// may lead anywhere they like; the kernel does not follow those either.
bool plantedLink(const fs::path& link, const struct stat& st) {
    struct stat folder {};
    // When the folder cannot be examined the link is not blamed; the later checks report what is
    // wrong with the path.
    if (::stat(folderOf(link).c_str(), &folder) != 0) return false;
    // Sticky and writable by everyone, as with mode 1777. In such a folder only links owned by
    // this process's effective user or by the folder's owner are followed.
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return shared && st.st_uid != ::geteuid() && st.st_uid != folder.st_uid;
}

// The name the path leads to, its symbolic links followed; whatever stops
// the walk is for the caller to find.
fs::path followLinks(const fs::path& given) {
    constexpr int kMostLinks = 40;  // as the kernel allows in one path
    fs::path p = given;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        // Also ends at a name where nothing exists, so a dangling link gives the name of the file
        // to create.
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        // Forty links are followed; finding a forty-first throws, which also ends a loop of links.
        if (hops == kMostLinks) throw OutputRefused(cannotWrite(given, std::strerror(ELOOP)));
        if (plantedLink(p, st)) {
            throw OutputRefused(cannotWrite(given, quote(p.string()) + " is another user's link in a shared folder"));
        }
        std::error_code ec;
        const fs::path link = fs::read_symlink(p, ec);
        if (ec) throw OutputError(cannotWrite(given, ec.message()));
        // A relative link starts from the folder that holds it: /a/b pointing to c/d leads to
        // /a/c/d.
        p = link.is_absolute() ? link : p.parent_path() / link;
    }
}

// A hidden name beside the target, never much longer than 76 bytes so that
// it fits wherever the target's name does.
std::string tempPrefix(const std::string& name) {
    constexpr std::size_t kMostNameBytes = 64;
    // name[n] is the first byte left out. If bytes 63 and 64 form one character, n steps back from
    // 64 to 63 and the whole character is dropped.
    std::size_t n = std::min(name.size(), kMostNameBytes);
    // Not in the middle of a UTF-8 character.
    while (n > 0 && n < name.size() && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
    // Built by appends: GCC 12 at -O3 warns falsely (-Wrestrict) on "." + string.
    std::string prefix(1, '.');
    prefix.append(name, 0, n);
    prefix.append(".tmp-");
    return prefix;
}

// Creates a new file `prefix` + six random letters in `folder`, like mkstemp
// but with the mode an ordinary new file gets. -1 with errno on failure.
int createUnique(const fs::path& folder, const std::string& prefix, std::string& path) {
    constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix;
        for (int i = 0; i < 6; ++i) name += kLetters[random() % kLetters.size()];
        const std::string candidate = (folder / name).string();
        // Readable too: a video's container reads its frames back to put its index first.
        const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) path = candidate;
        // Only a name already taken is worth another try; any other error would come again, and
        // goes back with errno as open() set it.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

const FileSystemCalls& systemFileCalls() {
    // Static because OutputFile keeps a reference to the table, not a copy.
    static const FileSystemCalls calls{
        ::write, ::fsync, ::rename,
        [](const char* path, int mode) { return ::faccessat(AT_FDCWD, path, mode, AT_EACCESS); }};
    return calls;
}

// Looks first at what is at the path, then at the folder, then at the lengths, and builds the
// identity last. It creates nothing, and what it finds can change before the file is written, so
// commit() looks at the target again.
OutputTarget checkOutputPath(const fs::path& path, const FileSystemCalls& calls) {
    if (path.empty()) throw OutputRefused("cannot write a file without a name");
    const fs::path resolved = followLinks(path);
    const auto refuse = [&](const std::string& what) {
        if (resolved == path) throw OutputRefused(cannotWrite(path, "it is " + what));
        throw OutputRefused(cannotWrite(path, "it leads to " + quote(resolved.string()) + ", " + what));
    };
    struct stat st {};
    // ENOENT, ENOTDIR and ENAMETOOLONG are let through here, since a new file may simply not exist
    // yet and the checks below give a clearer reason for the rest.
    if (::lstat(resolved.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) refuse(kindOfFile(st.st_mode));
    } else if (errno != ENOENT && errno != ENOTDIR && errno != ENAMETOOLONG) {
        failWriting(path, errno);
    } else if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        // Only the kernel can follow links such as /dev/stdout to a pipe.
        throw OutputRefused(cannotWrite(path, "it is " + kindOfFile(st.st_mode)));
    }
    const fs::path name = resolved.filename();
    // A path ending in a slash has an empty filename, so new/ is refused even when no such folder
    // exists.
    if (name.empty() || name == "." || name == "..") refuse("a folder's name, not a file's");

    const fs::path folder = folderOf(resolved);
    struct stat fst {};
    if (::stat(folder.c_str(), &fst) != 0) {
        if (errno == ENOENT) throw OutputError(cannotWrite(path, "the folder " + quote(folder.string()) + " does not exist"));
        throw OutputError(cannotWrite(path, "the folder " + quote(folder.string()) + ": " + std::strerror(errno)));
    }
    if (!S_ISDIR(fst.st_mode)) throw OutputError(cannotWrite(path, quote(folder.string()) + " is not a folder"));
    // Making and renaming entries in a folder needs both write and search permission on it.
    if (calls.access(folder.c_str(), W_OK | X_OK) != 0) {
        throw OutputError(cannotWrite(path, "the folder " + quote(folder.string()) + " is not writable: " +
                                                std::strerror(errno)));
    }
    // pathconf gives -1 when there is no fixed limit or it cannot tell, and the test is then
    // skipped. The limit is in bytes, so a name in accented letters reaches it with fewer
    // characters.
    const long mostName = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    const std::size_t nameBytes = name.string().size();
    if (mostName > 0 && nameBytes > static_cast<std::size_t>(mostName)) {
        throw OutputRefused(cannotWrite(path, "the name is " + std::to_string(nameBytes) +
                                                  " bytes long, and the folder takes at most " +
                                                  std::to_string(mostName)));
    }
    // PATH_MAX includes the terminating null byte, hence >= here and one less in the message.
    if (resolved.string().size() >= PATH_MAX) {
        throw OutputRefused(cannotWrite(path, "the path is longer than " + std::to_string(PATH_MAX - 1) + " bytes"));
    }
    // Asks the file system itself, for a name limit that pathconf did not report.
    if (::lstat(resolved.c_str(), &st) != 0 && errno == ENAMETOOLONG) refuse("a name too long for its folder");
    std::error_code ec;
    // canonical() needs a path that exists and the file may not, so only the folder is made
    // canonical. With a folder sub, sub/../out.png and out.png get the same identity.
    const fs::path realFolder = fs::canonical(folder, ec);
    if (ec) throw OutputError(cannotWrite(path, ec.message()));
    return {path, resolved, realFolder / name};
}

void checkDistinct(std::span<const NamedOutput> outputs) {
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        // j stays below i, so each pair is compared once and the message names the earlier output
        // first.
        for (std::size_t j = 0; j < i; ++j) {
            if (outputs[i].target->identity != outputs[j].target->identity) continue;
            throw OutputRefused(outputs[j].label + " and " + outputs[i].label + " would both write " +
                                quote(outputs[i].target->identity.string()) + "; give them different names");
        }
    }
}

OutputFile::OutputFile(OutputTarget target, const FileSystemCalls& calls)
    : target_(std::move(target)), calls_(calls) {
    // The temporary file shares the target's folder because rename() cannot move a file between
    // file systems. If creation fails there is nothing to remove, and the destructor does not run.
    fd_ = createUnique(folderOf(target_.resolved), tempPrefix(target_.resolved.filename().string()), tempPath_);
    if (fd_ < 0) failWriting(target_.given, errno);
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
    // placed_ is set only after a successful rename, so a failed commit still has its temporary
    // file removed here.
    if (!placed_) ::unlink(tempPath_.c_str());
}

void OutputFile::write(std::span<const std::uint8_t> bytes) {
    // fd_ is -1 once flush() has run, so a write after a commit ends here.
    if (fd_ < 0) failWriting(target_.given, EBADF);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = calls_.write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failWriting(target_.given, errno);
        // A zero result would repeat this loop for ever, so it is reported as a full disk.
        if (n == 0) failWriting(target_.given, ENOSPC);
        // write() may take only part of the data: if 4096 of 10000 bytes go out, the next call
        // starts at byte 4096 with 5904 left.
        done += static_cast<std::size_t>(n);
    }
}

std::int64_t OutputFile::seek(std::int64_t offset, int whence) {
    if (fd_ < 0) failWriting(target_.given, EBADF);
    const off_t at = ::lseek(fd_, static_cast<off_t>(offset), whence);
    if (at < 0) failWriting(target_.given, errno);
    return at;
}

std::int64_t OutputFile::size() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) failWriting(target_.given, fd_ < 0 ? EBADF : errno);
    return st.st_size;
}

std::size_t OutputFile::readAt(std::int64_t offset, std::span<std::uint8_t> bytes) const {
    if (fd_ < 0) failWriting(target_.given, EBADF);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failWriting(target_.given, errno);
        // End of file: asking for 20 bytes at offset 90 of a 100-byte file returns 10.
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void OutputFile::flush() {
    if (fd_ < 0) return;
    const int fd = fd_;
    // Cleared before anything can fail, so that the destructor does not close the same number
    // again; by then it could belong to another file.
    fd_ = -1;
    // Some file systems cannot sync at all; the bytes are written all the same.
    if (calls_.fsync(fd) != 0 && errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        const int err = errno;
        ::close(fd);
        failWriting(target_.given, err);
    }
    // After EINTR, Linux has already released the descriptor, so close() is not repeated.
    if (::close(fd) != 0 && errno != EINTR) failWriting(target_.given, errno);
}

void OutputFile::commit() {
    // The sync comes before the rename, so that the target's name is not given to a file whose
    // bytes have yet to reach the disk.
    flush();
    // Checked before the run, but the run may have taken a while.
    struct stat st {};
    // lstat, not stat: a symbolic link that has appeared here counts as something else, where
    // rename() would replace the link itself.
    if (::lstat(target_.resolved.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        throw OutputError(cannotWrite(target_.given, "it has become " + kindOfFile(st.st_mode)));
    }
    if (calls_.rename(tempPath_.c_str(), target_.resolved.c_str()) != 0) failWriting(target_.given, errno);
    placed_ = true;
}

// When the name is taken, the temporary file stays and placed_ is still false, so the caller can
// try another name; flush() then returns at once because the descriptor is closed.
bool OutputFile::commitIfFree(const std::string& name) {
    flush();
    // Exclusive creation claims the name on every file system, hard links or not;
    // the finished file then takes the place of the empty one.
    const fs::path path = folderOf(target_.resolved) / name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0 && errno == EEXIST) return false;
    if (fd < 0) failWriting(path, errno);
    ::close(fd);
    if (calls_.rename(tempPath_.c_str(), path.c_str()) != 0) {
        // errno is saved because unlink() may change it. The empty file that claimed the name is
        // removed, so the name is free again.
        const int err = errno;
        ::unlink(path.c_str());
        failWriting(path, err);
    }
    placed_ = true;
    return true;
}

void writeFileAtomically(const OutputTarget& target, std::span<const std::uint8_t> bytes,
                         const FileSystemCalls& calls) {
    // If write() or commit() throws, the destructor of file removes the temporary file and
    // whatever was at the target stays.
    OutputFile file(target, calls);
    file.write(bytes);
    file.commit();
}

void writeFileAtomically(const fs::path& path, std::span<const std::uint8_t> bytes) {
    writeFileAtomically(checkOutputPath(path), bytes);
}

}  // namespace vt
