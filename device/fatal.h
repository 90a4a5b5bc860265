#pragma once
// The two ways the show stops early: a fatal device error, and endProgram().
// Both unwind the whole call chain to program entry, which closes the display.
#include <stdexcept>
#include <string>

namespace vt {

// An argument outside a device operation's limits. what() is the message the
// user sees: "Illegal function call", "Overflow" or "Out of memory".
class FatalError : public std::runtime_error {
public:
    explicit FatalError(const std::string& message) : std::runtime_error(message) {}
};

inline constexpr const char* kIllegalFunctionCall = "Illegal function call";
inline constexpr const char* kOverflow = "Overflow";
inline constexpr const char* kOutOfMemory = "Out of memory";

[[noreturn]] inline void illegalFunctionCall() { throw FatalError(kIllegalFunctionCall); }

// endProgram(): the show ends at once with exit status 0. Also thrown by a
// platform when the user closes the window or the process gets SIGTERM, and by
// the headless platform when its virtual time runs out.
struct ProgramEnd {
    int status = 0;
};

}  // namespace vt
