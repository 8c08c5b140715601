#include "cli/SeriesInterrupt.h"

#include "cli/TerminalOperationView.h"

#include <QtGlobal>

#include <csignal>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace {

volatile std::sig_atomic_t g_requested = 0;

#ifdef Q_OS_WIN
// The console's Ctrl+C runs the handler on a thread of its own; the flag is all it touches.
void onInterrupt(int) {
    g_requested = 1;
    std::signal(SIGINT, SIG_DFL);
}

void installHandler() {
    std::signal(SIGINT, onInterrupt);
}

void restoreHandler() {
    std::signal(SIGINT, SIG_DFL);
}
#else
struct sigaction g_previous {};

void onInterrupt(int) {
    g_requested = 1;
    static const char notice[] = "\nСерия будет остановлена после текущего устройства (Ctrl+C ещё раз - сразу)\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, notice, sizeof notice - 1);
    ::sigaction(SIGINT, &g_previous, nullptr);
}

void installHandler() {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a read of the next line waiting for Enter returns, so the series can end.
    action.sa_flags = 0;
    ::sigaction(SIGINT, &action, &g_previous);
}

void restoreHandler() {
    ::sigaction(SIGINT, &g_previous, nullptr);
}
#endif

} // namespace

SeriesInterrupt::SeriesInterrupt(TerminalOperationView& view, std::function<void()> stop) : m_view(view) {
    g_requested = 0;
    installHandler();
    m_view.whileWaiting = [stop = std::move(stop)] {
        if (g_requested != 0)
            stop();
    };
}

SeriesInterrupt::~SeriesInterrupt() {
    m_view.whileWaiting = nullptr;
    restoreHandler();
}
