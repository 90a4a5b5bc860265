#pragma once
// The files the programs write. A path is checked before anything is made;
// the bytes go to a temporary file of a unique name in the target's folder,
// are flushed to disk, and only then take the target's name. A failed run
// leaves nothing behind, and two runs writing one name never mix their bytes.
//
// At the path there may be nothing or a regular file (which is replaced). A
// symbolic link is followed: the file it leads to is written and the link is
// kept; but not another user's link in a folder everyone may write to. A
// folder, a device, a named pipe or a socket is refused.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>

namespace vt {

// A file could not be written; what() is one line naming the file and the reason.
class OutputError : public std::runtime_error {
public:
    explicit OutputError(const std::string& message) : std::runtime_error(message) {}
};

// The path can never take the file: something other than a file is there,
// the name is too long, or another output already goes there.
class OutputRefused : public OutputError {
public:
    using OutputError::OutputError;
};

// What is at a path with that mode, for messages: "a folder", "a device",
// "a named pipe", "a socket"...
std::string kindOfFile(mode_t mode);

// "cannot write 'PATH': WHY", the one line every failed output says.
std::string cannotWrite(const std::filesystem::path& path, const std::string& why);

// The calls that put an output on disk; tests pass their own to make one fail.
struct FileSystemCalls {
    ssize_t (*write)(int fd, const void* data, std::size_t size);
    int (*fsync)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*access)(const char* path, int mode);  // effective ids, as faccessat(AT_EACCESS)
};
const FileSystemCalls& systemFileCalls();

struct OutputTarget {
    std::filesystem::path given;     // as the user named it, for messages
    std::filesystem::path resolved;  // where the file goes, symbolic links followed
    std::filesystem::path identity;  // resolved, from the root, through no links: one per file
};

// Checks that a file can be put at `path`: after following links nothing or
// a regular file is there, and its folder exists, is writable and takes a
// name that long. Throws OutputRefused, or OutputError for a folder missing
// or not writable.
OutputTarget checkOutputPath(const std::filesystem::path& path, const FileSystemCalls& calls = systemFileCalls());

// An output as the command line named it ("--shot 2:title.png").
struct NamedOutput {
    std::string label;
    const OutputTarget* target;
};
// Throws OutputRefused naming both when two outputs would be one file.
void checkDistinct(std::span<const NamedOutput> outputs);

// One output being written.
class OutputFile {
public:
    // Makes the temporary file in the target's folder. Throws OutputError.
    explicit OutputFile(OutputTarget target, const FileSystemCalls& calls = systemFileCalls());
    ~OutputFile();  // removes the temporary file unless it was put in place
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Writes at the current position; throws OutputError.
    void write(std::span<const std::uint8_t> bytes);
    // Moves the position as lseek does, for formats that go back to fill in
    // sizes; returns the new position. Throws OutputError.
    std::int64_t seek(std::int64_t offset, int whence);
    std::int64_t size() const;  // bytes written so far; throws OutputError
    // Reads what was written at `offset` into `bytes`, leaving the position
    // as it is; returns how many were there. Throws OutputError.
    std::size_t readAt(std::int64_t offset, std::span<std::uint8_t> bytes) const;
    // Flushes to disk and takes the target's name, replacing the regular
    // file there. Throws OutputError.
    void commit();
    // Flushes to disk and takes `name` in the same folder only if nothing has
    // that name: false when it is taken. Throws OutputError.
    bool commitIfFree(const std::string& name);

    const OutputTarget& target() const { return target_; }

private:
    [[noreturn]] void fail(int err) const;
    void flush();

    OutputTarget target_;
    const FileSystemCalls& calls_;
    std::string tempPath_;
    int fd_ = -1;
    bool placed_ = false;
};

// The whole file at once.
void writeFileAtomically(const OutputTarget& target, std::span<const std::uint8_t> bytes,
                         const FileSystemCalls& calls = systemFileCalls());
void writeFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace vt
