// The one-line credits page: printed over the current picture, closed by any key.
#include "show/credits.h"

namespace vt {

// "Vantorelisas - the fourth part of the cycle. Press any key - we go on."
const char* const kCreditLine = "Vantorelisas - ketvirta ciklo dalis. Spauskite bet kuri klavisa - tesime.";

void showCredits(Device& d) {
    d.setTextColour(4);
    d.locate(1, 1);
    d.printText(kCreditLine, true);
    (void)d.waitKey();  // any key closes the page, Escape included
}

}  // namespace vt
