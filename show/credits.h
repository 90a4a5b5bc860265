#pragma once
// The one-line credits page, shown for "?".
#include "device/device.h"

namespace vt {

extern const char* const kCreditLine;
void showCredits(Device& d);

}  // namespace vt
