// The swarm of yellow sparks that drifts left from the creature. Spark i keeps
// its x in ptX2(i), its wave amplitude in ptY2(i) and where it was last drawn
// in ptX(i), ptY(i).
#include "scenes/final/spark_swarm.h"

#include <cstdint>

#include "device/fmath.h"

namespace vt {

void stepSwarm(Device& d, ShowState& s, float& swarmDone) {
    for (std::int16_t i = 1; i <= 100; ++i) {
        const auto n = static_cast<std::size_t>(i);
        s.ptX2[n] = s.ptX2[n] - 2.0f;
        if (s.ptX2[n] < -50.0f) {
            // The rest of the swarm stays where it is in this step.
            swarmDone = 1.0f;
            return;
        }
        const float jitter = d.random() * 3.0f;
        const float y = s.ptY2[n] * fsin(s.ptX2[n] / 100.0f) + jitter + 390.0f;
        d.setPixel(s.ptX[n], s.ptY[n], 1);  // whatever is there now gets the sky back
        // Sparks only ever paint over sky; off the screen reads as -1, never sky.
        if (d.readPixel(s.ptX2[n], y) == 1) {
            d.setPixel(s.ptX2[n], y, 14);
            s.ptX[n] = s.ptX2[n];
            s.ptY[n] = y;
        }
    }
}

}  // namespace vt
