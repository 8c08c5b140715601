#include "cli/SeriesInterrupt.h"

#include <QtGlobal>

#include <csignal>

#ifdef Q_OS_WIN
// The console's Ctrl+C runs the handler on a thread of its own; the flag is all it touches.
namespace {
volatile std::sig_atomic_t g_requested = 0;
void onInterrupt(int) {
    g_requested = 1;
    std::signal(SIGINT, SIG_DFL);
}
} // namespace

SeriesInterrupt::SeriesInterrupt() {
    g_requested = 0;
    std::signal(SIGINT, onInterrupt);
}

SeriesInterrupt::~SeriesInterrupt() {
    std::signal(SIGINT, SIG_DFL);
}
#else
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_requested = 0;
struct sigaction g_previous {};

void onInterrupt(int) {
    g_requested = 1;
    static const char notice[] = "\nСерия будет остановлена после текущего устройства (Ctrl+C ещё раз - сразу)\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, notice, sizeof notice - 1);
    ::sigaction(SIGINT, &g_previous, nullptr);
}

} // namespace

SeriesInterrupt::SeriesInterrupt() {
    g_requested = 0;
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a read of the next line waiting for Enter returns, so the series can end.
    action.sa_flags = 0;
    ::sigaction(SIGINT, &action, &g_previous);
}

SeriesInterrupt::~SeriesInterrupt() {
    ::sigaction(SIGINT, &g_previous, nullptr);
}
#endif

bool SeriesInterrupt::requested() {
    return g_requested != 0;
}
