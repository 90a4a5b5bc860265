// The show in a web page. The page's script (js/page.js) calls vt_play to
// play one show, vt_key_meaning for every key that goes down, and
// vt_copy_spans and vt_draw_scaled for its canvas (js/picture.js). Nothing
// lives between the calls: a show's page, platform, device and state are
// vt_play's locals, kept by Asyncify while the show sleeps.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/key_script.h"
#include "platform/real_time_clock.h"
#include "show/show.h"
#include "web/browser_page.h"
#include "web/keys.h"
#include "web/messages.h"
#include "web/platform.h"
#include "web/scaled_picture.h"

namespace {

// clang-format off
EM_JS(void, vt_page_phase, (const char* name, double showNanos), { VT.page.phase(UTF8ToString(name), showNanos); });
// The show is over: the key script that replays it, and why it stopped early if it did.
EM_JS(void, vt_page_ended, (const char* keyScript, const char* message), {
    VT.page.ended(UTF8ToString(keyScript), UTF8ToString(message));
});
EM_JS(void, vt_page_log, (const char* text), { console.error(UTF8ToString(text)); });
// The start overlay's switch: the explosion gentler, with less flashing.
EM_JS(int, vt_page_reduces_flashing, (), { return VT.page.reducesFlashing() ? 1 : 0; });
// clang-format on

// The show the page's parameters ask for: a given seed, start time or keys
// make a scripted show, which starts at noon like the headless runner's.
struct Request {
    vt::KeyScript script;
    bool scripted = false;
};

// A parameter the page cannot play, with the line that tells the viewer so.
struct BadParameter {
    std::string message;
};

vt::KeyScript readSetting(std::string_view name, std::string_view value) {
    if (value.find_first_of("\r\n") != std::string_view::npos) throw BadParameter{vt::badParameterMessage(name, value)};
    try {
        return vt::parseKeyScript(std::string(name) + " " + std::string(value) + "\n");
    } catch (const vt::KeyScriptError&) {
        throw BadParameter{vt::badParameterMessage(name, value)};
    }
}

std::vector<vt::ScriptedKey> readKeys(std::string_view keys) {
    if (keys.find_first_of("\r\n") != std::string_view::npos) throw BadParameter{vt::badParameterMessage("keys", keys)};
    try {
        return vt::parseKeyEntries(keys);
    } catch (const vt::KeyScriptError&) {
        // The entry at fault, to name it: the first that does not read on its own.
        for (std::size_t pos = keys.find_first_not_of(" \t"); pos < keys.size();) {
            const std::size_t end = std::min(keys.find_first_of(" \t", pos), keys.size());
            const std::string_view entry = keys.substr(pos, end - pos);
            try {
                vt::parseKeyEntries(entry);
            } catch (const vt::KeyScriptError&) {
                throw BadParameter{vt::badKeyEntryMessage(entry)};
            }
            pos = keys.find_first_not_of(" \t", end);
        }
        throw;
    }
}

Request readRequest(std::string_view seed, std::string_view startTime, std::string_view keys) {
    Request r;
    if (!seed.empty()) r.script.seed = readSetting("seed", seed).seed;
    if (!startTime.empty()) r.script.startSecondsSinceMidnight = readSetting("start-time", startTime).startSecondsSinceMidnight;
    r.script.keys = readKeys(keys);
    r.scripted = !seed.empty() || !startTime.empty() || !keys.empty();
    return r;
}

// The keys that replay a show.
vt::KeyScript replayScript(vt::KeyScript played, const vt::WebPlatform& platform) {
    played.startSecondsSinceMidnight = platform.startSecondsSinceMidnight();
    played.keys = vt::keysAsPlayed(std::move(played.keys), platform.admittedKeys());
    return played;
}

}  // namespace

extern "C" {

// Plays one show; the parameters are the page's (empty when not given).
EMSCRIPTEN_KEEPALIVE void vt_play(const char* seed, const char* startTime, const char* keys) {
    Request request;
    try {
        request = readRequest(seed, startTime, keys);
    } catch (const BadParameter& e) {
        vt_page_ended("", e.message.c_str());
        return;
    }
    vt::ShowClock::Options options;
    options.startSecondsSinceMidnight = request.script.startSecondsSinceMidnight.value_or(
        request.scripted ? options.startSecondsSinceMidnight : vt::secondsSinceMidnightNow());

    vt::BrowserPage page;
    auto platform = std::make_unique<vt::WebPlatform>(page, options);
    platform->addKeys(request.script.keys);
    auto device = std::make_unique<vt::Device>(*platform);
    auto state = std::make_unique<vt::ShowState>();
    // The show begins under the start overlay, where the viewer may still
    // turn the switch: it is read when they start the show.
    platform->onViewerStart = [&state] { state->reduceFlashing = vt_page_reduces_flashing() != 0; };
    vt::KeyScript played = request.script;
    vt::ShowHooks hooks;
    hooks.seed = request.script.seed;
    hooks.onSeed = [&played](double value) { played.seed = value; };
    hooks.onPhase = [&platform](std::string_view name) {
        platform->catchUp();  // a phase is seen on the page at its moment, as a picture is
        vt_page_phase(std::string(name).c_str(), static_cast<double>(platform->nowNanos()));
    };
    std::string message;
    try {
        vt::runShow(*device, *state, hooks);
    } catch (const vt::ProgramEnd&) {
        // Escape while the pictures were prepared: the show is over.
    } catch (const vt::FatalError& e) {
        vt_page_log(e.what());
        message = vt::showStoppedMessage();
    }
    device->closeScreen();
    played.reduceFlashing = state->reduceFlashing;
    vt_page_ended(vt::formatKeyScript(replayScript(played, *platform)).c_str(), message.c_str());
}

// What a key going down means to the page (encodeWebKey): KeyboardEvent's
// key and code; modifiers: 1 Ctrl, 2 Alt, 4 Meta.
EMSCRIPTEN_KEEPALIVE int vt_key_meaning(const char* key, const char* code, int modifiers) {
    return vt::encodeWebKey(
        vt::webKeyMeaning({key, (modifiers & 1) != 0, (modifiers & 2) != 0, (modifiers & 4) != 0, code}));
}

// The page's canvas, in words of R, G, B, A bytes (web/scaled_picture.h).
EMSCRIPTEN_KEEPALIVE void vt_copy_spans(const std::uint32_t* from, std::uint32_t* into, const std::int32_t* rows,
                                        int top, int bottom) {
    vt::copySpans(from, into, rows, top, bottom);
}

EMSCRIPTEN_KEEPALIVE void vt_draw_scaled(const std::uint32_t* picture, const std::int32_t* rows, int top, int bottom,
                                         std::uint32_t* out, int width, int height) {
    vt::drawScaled(picture, rows, top, bottom, out, width, height);
}

}  // extern "C"
