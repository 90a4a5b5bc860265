#include "platform/automatic_show.h"

#include <array>
#include <cstdio>

#include "platform/key_script.h"

namespace vt {

namespace {

constexpr std::int64_t seconds(std::int64_t s) { return s * kNanosPerSecond; }

}  // namespace

std::span<const AutomaticKey> automaticShowScript() {
    // The title starts at once (the preparation takes no show time). The
    // zoom, the chase with its explosion and the swarm take no more than a
    // few seconds each; the toadstools after the swarm up to about seven.
    static const std::array<AutomaticKey, 5> kScript{{
        {{seconds(6), " "}, "title", "ends the title scene"},
        {{seconds(11), " "}, "star-tunnel", "starts the zoom, which ends the tunnel"},
        {{seconds(16), " "}, "night-flight", "sends the saucer after the rider: the chase, then the explosion"},
        {{seconds(20), " "}, "final-scene", "releases the sparks; the toadstools grow, the horns appear"},
        {{seconds(30), "\x1b"}, "final-scene", "ends the final scene: the closing line, held for 3 seconds"},
    }};
    return kScript;
}

std::vector<ScriptedKey> automaticShowKeys() {
    std::vector<ScriptedKey> keys;
    for (const auto& k : automaticShowScript()) keys.push_back(k.key);
    return keys;
}

const std::string& automaticShowSummary() {
    static const std::string kSummary = [] {
        std::string text;
        for (const auto& k : automaticShowScript()) {
            if (!text.empty()) text += " ";
            char at[32];
            std::snprintf(at, sizeof at, "%g:", secondsOf(k.key.atNanos));
            text += at + keyName(k.key.text);
        }
        return text;
    }();
    return kSummary;
}

}  // namespace vt
