/*
 * Runs a background thread per device that blocks in poll on the terminal's master side and on a
 * wake pipe, handing each read's bytes and arrival time to the derived device's received().
 * startServing() launches the thread. stopServing() sets the stop flag and writes a byte to the
 * pipe so the poll returns at once, and the destructor stops the thread before closing the pipe.
 * The command log is kept in memory under the mutex and, when a path was given, in a file flushed
 * after each line.
 */
#include "PseudoTerminalDevice.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <stdexcept>

PseudoTerminalDevice::PseudoTerminalDevice(const QString& logPath) {
    if (!logPath.isEmpty()) {
        m_logFile = std::fopen(logPath.toLocal8Bit().constData(), "w");
        if (m_logFile == nullptr)
            throw std::runtime_error("cannot write the log " + logPath.toStdString());
    }
    if (::pipe2(m_wake, O_CLOEXEC) != 0) {
        // A throwing constructor runs no destructor, so the log file opened above must be closed
        // here.
        if (m_logFile != nullptr)
            std::fclose(m_logFile);
        throw std::runtime_error("pipe failed");
    }
}

PseudoTerminalDevice::~PseudoTerminalDevice() {
    stopServing();
    ::close(m_wake[0]);
    ::close(m_wake[1]);
    if (m_logFile != nullptr)
        std::fclose(m_logFile);
}

void PseudoTerminalDevice::startServing() {
    m_thread = std::thread([this] { serve(); });
}

void PseudoTerminalDevice::stopServing() {
    if (!m_thread.joinable())
        return;
    // The flag ends the loop when the thread is busy in received() rather than in poll, and the
    // wake byte unblocks a poll that is already waiting.
    m_stop = true;
    const char wake = 1;
    [[maybe_unused]] const auto written = ::write(m_wake[1], &wake, 1);
    m_thread.join();
}

QStringList PseudoTerminalDevice::commandLog() const {
    std::lock_guard lock(m_mutex);
    return m_log;
}

void PseudoTerminalDevice::clearCommandLog() {
    std::lock_guard lock(m_mutex);
    m_log.clear();
}

void PseudoTerminalDevice::logCommand(const QString& line) {
    m_log.append(line);
    if (m_logFile != nullptr) {
        std::fprintf(m_logFile, "%s\n", line.toUtf8().constData());
        std::fflush(m_logFile);
    }
}

bool PseudoTerminalDevice::send(const QByteArray& bytes) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::write(m_pty.masterFd(), bytes.constData() + sent, size_t(bytes.size() - sent));
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

void PseudoTerminalDevice::serve() {
    // Wire-time pacing and reply latencies of a millisecond or two need sleeps accurate to a few
    // microseconds, not the default 50 us slack.
    ::prctl(PR_SET_TIMERSLACK, 1UL);
    char buffer[4096];
    while (!m_stop && m_pty.masterFd() >= 0) {
        pollfd fds[2] = {{m_pty.masterFd(), POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        // A failed poll, such as one interrupted by a signal, is simply retried.
        if (::poll(fds, 2, -1) < 0)
            continue;
        // A wake byte ends serving even when terminal data is waiting at the same time.
        if (fds[1].revents != 0)
            break;
        const ssize_t n = ::read(m_pty.masterFd(), buffer, sizeof buffer);
        if (n > 0)
            received(buffer, n, Clock::now());
    }
}
