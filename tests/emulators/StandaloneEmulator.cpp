/*
 * Blocks the four signals at construction and later takes them synchronously with sigwait, so
 * signal work runs as ordinary code on the waiting thread instead of in a handler.
 */
#include "StandaloneEmulator.h"

#include <pthread.h>

#include <cstdio>

StandaloneEmulator::StandaloneEmulator(const char* programName) : m_programName(programName) {
    sigemptyset(&m_stopSignals);
    sigaddset(&m_stopSignals, SIGINT);
    sigaddset(&m_stopSignals, SIGTERM);
    sigaddset(&m_stopSignals, SIGUSR1);
    sigaddset(&m_stopSignals, SIGUSR2);
    pthread_sigmask(SIG_BLOCK, &m_stopSignals, nullptr);
}

bool StandaloneEmulator::announce(PseudoTerminalDevice& device, const QString& linkPath) const {
    if (!linkPath.isEmpty() && !device.makeLink(linkPath)) {
        std::fprintf(stderr, "%s: cannot make the link %s\n", m_programName, qPrintable(linkPath));
        return false;
    }
    std::printf("%s\n", qPrintable(device.portPath()));
    std::fflush(stdout);
    return true;
}

void StandaloneEmulator::waitForStop(const std::function<void()>& onUser1, const std::function<void()>& onUser2) const {
    int received = 0;
    // The loop goes on after SIGUSR1 or SIGUSR2 and ends on SIGINT, SIGTERM or a sigwait error.
    while (sigwait(&m_stopSignals, &received) == 0 && (received == SIGUSR1 || received == SIGUSR2)) {
        const std::function<void()>& handler = received == SIGUSR1 ? onUser1 : onUser2;
        if (handler)
            handler();
    }
}
