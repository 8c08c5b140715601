/*
 * Starts the emulator with the chip, baud, link and log the benches use, and takes its first
 * output within 10 s as readiness. The destructor terminates it and waits up to 10 s.
 */
#include "ProgrammerEmulator.h"

#include <cstdio>

ProgrammerEmulator::ProgrammerEmulator(const QTemporaryDir& dir)
    : link(dir.filePath(QStringLiteral("programmer"))), logPath(dir.filePath(QStringLiteral("commands.log"))) {
    m_process.start(QStringLiteral(AVR910_EMULATOR_PATH),
                    {"--chip", "m328p", "--baud", "115200", "--link", link, "--log", logPath});
    // The emulator prints its port path once the port is ready.
    m_started = m_process.waitForReadyRead(10000);
    if (!m_started)
        std::fprintf(stderr, "the emulator did not start: %s\n", m_process.readAllStandardError().constData());
}

ProgrammerEmulator::~ProgrammerEmulator() {
    m_process.terminate();
    m_process.waitForFinished(10000);
}
