#pragma once
// The command lines of our programs, parsed the way people expect: getopt_long
// over one table of options per program, -h/--help and -V/--version in every
// one, unambiguous prefixes of long names, "--name=value" or "--name value",
// and "--" ending the options. None of the programs takes operands. An option
// with a value is given once, unless it is one that may be repeated: a second
// value would otherwise replace the first without a word.
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vt::cli {

// A bad command line; what() is one line naming the argument at fault and
// quoting its value as quote() does.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

struct Option {
    const char* name;           // long name, without the dashes
    char shortName = 0;         // 0: the long name only
    const char* valueName = nullptr;  // nullptr: takes no value
    const char* help = "";      // for --help, wrapped to 80 columns
    // Takes the value (empty for an option without one); throws UsageError
    // when the value is bad.
    std::function<void(std::string_view value)> apply;
    bool repeats = false;  // may be given more than once, each value adding to the last
};

struct Program {
    const char* name;
    const char* synopsis;  // what follows the name in the usage line
    const char* summary;   // one line on what it does
    const char* notes;     // after the options; may be empty
};

enum class Request { Run, Help, Version };

// An option's value as a whole number from `low` to `high`; a UsageError
// naming the option otherwise.
long wholeNumber(const char* option, std::string_view value, long low, long high);

// Applies the options in the order given. Throws UsageError. Uses the C
// library's getopt state, so only one thread may parse at a time.
Request parse(int argc, char* argv[], std::span<const Option> options);

std::string helpText(const Program& program, std::span<const Option> options);
// The version and the licence line.
std::string versionText(const Program& program);

// Writes `text` to standard output and flushes it; false when it could not
// all be written (a full disk, a closed pipe).
bool writeOut(std::string_view text);

// The start of main(): parses, answers --help and --version, reports a usage
// error in one line with status 2. `checkTogether`, when given, runs after a
// parse that leaves the program to run, and throws UsageError for options
// that do not go together. Returns the exit status when the program is to end
// now; nothing when it is to run.
std::optional<int> startProgram(const Program& program, int argc, char* argv[], std::span<const Option> options,
                                const std::function<void()>& checkTogether = {});

}  // namespace vt::cli
