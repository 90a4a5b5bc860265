#include "tools/headless/key_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "cli/command_line.h"
#include "output/file.h"
#include "platform/quoted.h"

namespace vt::headless {

namespace {

// Closes the file however the reading ends.
struct OpenFile {
    int fd;
    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
};

[[noreturn]] void cannotRead(const std::string& file, const std::string& why) {
    throw cli::UsageError("cannot read --keys-file " + quote(file) + ": " + why);
}

void checkKind(const std::string& file, const struct stat& st) {
    if (!S_ISREG(st.st_mode)) cannotRead(file, "it is " + kindOfFile(st.st_mode) + ", not a file of keys");
}

[[noreturn]] void tooLong(const std::string& file) {
    cannotRead(file, "it holds more than " + std::to_string(kMostKeyFileBytes) +
                         " bytes (1 MiB), the most a key file may hold");
}

}  // namespace

KeyScript readKeyFile(const std::string& file, const ShowTimeLimit& limit) {
    // Looked at before it is opened: opening a named pipe waits for a
    // writer, and opening a device may do something.
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) cannotRead(file, std::strerror(errno));
    checkKind(file, st);
    const OpenFile in{::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
    if (in.fd < 0) cannotRead(file, std::strerror(errno));
    // What was opened may have been put there since.
    if (::fstat(in.fd, &st) != 0) cannotRead(file, std::strerror(errno));
    checkKind(file, st);
    if (st.st_size > kMostKeyFileBytes) tooLong(file);

    KeyScriptReader reader(limit);
    std::array<char, 64 * 1024> piece;
    std::int64_t total = 0;
    try {
        for (;;) {
            const ssize_t n = ::read(in.fd, piece.data(), piece.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) cannotRead(file, std::strerror(errno));
            if (n == 0) break;
            // A file that grows while it is read is held to the same size.
            if ((total += n) > kMostKeyFileBytes) tooLong(file);
            reader.feed({piece.data(), static_cast<std::size_t>(n)});
        }
        return reader.finish();
    } catch (const KeyScriptError& e) {
        throw cli::UsageError("bad --keys-file " + quote(file) + " line " + std::to_string(e.line()) + ": " + e.what());
    }
}

}  // namespace vt::headless
