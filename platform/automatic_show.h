#pragma once
// The automatic show: keys at fixed show times that move the show from scene
// to scene, each scene played to its end, with no one at the keyboard
// (vantorelisas --auto, vantorelisas-headless --auto). The times are show
// times (show_clock.h), so the script plays alike in every backend.
//
// Each key is simply added to whatever else reaches the show: a viewer's key
// moves the show on early, and the script's keys then come a scene early, or
// fall into the closing line, where one ends the hold.
#include <span>
#include <string>
#include <vector>

#include "platform/show_clock.h"

namespace vt {

struct AutomaticKey {
    ScriptedKey key;
    const char* scene;  // the phase of the show it is meant for, as the show names them
    const char* does;   // what it does there
};

std::span<const AutomaticKey> automaticShowScript();
std::vector<ScriptedKey> automaticShowKeys();
// The script as a key script would give it ("6:Space ... 30:Escape"), for help texts.
const std::string& automaticShowSummary();

}  // namespace vt
