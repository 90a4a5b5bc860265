#pragma once
// The key file of --keys-file, read before the show starts.
#include <cstdint>
#include <string>

#include "platform/key_script.h"

namespace vt::headless {

// The most a key file may hold: the keys of any show a person watched (at 26
// bytes for the longest line, forty thousand keys and more), and little
// enough that a file of the shortest entries ("5:a") reads in a moment.
inline constexpr std::int64_t kMostKeyFileBytes = 1 << 20;

// Reads a key script from a regular file, a piece at a time; a folder,
// device, named pipe or socket is refused without reading, as is a file of
// more than kMostKeyFileBytes. Throws cli::UsageError naming --keys-file and
// the file, and the line for a bad one.
KeyScript readKeyFile(const std::string& file, const ShowTimeLimit& limit);

}  // namespace vt::headless
