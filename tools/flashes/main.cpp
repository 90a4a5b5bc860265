// vantorelisas-flashes: plays a show headless and measures its flashing
// against the usual limits for viewers with photosensitive epilepsy.
#include <iostream>
#include <memory>

#include "cli/command_line.h"
#include "tools/flashes/flash_meter.h"
#include "tools/flashes/flash_table.h"
#include "tools/flashes/picture_sampler.h"
#include "tools/headless/play_command_line.h"

namespace {

// Beside 1 and 2, which the headless run gives.
constexpr int kOverTheLimits = 3;

// The limits in this text (8500 pixels, 60 frames, six transitions, the thresholds) are written
// out by hand and not taken from flash_rules.h, so a change there has to be repeated here. The
// exit statuses listed at the end are those main() returns.
const vt::cli::Program kAnalyser{
    "vantorelisas-flashes", "[options]",
    "Plays the show headless and measures its flashing against the usual limits.",
    "The show plays as vantorelisas-headless plays it with the same options\n"
    "(its trace on stderr). The picture shown at every 1/60 s of show time is\n"
    "looked at: frame k is the one last handed to the display at or before\n"
    "k/60 s, black before the first, until the run ends. For each second of\n"
    "show time the table gives the largest number of pixels that flash more than\n"
    "three times within one second, of all one-second windows (60 frames) that\n"
    "start in that second, for general and for red flashes; a second is over\n"
    "the limits when either is above 8500.\n"
    "\n"
    "The rules are the general-flash and red-flash thresholds of WCAG 2.x\n"
    "(success criterion 2.3.1, \"three flashes or below threshold\"), which\n"
    "follow ITU-R BT.1702 and Ofcom's guidance on flashing images; here:\n"
    "- L, the relative luminance: 0.2126 R + 0.7152 G + 0.0722 B of the linear\n"
    "  sRGB channels of the colour as shown (8 bits a channel);\n"
    "- a general transition: L rises or falls by 0.1 or more between its\n"
    "  turning points, the darker end below 0.8 (for television, 20 and 160\n"
    "  cd/m2 of a 200 cd/m2 screen); a flash is two opposing transitions;\n"
    "- a red transition: one end a saturated red, R/(R+G+B) >= 0.8 on linear\n"
    "  channels, and the CIE 1976 u'v' chromaticity moving by more than 0.2\n"
    "  (WCAG 2.2, after ISO 9241-391; black counts as grey); rising and falling\n"
    "  in R/(R+G+B), and a red flash is two opposing ones;\n"
    "- more than three flashes within a second: more than six transitions of\n"
    "  one pixel in 60 consecutive frames, each pixel and each kind on its own;\n"
    "- the area: a quarter of a 10-degree field of view (which WCAG puts at\n"
    "  341 x 256 pixels of a 1024 x 768 screen), 2.8 % of a screen seen from\n"
    "  a normal distance: 8,500 pixels of the picture shown full screen (the\n"
    "  broadcasters' 25 % of the screen is far larger). The pixels are counted\n"
    "  over the whole picture, not within one 10-degree field: stricter than\n"
    "  the rules, never laxer.\n"
    "Not measured: the exception for fine, balanced patterns, and the\n"
    "broadcasters' further rules on regular patterns and rapid cuts.\n"
    "\n"
    "Exit status: 0 no second over the limits, 3 a second over them, 1 a fatal\n"
    "error of the show or an output that could not be written, 2 bad argument\n"
    "or refused output path.\n"};

}  // namespace

int main(int argc, char** argv) {
    auto meter = std::make_unique<vt::flashes::FlashMeter>();
    // The sampler keeps a reference to the meter, so the meter is made first and is destroyed
    // last.
    vt::flashes::PictureSampler sampler(*meter);
    // During the run the sampler is shown each picture handed to the display and passes it on to
    // the meter frame by frame; its finish() then fills the frames up to the end. A run stopped by
    // an end signal does not come back from this call, so it prints no table.
    const auto play = vt::headless::playCommandLine(kAnalyser, argc, argv, &sampler);
    // No table without a run (--help, a bad argument) or after one that failed, since the frames
    // may then stop short. A --shot that was never reached also gives status 1 and so no table.
    if (!play.played || play.status != 0) return play.status;
    const auto rows = vt::flashes::rowsBySecond(meter->windowAreas());
    // The table goes out before the verdict is returned: if it cannot be written, status 1 takes
    // the place of 3.
    if (!vt::cli::writeOut(vt::flashes::formatTable(rows))) {
        std::cerr << kAnalyser.name << ": cannot write the table\n";
        return 1;
    }
    // The same test as in the table, so the exit status and the printed verdict agree. One second
    // over for either kind is enough: 8,500 pixels still give 0, 8,501 give 3.
    for (const auto& row : rows) {
        if (row.over()) return kOverTheLimits;
    }
    return 0;
}
