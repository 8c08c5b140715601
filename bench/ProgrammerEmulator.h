#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// The standalone programmer emulator as the benches drive it: an ATmega328P paced at 115200 baud, its port
// behind the link `link` and its command log in `logPath`, both in `dir`; stopped when this ends.
class ProgrammerEmulator {
public:
    explicit ProgrammerEmulator(const QTemporaryDir& dir);
    ~ProgrammerEmulator();
    ProgrammerEmulator(const ProgrammerEmulator&) = delete;
    ProgrammerEmulator& operator=(const ProgrammerEmulator&) = delete;

    // False, with the emulator's complaint on standard error, when it did not come up.
    bool started() const { return m_started; }

    const QString link;
    const QString logPath;

private:
    QProcess m_process;
    bool m_started = false;
};
