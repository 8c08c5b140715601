// avr910-emulator: the serial AVR programmer and its chip on a pseudo-terminal, until SIGINT or SIGTERM.
// Prints the port path on the first line of standard output once the port is ready.

#include "Avr910Emulator.h"
#include "StandaloneEmulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <exception>

namespace {

// A missing file is not an error: the chip keeps its starting contents, and saveMemory creates the
// file on exit. At most memory.size() bytes are read, so a longer file is cut and a shorter one
// replaces only the start; a 100-byte file over a 1024-byte EEPROM leaves bytes 100 to 1023 as
// they were.
bool loadMemory(const QString& path, QByteArray& memory) {
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.read(memory.size());
    memory.replace(0, data.size(), data);
    return true;
}

// False when the file cannot be opened or fewer bytes than the whole memory were written.
bool saveMemory(const QString& path, const QByteArray& memory) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(memory) == memory.size();
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Serial AVR programmer emulator on a pseudo-terminal"));
    parser.addHelpOption();
    const QCommandLineOption chip(QStringLiteral("chip"), QStringLiteral("Target chip (m328p, m8, 89s52, ...)."),
                                  QStringLiteral("name"), QStringLiteral("m328p"));
    const QCommandLineOption link(QStringLiteral("link"), QStringLiteral("Symbolic link to the port."),
                                  QStringLiteral("path"));
    const QCommandLineOption baud(QStringLiteral("baud"), QStringLiteral("Pace the wire at this line speed."),
                                  QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption latency(QStringLiteral("latency-us"), QStringLiteral("Delay before each reply."),
                                     QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption fault(
        QStringLiteral("fault"),
        QStringLiteral(
            "silent[=LETTERS], notcr[=LETTERS], hangup=N (bytes), hangup=LETTER:N (commands) or notarget (no chip "
            "answers); repeatable."),
        QStringLiteral("fault"));
    const QCommandLineOption firmwareVersion(
        QStringLiteral("firmware-version"),
        QStringLiteral("Play the device firmware's first start: store N (70 for 7.0) at EEPROM address 250 where "
                       "a configurator left 0, whenever programming mode is left with firmware in the flash."),
        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption eeprom(QStringLiteral("eeprom"), QStringLiteral("EEPROM image, loaded and saved."),
                                    QStringLiteral("file"));
    const QCommandLineOption flash(QStringLiteral("flash"), QStringLiteral("Flash image, loaded and saved."),
                                   QStringLiteral("file"));
    const QCommandLineOption log(QStringLiteral("log"), QStringLiteral("Write every command received here."),
                                 QStringLiteral("file"));
    const QCommandLineOption swapAfterWrites(
        QStringLiteral("swap-after-writes"),
        QStringLiteral("Put a fresh chip in after N device writes, each ended by a programming session that wrote "
                       "the fuses (SIGUSR1 swaps it at any time, SIGUSR2 takes it out or puts it back)."),
        QStringLiteral("N"), QStringLiteral("0"));
    parser.addOptions({chip, link, baud, latency, fault, firmwareVersion, eeprom, flash, log, swapAfterWrites});
    // process() deals with --help and unknown options itself and exits.
    parser.process(app);

    // Built after parsing but before the emulator, so the emulator's serving thread starts with
    // the stop signals already blocked.
    const StandaloneEmulator program("avr910-emulator");

    Avr910Options options;
    options.chip = parser.value(chip);
    bool baudOk = false;
    bool latencyOk = false;
    bool versionOk = false;
    options.baud = parser.value(baud).toInt(&baudOk);
    options.latencyUs = parser.value(latency).toInt(&latencyOk);
    options.firmwareVersion = parser.value(firmwareVersion).toInt(&versionOk);
    options.faults = parser.values(fault);
    options.logPath = parser.value(log);
    bool swapOk = false;
    options.swapAfterWrites = parser.value(swapAfterWrites).toInt(&swapOk);
    // Text that is not a number, or a negative count, is rejected with exit code 2, which is kept
    // apart from the run-time failures that exit with 1.
    if (!swapOk || options.swapAfterWrites < 0) {
        std::fprintf(stderr, "avr910-emulator: --swap-after-writes takes a number >= 0\n");
        return 2;
    }
    // Every numeric option must parse in full: toInt leaves its flag false for text such as
    // "fast". The version is held to 0 to 254.
    if (!baudOk || !latencyOk || !versionOk || options.baud < 0 || options.latencyUs < 0 ||
        options.firmwareVersion < 0 || options.firmwareVersion > 254) {
        std::fprintf(stderr,
                     "avr910-emulator: --baud and --latency-us take a number >= 0, --firmware-version 0 to 254\n");
        return 2;
    }
    try {
        Avr910Emulator emulator(options);
        // Both images are loaded before the port is announced, so a client never meets the chip
        // with its starting memory; the && stops at the first image that cannot be read.
        const bool loaded = emulator.withChip([&](EmulatedAvrChip& c) {
            return (!parser.isSet(eeprom) || loadMemory(parser.value(eeprom), c.eeprom())) &&
                   (!parser.isSet(flash) || loadMemory(parser.value(flash), c.flash()));
        });
        if (!loaded) {
            std::fprintf(stderr, "avr910-emulator: cannot read a memory image\n");
            return 1;
        }
        // When the link cannot be made, the run ends before any port path is printed, so a parent
        // waiting on standard output gets no path.
        if (!program.announce(emulator, parser.value(link)))
            return 1;
        // Blocks here while the device serves on its own thread; SIGUSR1 swaps the chip and
        // SIGUSR2 flips whether a target answers.
        program.waitForStop([&emulator] { emulator.swapChip(); },
                            [&emulator] { emulator.setTargetPresent(!emulator.targetPresent()); });
        // Images are written back only after a stop signal, so the changes clients made during the
        // run reach the files. An exception or an early return skips this.
        const bool saved = emulator.withChip([&](EmulatedAvrChip& c) {
            return (!parser.isSet(eeprom) || saveMemory(parser.value(eeprom), c.eeprom())) &&
                   (!parser.isSet(flash) || saveMemory(parser.value(flash), c.flash()));
        });
        if (!saved) {
            std::fprintf(stderr, "avr910-emulator: cannot write a memory image\n");
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "avr910-emulator: %s\n", e.what());
        return 1;
    }
    return 0;
}
