#pragma once

#include "PseudoTerminalDevice.h"

#include <QString>

#include <csignal>
#include <functional>

// What both emulator programs do around their device: they serve until SIGINT or SIGTERM, and tell whoever
// started them where the port is.
class StandaloneEmulator {
public:
    // Blocks SIGINT, SIGTERM, SIGUSR1 and SIGUSR2 for the whole process. Construct it before the device, whose serving
    // thread then inherits the mask, so that only waitForStop() receives them.
    explicit StandaloneEmulator(const char* programName);

    // Makes the symbolic link when `linkPath` is not empty, then prints the port path on the first line of
    // standard output; false, with the reason on standard error, when the link cannot be made.
    bool announce(PseudoTerminalDevice& device, const QString& linkPath) const;
    // Serves until SIGINT or SIGTERM; SIGUSR1 and SIGUSR2 call `onUser1` and `onUser2` (when given) on this
    // thread and go on.
    void waitForStop(const std::function<void()>& onUser1 = {}, const std::function<void()>& onUser2 = {}) const;

private:
    const char* m_programName;
    sigset_t m_stopSignals;
};
