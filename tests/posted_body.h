/*
 * Listens on a loopback port picked by the system, which the test reads from the object and passes
 * to the page. Connections are then taken one at a time, each read up to its declared length and
 * answered, until a POST has come whole. One deadline covers both the waiting and the reading, so
 * a slow client uses up the caller's time and cannot extend it.
 */
#pragma once
// A listener on the loopback interface that takes one HTTP POST and keeps
// its body: how a page in a headless browser hands its results to a test.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <optional>
#include <string>

namespace vt::testing {

// Owns the listening socket for its whole life; a client that connects before the body is asked
// for waits in the socket's queue.
class PostedBody {
public:
    PostedBody() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // The address still has port 0 here, which makes bind choose a free one; getsockname then
        // writes the chosen port back into it. A failure at any step leaves the public port at 0.
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd_, 4) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            return;
        }
        port = ntohs(address.sin_port);
    }
    ~PostedBody() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor a second time.
    PostedBody(const PostedBody&) = delete;
    PostedBody& operator=(const PostedBody&) = delete;

    // The body of the first POST that comes within `seconds`; nothing if none
    // came whole. Other requests are answered and passed over.
    std::optional<std::string> take(double seconds) {
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(seconds));
        // Without a listener this returns at once instead of waiting out the time.
        while (port != 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd p{fd_, POLLIN, 0};
            // A timeout or an interrupting signal goes back to the deadline check, which decides
            // whether to go on.
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            std::string request;
            const auto body = readRequest(client, deadline, request);
            // The allowed origin lets a page loaded from elsewhere read the answer. It is sent
            // even when the request came incomplete.
            const char reply[] = "HTTP/1.1 204 No Content\r\nAccess-Control-Allow-Origin: *\r\nConnection: close\r\n\r\n";
            // The size less one leaves out the closing NUL, and MSG_NOSIGNAL keeps a client that
            // has already gone from killing the test with SIGPIPE.
            [[maybe_unused]] const auto sent = ::send(client, reply, sizeof reply - 1, MSG_NOSIGNAL);
            ::close(client);
            if (body && request.rfind("POST ", 0) == 0) return body;
        }
        return std::nullopt;
    }

    int port = 0;  // 0: no listener could be made

private:
    static std::optional<std::string> readRequest(int client, std::chrono::steady_clock::time_point deadline,
                                                  std::string& request) {
        std::string bytes;
        std::size_t headerEnd = std::string::npos, length = 0;
        char buf[1 << 16];
        for (;;) {
            // Tested before each read, because the body may arrive in the same piece as the
            // headers. Bytes past the declared length are dropped, and with no declared length the
            // body is empty.
            if (headerEnd != std::string::npos && bytes.size() >= headerEnd + length) {
                return bytes.substr(headerEnd, length);
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{client, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
            const ssize_t n = ::recv(client, buf, sizeof buf, 0);
            // Zero means the client closed before the body was whole.
            if (n <= 0) return std::nullopt;
            bytes.append(buf, static_cast<std::size_t>(n));
            if (headerEnd != std::string::npos) continue;
            const auto end = bytes.find("\r\n\r\n");
            if (end == std::string::npos) continue;
            // Skips the blank line. For "POST / HTTP/1.1", "Content-Length: 5" and "hello", end is
            // 34, the body starts at 38 and is whole at 43 bytes.
            headerEnd = end + 4;
            request = bytes.substr(0, end);
            // Header names may come in any case, so the search runs on a lowered copy.
            std::string lower = request;
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const auto at = lower.find("\r\ncontent-length:");
            // 17 is the length of the text searched for, line break and colon included; stoul
            // skips the space after it and stops at the line's end.
            if (at != std::string::npos) length = std::stoul(lower.substr(at + 17));
        }
    }

    int fd_ = -1;
};

}  // namespace vt::testing
