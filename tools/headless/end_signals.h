#pragma once
// SIGINT, SIGTERM and SIGHUP during a headless run: held back rather than
// handled, and asked for at the show's service points, so that a run stopped
// this way ends like one stopped by --until, its recording finished and in
// place. SIGKILL cannot be held: it leaves only a recording's temporary file.
namespace vt::headless {

class EndSignals {
public:
    // Holds the signals back from this thread and every thread made after it.
    EndSignals();
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // Takes an end signal that has come: its number, or 0 for none.
    int take();
    // The signal take() returned, 0 if none came.
    int received() const { return received_; }
    // Ends the program as the signal would have, for the shell to see.
    [[noreturn]] void endAsReceived() const;

private:
    int received_ = 0;
};

}  // namespace vt::headless
