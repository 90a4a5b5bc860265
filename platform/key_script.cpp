/*
 * Turns key scripts into timed keys and back. Text arrives through KeyScriptReader in pieces, is
 * cut into lines, and each line is a setting or a row of T:KEY entries; an error in one throws
 * KeyScriptError with its line number. The writer uses the same key names and time format that the
 * parser reads, so a script written from a played show gives the same keys at the same nanosecond.
 */
#include "platform/key_script.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "platform/decimal.h"
#include "platform/quoted.h"

namespace vt {

namespace {

// Shared by the writer and the reader, so that the two cannot drift apart in spelling.
constexpr std::string_view kReduceFlashingLine = "reduce-flashing";

struct NamedKey {
    std::string_view name;
    KeyText text;
};

// PC key codes: a character code, or 0 followed by the scan code.
const std::array<NamedKey, 28>& namedKeys() {
    static const std::array<NamedKey, 28> kNames{{
        {"Escape", "\x1b"},         {"Enter", "\r"},           {"Space", " "},           {"Backspace", "\b"},
        {"Tab", "\t"},              {"Up", extendedKey(72)},      {"Down", extendedKey(80)},   {"Left", extendedKey(75)},
        {"Right", extendedKey(77)},    {"Home", extendedKey(71)},    {"End", extendedKey(79)},    {"PageUp", extendedKey(73)},
        {"PageDown", extendedKey(81)}, {"Insert", extendedKey(82)},  {"Delete", extendedKey(83)}, {"F1", extendedKey(59)},
        {"F2", extendedKey(60)},       {"F3", extendedKey(61)},      {"F4", extendedKey(62)},     {"F5", extendedKey(63)},
        {"F6", extendedKey(64)},       {"F7", extendedKey(65)},      {"F8", extendedKey(66)},     {"F9", extendedKey(67)},
        {"F10", extendedKey(68)},      {"F11", extendedKey(133)},    {"F12", extendedKey(134)},   {"Modifier", ""},
    }};
    return kNames;
}

// The whole text must be a number from 0 to 255: "7x" fails because from_chars stops before the x,
// "256" by the range check.
std::optional<int> byteNumber(std::string_view digits) {
    int v = 0;
    const char* end = digits.data() + digits.size();
    auto [ptr, ec] = std::from_chars(digits.data(), end, v);
    if (digits.empty() || ec != std::errc() || ptr != end || v < 0 || v > 255) return std::nullopt;
    return v;
}

// The first colon divides the entry, so "3::" is the colon key at 3 seconds. Without a colon there
// is no time, and the throw comes before the key part is cut out. A time equal to the limit still
// passes.
ScriptedKey parseEntry(std::string_view token, int line, const ShowTimeLimit& limit) {
    const auto colon = token.find(':');
    const auto when = colon == std::string_view::npos ? std::nullopt : parseShowTime(token.substr(0, colon));
    if (!when) throw KeyScriptError(line, "bad entry " + quote(token) + ": expected T:KEY with T in seconds");
    const auto key = parseKeyName(token.substr(colon + 1));
    if (!key) throw KeyScriptError(line, "bad entry " + quote(token) + ": unknown key");
    if (*when > limit.latestNanos) throw KeyScriptError(line, "bad entry " + quote(token) + ": " + limit.beyond);
    return {*when, *key};
}

// Blanks separate entries, so the space key has to be written by name. Keys go into the list as
// they are read; those before a bad entry are already there when it throws.
void parseEntriesInto(std::string_view text, int line, const ShowTimeLimit& limit, std::vector<ScriptedKey>& keys) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto start = text.find_first_not_of(" \t\r", pos);
        if (start == std::string_view::npos) break;
        const auto stop = std::min(text.find_first_of(" \t\r", start), text.size());
        keys.push_back(parseEntry(text.substr(start, stop - start), line, limit));
        pos = stop;
    }
}

}  // namespace

const char* const kKeyNamesHelp =
    "Escape Enter Space Backspace Tab Up Down Left Right Home End PageUp PageDown Insert Delete F1..F12, "
    "Modifier (a key that types nothing: ends a pause, queues nothing), CodeN (the character of code N) or ScanN "
    "(the extended key of scan code N)";

// Always nine decimals, so 1500000000 becomes "1.500000000" and parseShowTime reads it back by its
// exact integer path. The time must not be negative, or the remainder would bring its own minus
// sign after the point.
std::string formatShowTime(std::int64_t nanos) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%" PRId64 ".%09" PRId64, nanos / kNanosPerSecond, nanos % kNanosPerSecond);
    return buf;
}

std::optional<std::int64_t> parseShowTime(std::string_view text) {
    // Signs are refused here because "-0" would pass the check for negative values further down.
    if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
    const auto dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    const std::string_view fraction = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
    const auto allDigits = [](std::string_view s) { return s.find_first_not_of("0123456789") == std::string_view::npos; };
    // Nine digits before the point keep the nanoseconds below 1e18, well inside 64 bits. "5." and
    // ".5" are both accepted; a lone "." is left to parseDecimal, which refuses it.
    if (allDigits(whole) && allDigits(fraction) && (!whole.empty() || !fraction.empty()) && whole.size() <= 9 &&
        fraction.size() <= 9) {
        // Plain decimals: exact, whatever a double would make of them.
        std::int64_t nanos = 0;
        for (char c : whole) nanos = nanos * 10 + (c - '0');
        nanos *= kNanosPerSecond;
        std::int64_t scale = kNanosPerSecond;
        // The scale shrinks tenfold before each digit is added: "2.25" gives 2000000000, then
        // 200000000, then 50000000 more.
        for (char c : fraction) nanos += (c - '0') * (scale /= 10);
        return nanos;
    }
    // Exponents and longer numbers come here, such as "4.3e2" for 430 seconds; the upper bound
    // keeps the conversion to nanoseconds from overflowing.
    const auto v = parseDecimal(text);
    if (!v || *v < 0 || *v > 1e9) return std::nullopt;
    return nanosOf(*v);
}

// Names from the table win over the numbered forms: a blank is "Space", not "Code32", while 0
// followed by 30 becomes "Scan30". Any other text of two bytes, or a longer one, throws.
std::string keyName(const KeyText& key) {
    for (const auto& k : namedKeys())
        if (k.text == key) return std::string(k.name);
    if (key.size() == 1) {
        const auto c = static_cast<unsigned char>(key[0]);
        if (c > 32 && c < 127) return key;
        return "Code" + std::to_string(c);
    }
    if (key.size() == 2 && key[0] == '\0') return "Scan" + std::to_string(static_cast<unsigned char>(key[1]));
    throw std::invalid_argument("keyName: not a key text");
}

// A single character stands for itself, so "5" is the digit key. Blanks and bytes outside
// printable ASCII need a name or the CodeN form.
std::optional<KeyText> parseKeyName(std::string_view name) {
    if (name.size() == 1) {
        const auto c = static_cast<unsigned char>(name[0]);
        if (c > 32 && c < 127) return KeyText(1, name[0]);
        return std::nullopt;
    }
    for (const auto& k : namedKeys())
        if (k.name == name) return k.text;
    if (name.starts_with("Code")) {
        if (auto v = byteNumber(name.substr(4))) return KeyText(1, static_cast<char>(*v));
    } else if (name.starts_with("Scan")) {
        if (auto v = byteNumber(name.substr(4))) return extendedKey(*v);
    }
    return std::nullopt;
}

std::vector<ScriptedKey> parseKeyEntries(std::string_view text, const ShowTimeLimit& limit) {
    std::vector<ScriptedKey> keys;
    parseEntriesInto(text, 0, limit, keys);
    return keys;
}

std::vector<ScriptedKey> keysAsPlayed(std::vector<ScriptedKey> scripted, const std::vector<ScriptedKey>& live) {
    scripted.insert(scripted.end(), live.begin(), live.end());
    // The sort must be stable: keys due at the same moment keep their order, scripted ones before
    // live ones.
    std::stable_sort(scripted.begin(), scripted.end(),
                     [](const ScriptedKey& a, const ScriptedKey& b) { return a.atNanos < b.atNanos; });
    return scripted;
}

std::string formatKeyScript(const KeyScript& script) {
    std::string out = "# Keys of a show, with their show times: vantorelisas-headless --keys-file replays it.\n";
    char buf[64];
    if (script.seed) {
        // Seventeen significant digits are enough for a double to be read back unchanged.
        std::snprintf(buf, sizeof buf, "seed %.17g\n", *script.seed);
        out += buf;
    }
    if (script.startSecondsSinceMidnight) {
        std::snprintf(buf, sizeof buf, "start-time %.17g\n", *script.startSecondsSinceMidnight);
        out += buf;
    }
    if (script.reduceFlashing) out += std::string(kReduceFlashingLine) + "\n";
    for (const auto& k : script.keys) out += formatShowTime(k.atNanos) + ":" + keyName(k.text) + "\n";
    return out;
}

// Pieces may break anywhere: "5:En" waits in partial_ until "ter\n" completes the line. A line
// that lies whole within one piece is read without being copied.
void KeyScriptReader::feed(std::string_view piece) {
    for (;;) {
        const auto nl = piece.find('\n');
        if (nl == std::string_view::npos) break;
        if (partial_.empty()) {
            readLine(piece.substr(0, nl));
        } else {
            partial_.append(piece.substr(0, nl));
            readLine(partial_);
            partial_.clear();
        }
        piece.remove_prefix(nl + 1);
    }
    partial_.append(piece);
}

// Reads a last line that has no newline. Call it once, after the last feed, since the script is
// moved out of the reader.
KeyScript KeyScriptReader::finish() {
    if (!partial_.empty()) readLine(partial_);
    partial_.clear();
    return std::move(script_);
}

void KeyScriptReader::readLine(std::string_view row) {
    // Blank and comment lines count too, so that errors name the line an editor shows.
    ++line_;
    // Some editors start a UTF-8 file with a byte-order mark.
    if (line_ == 1 && row.starts_with("\xEF\xBB\xBF")) row.remove_prefix(3);
    const auto first = row.find_first_not_of(" \t\r");
    if (first == std::string_view::npos || row[first] == '#') return;
    row = row.substr(first);
    // Trailing blanks are cut off before comparing, including the carriage return of a Windows
    // line ending.
    if (row.substr(0, row.find_last_not_of(" \t\r") + 1) == kReduceFlashingLine) {
        script_.reduceFlashing = true;
        return;
    }
    // "seed VALUE" or "start-time VALUE": the value's text, or nothing for another line.
    const auto setting = [&](std::string_view word) -> std::optional<std::string_view> {
        // A blank must follow the word, so "seed" alone is no setting; it falls through to the key
        // entries and is refused there for want of a colon.
        if (!row.starts_with(word) || row.size() == word.size() || (row[word.size()] != ' ' && row[word.size()] != '\t'))
            return std::nullopt;
        std::string_view value = row.substr(word.size());
        value.remove_prefix(std::min(value.find_first_not_of(" \t"), value.size()));
        return value.substr(0, value.find_last_not_of(" \t\r") + 1);
    };
    if (const auto value = setting("seed")) {
        script_.seed = parseDecimal(*value);
        if (!script_.seed) throw KeyScriptError(line_, "bad seed " + quote(*value) + ": expected a number");
        return;
    }
    if (const auto value = setting("start-time")) {
        script_.startSecondsSinceMidnight = parseDecimal(*value);
        // 86399.5 is accepted and 86400 refused, as that is already the next midnight.
        const auto& start = script_.startSecondsSinceMidnight;
        if (!start || *start < 0 || *start >= 86400)
            throw KeyScriptError(line_, "bad start-time " + quote(*value) +
                                            ": expected seconds since midnight, at least 0 and below 86400");
        return;
    }
    // A line may hold several entries, but a # after them starts no comment: it is read as an
    // entry and refused.
    parseEntriesInto(row, line_, limit_, script_.keys);
}

KeyScript parseKeyScript(std::string_view text, const ShowTimeLimit& limit) {
    KeyScriptReader reader(limit);
    reader.feed(text);
    return reader.finish();
}

}  // namespace vt
