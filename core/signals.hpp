// Ending on a signal. A process that a signal ends (SIGTERM, SIGINT, SIGHUP,
// SIGQUIT, SIGUSR1, SIGALRM, ...) first removes the temporary files of the
// outputs being written and restores the terminal's mode, then ends as the
// signal would have ended it. Everything here may be used in a signal
// handler's stead: nothing allocates.
#pragma once

namespace tvx {

// Remove path (a temporary file) if a signal ends the process. The text must
// stay unchanged until release_on_signal(); -1 when no slot is free, and the
// file then stays behind on a signal.
int remove_on_signal(const char* path);
void release_on_signal(int slot);

// Call restore (or nothing, for nullptr) if a signal ends the process.
void restore_on_signal(void (*restore)());

// While alive, a signal that would end the process waits, whichever of the
// process's threads it comes to: the steps in between (creating a temporary
// file and taking note of it, putting a set of files in place, forgetting a
// file) run whole. Nested holds are allowed, on one thread.
class SignalsHeld {
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
};

}  // namespace tvx
