#include "web/messages.h"

namespace vt {

namespace {

// A byte that starts a character of UTF-8 (or stands alone).
bool startsLetter(unsigned char c) { return (c & 0xC0) != 0x80; }

std::size_t letterCount(std::string_view text) {
    std::size_t n = 0;
    for (unsigned char c : text) n += startsLetter(c) ? 1 : 0;
    return n;
}

// The sentence around a value quoted in it: the value gets what room the
// sentence leaves it.
std::string around(std::string_view before, std::string_view value, std::string_view after) {
    const std::size_t room = kLongestMessage - letterCount(before) - letterCount(after) - 2;  // the quotes
    std::string single(value);
    // Nothing that breaks the line: the rest of the line is the page's.
    for (char& c : single)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    return std::string(before) + "„" + cutToLetters(single, room) + "“" + std::string(after);
}

}  // namespace

std::string cutToLetters(std::string_view text, std::size_t letters) {
    if (letterCount(text) <= letters) return std::string(text);
    if (letters == 0) return {};
    std::size_t kept = 0, end = 0;
    for (; end < text.size(); ++end) {
        if (startsLetter(static_cast<unsigned char>(text[end])) && kept++ == letters - 1) break;
    }
    return std::string(text.substr(0, end)) + "…";
}

std::string badParameterMessage(std::string_view name, std::string_view value) {
    if (name == "seed") return around("Adreso parametras seed ", value, " netinka: reikia skaičiaus, pvz. seed=11.");
    if (name == "start-time")
        return around("Adreso parametras start-time ", value,
                      " netinka: reikia sekundžių nuo vidurnakčio, mažiau nei 86400.");
    return around("Adreso parametras " + std::string(name) + " ", value, " netinka: jame eilutės lūžis.");
}

std::string badKeyEntryMessage(std::string_view entry) {
    return around("Adreso parametro keys įrašas ", entry, " netinka: reikia LAIKAS:KLAVIŠAS, pvz. 2:a arba 18:Escape.");
}

std::string showStoppedMessage() {
    return "Pasirodymas sustojo dėl klaidos; pradėkite iš naujo (išsamiau – naršyklės konsolėje).";
}

}  // namespace vt
