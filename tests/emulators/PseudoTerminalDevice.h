#pragma once

#include "PseudoTerminal.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

// What every emulator on a pseudo-terminal shares: the terminal, a thread of its own that hands the device
// the bytes a client sends, the log of the commands received (kept in memory and, when asked, in a file)
// and the lock that keeps the thread and a test's looks at the device apart.
class PseudoTerminalDevice {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~PseudoTerminalDevice();
    PseudoTerminalDevice(const PseudoTerminalDevice&) = delete;
    PseudoTerminalDevice& operator=(const PseudoTerminalDevice&) = delete;

    const QString& portPath() const { return m_pty.slavePath(); }
    bool makeLink(const QString& path) { return m_pty.makeLink(path); }

    // The commands received so far, in the device's log form.
    QStringList commandLog() const;
    void clearCommandLog();

protected:
    // Opens the log file when `logPath` is given; throws std::runtime_error when it or the terminal cannot
    // be had.
    explicit PseudoTerminalDevice(const QString& logPath);

    // The derived constructor calls this last, once the device is complete; the derived destructor calls
    // stopServing() first, while the device still is.
    void startServing();
    void stopServing();

    // On the serving thread: the bytes of one read from the terminal, taken at `arrived`. Hanging the
    // terminal up here ends the serving.
    virtual void received(const char* bytes, qsizetype count, Clock::time_point arrived) = 0;

    // Notes a command in the log and its file; the caller holds mutex().
    void logCommand(const QString& line);
    // Writes all of `bytes` to the client; false when the line has dropped.
    bool send(const QByteArray& bytes);
    PseudoTerminal& terminal() { return m_pty; }
    std::mutex& mutex() const { return m_mutex; }

private:
    void serve();

    PseudoTerminal m_pty;
    mutable std::mutex m_mutex;
    QStringList m_log;
    std::FILE* m_logFile = nullptr;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
