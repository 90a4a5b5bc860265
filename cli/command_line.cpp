/*
 * Turns one table of options into a parsed command line, a help text and one-line error messages.
 * startProgram calls parse, then the caller's own check of options against each other, and hands
 * back an exit status or nothing. parse builds getopt_long's tables from the options, scans the
 * arguments and passes each value to its option's apply, so results land wherever that function
 * writes them. Every refusal travels as a UsageError, which startProgram prints. The scan runs on
 * getopt's process-wide variables, which parse resets first.
 */
#include "cli/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/quoted.h"
#include "vt_version.h"

namespace vt::cli {

namespace {

// Options without a letter are told apart by values above any character.
constexpr int kFirstLongOnly = 256;

// apply stays empty in these two, and calling it would throw, so parse recognises them by address
// and returns before it gets that far.
const Option kHelp{"help", 'h', nullptr, "show this text and exit", {}};
const Option kVersion{"version", 'V', nullptr, "show the version and exit", {}};

// The program's own options, then --help and --version.
std::vector<const Option*> withStandardOptions(std::span<const Option> options) {
    // Pointers, not copies: the caller's options must outlive the list. They come first, so an
    // option has the same index in both.
    std::vector<const Option*> all;
    for (const Option& o : options) all.push_back(&o);
    all.push_back(&kHelp);
    all.push_back(&kVersion);
    return all;
}

// The number getopt_long returns for an option: its letter, at most 255 through unsigned char, or
// 256 plus its index. An option without a letter at index 2 gives 258, so the two kinds cannot
// meet.
int valueOf(const Option& o, std::size_t index) {
    return o.shortName != 0 ? static_cast<unsigned char>(o.shortName) : kFirstLongOnly + static_cast<int>(index);
}

// Why getopt_long refused a long option it could not match: none or several.
std::string unmatched(std::string_view arg, const std::vector<const Option*>& all) {
    std::string_view name = arg.substr(2);
    name = name.substr(0, name.find('='));
    std::string candidates;
    int count = 0;
    for (const Option* o : all) {
        // Where both --record and --record-scale exist, --rec fits the two and lists them. A name
        // given in full does not get here: getopt_long prefers an exact match to a prefix.
        if (std::string_view(o->name).starts_with(name)) {
            candidates += (count++ == 0 ? " " : ", ");
            candidates += std::string("--") + o->name;
        }
    }
    if (count > 1) return "option " + quote(arg) + " is ambiguous; it could be" + candidates + " (see --help)";
    return "unknown option " + quote(arg) + " (see --help)";
}

// Appends `words` to `out`, wrapped so that no line passes `width`; every
// line after the first starts at column `indent`.
void appendWrapped(std::string& out, std::string_view words, std::size_t indent, std::size_t width) {
    std::size_t column = indent;
    bool first = true;
    for (std::size_t pos = 0; pos < words.size();) {
        const std::size_t start = words.find_first_not_of(' ', pos);
        if (start == std::string_view::npos) break;
        const std::size_t stop = std::min(words.find(' ', start), words.size());
        const std::string_view word = words.substr(start, stop - start);
        pos = stop;
        // The 1 is the space before the word. At column 74 with width 80, a five-letter word still
        // fits, ending at 80; a six-letter one starts the next line.
        if (!first && column + 1 + word.size() > width) {
            out += '\n';
            out.append(indent, ' ');
            column = indent;
        } else if (!first) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        first = false;
    }
    out += '\n';
}

}  // namespace

Request parse(int argc, char* argv[], std::span<const Option> options) {
    const std::vector<const Option*> all = withStandardOptions(options);
    std::vector<option> table;
    std::vector<int> values;
    // ':' first: a missing value is told apart from an unknown option.
    std::string letters = ":";
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Option& o = *all[i];
        const int hasArg = o.valueName != nullptr ? required_argument : no_argument;
        values.push_back(valueOf(o, i));
        table.push_back({o.name, hasArg, nullptr, values.back()});
        if (o.shortName != 0) {
            letters += o.shortName;
            if (hasArg == required_argument) letters += ':';
        }
    }
    table.push_back({nullptr, 0, nullptr, 0});
    const auto byValue = [&](int value) -> const Option* {
        for (std::size_t i = 0; i < all.size(); ++i)
            if (values[i] == value) return all[i];
        return nullptr;
    };

    optind = 0;  // a fresh scan, even when an earlier one stopped halfway
    opterr = 0;  // our own messages, one line each
    // The value each option took first, for one given twice.
    std::vector<std::optional<std::string>> given(all.size());
    for (;;) {
        const int c = getopt_long(argc, argv, letters.c_str(), table.data(), nullptr);
        if (c == -1) break;
        if (c == ':') throw UsageError(std::string("--") + byValue(optopt)->name + " needs a value (see --help)");
        if (c == '?') {
            // A long option's refusal leaves optind just past it.
            if (optopt == 0) throw UsageError(unmatched(argv[optind - 1], all));
            // A letter of ours is never refused; a value of ours is a long
            // option given a value it does not take.
            if (const Option* o = byValue(optopt))
                throw UsageError(std::string("--") + o->name + " takes no value, but was given " +
                                 quote(argv[optind - 1]));
            throw UsageError("unknown option " + quote(std::string("-") + static_cast<char>(optopt)) + " (see --help)");
        }
        const Option* o = byValue(c);
        // The answer comes at once: options before it are already applied, and arguments after it
        // are not looked at.
        if (o == &kHelp) return Request::Help;
        if (o == &kVersion) return Request::Version;
        const std::string_view value = optarg != nullptr ? std::string_view(optarg) : std::string_view();
        if (o->valueName != nullptr && !o->repeats) {
            auto& first = given[static_cast<std::size_t>(std::find(all.begin(), all.end(), o) - all.begin())];
            // An optional, so that an empty first value (--name=) counts as given too. The test
            // comes before apply, so a refused second value changes nothing.
            if (first)
                throw UsageError(std::string("--") + o->name + " given twice, " + quote(*first) + " and " +
                                 quote(value) + ": it takes one value");
            first = std::string(value);
        }
        o->apply(value);
    }
    // What the scan leaves over is an operand, refused only once the options before it have been
    // applied.
    if (optind < argc) throw UsageError("unexpected argument " + quote(argv[optind]) + " (see --help)");
    return Request::Run;
}

long wholeNumber(const char* option, std::string_view value, long low, long high) {
    long n = 0;
    // from_chars takes no leading space or plus sign and stops at the first character that is no
    // digit, so 12x is caught by `end`. An empty value, or one too large for a long, comes back as
    // `error`.
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (error != std::errc() || end != value.data() + value.size() || n < low || n > high)
        throw UsageError(std::string("bad --") + option + " value " + quote(value) + ": expected a whole number from " +
                         std::to_string(low) + " to " + std::to_string(high));
    return n;
}

std::string helpText(const Program& program, std::span<const Option> options) {
    constexpr std::size_t kHelpColumn = 24, kWidth = 80;
    std::string out = std::string("usage: ") + program.name + " " + program.synopsis + "\n" + program.summary + "\n\n";
    for (const Option* o : withStandardOptions(options)) {
        std::string left = o->shortName != 0 ? std::string("  -") + o->shortName + ", " : std::string("      ");
        left += std::string("--") + o->name;
        if (o->valueName != nullptr) left += std::string(" ") + o->valueName;
        out += left;
        // At least two spaces part the name from its help. With its six leading spaces,
        // --record-scale S is 22 characters and just fits before column 24; --reduce-flashing is
        // 23, so its help starts on the next line.
        if (left.size() + 2 > kHelpColumn) {
            out += '\n';
            out.append(kHelpColumn, ' ');
        } else {
            out.append(kHelpColumn - left.size(), ' ');
        }
        appendWrapped(out, o->help, kHelpColumn, kWidth);
    }
    if (*program.notes != '\0') out += std::string("\n") + program.notes;
    return out;
}

std::string versionText(const Program& program) {
    return std::string(program.name) + " " + VT_VERSION +
           "\nCopyright (c) 2026 the Vantorelisas developers\n"
           "MIT licence: free to use, copy, change and share, with no warranty.\n";
}

bool writeOut(std::string_view text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    // fwrite may only fill the buffer, so a full disk can first show at the flush. The flush
    // stands first in the test so that it runs even after a short write.
    return std::fflush(stdout) == 0 && written && std::ferror(stdout) == 0;
}

std::optional<int> startProgram(const Program& program, int argc, char* argv[], std::span<const Option> options,
                                const std::function<void()>& checkTogether) {
    Request request = Request::Run;
    try {
        request = parse(argc, argv, options);
        // Inside the try, so that a clash between options is reported like any other bad one, with
        // status 2.
        if (request == Request::Run && checkTogether) checkTogether();
    } catch (const UsageError& e) {
        std::fprintf(stderr, "%s: %s\n", program.name, e.what());
        return 2;
    }
    if (request == Request::Run) return std::nullopt;
    if (writeOut(request == Request::Help ? helpText(program, options) : versionText(program))) return 0;
    // Saved first, since fprintf may change errno itself.
    const int error = errno;
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program.name, std::strerror(error));
    return 1;
}

}  // namespace vt::cli
