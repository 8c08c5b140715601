#pragma once

#include "EmulatedAvrChip.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// What the fake programming tools (STK500.exe, atprogram.exe) share: the chip they program, kept between
// runs in a state file (FakeToolState), the faults a test asks for, a log of the runs, and the chip work
// their commands come down to.
//
// The environment tells a run what to do:
//   KAVOR_FAKE_TOOL_STATE  the state file; its path plus ".log" gets one line per run, the process id and
//                          every argument in brackets ("4711: [-cUSB] [-s] [-dATmega8]")
//   KAVOR_FAKE_TOOL_FAULT  faults, separated by commas, each FAULT or FAULT@COMMAND (then only that command
//                          has it); COMMAND is signature, erase, readeeprom, flash, eeprom, fuses or lock:
//     noprogrammer   the programmer is not connected
//     noprogmode     the target does not enter programming mode
//     signature=HEX  the chip answers with this signature ("1E9514")
//     nosuccess      the command fails without its success phrases and does nothing
//     silent         the run prints nothing and does nothing
//     hang           the run prints that it is connecting, then never ends
//     nooutput       the file the run's output goes to is deleted while it runs
class FakeTool {
public:
    // How this tool says that the programmer or the target cannot be reached.
    struct Phrases {
        const char* noProgrammer;
        const char* noProgrammingMode;
    };

    // Throws std::runtime_error without a state file or for a fault it does not know.
    FakeTool(const QStringList& arguments, Phrases phrases);

    // Plays the faults due for `command`; false when the run ends there, having printed what the tool would.
    bool begin(const QString& command);
    void print(const QString& line);

    // The signature the chip answers with ("1E950F"), and the one of the device a tool is told about.
    QString signature() const;
    static QString signatureOf(const QString& deviceName);
    // True when `deviceName` ("ATmega328P", any case) is this chip.
    bool isDevice(const QString& deviceName) const;

    // The chip's work, honouring its lock bits. Intel HEX files; false when a file cannot be read or written.
    void erase() { m_chip.erase(); }
    bool programFlash(const QString& file);
    bool flashMatches(const QString& file);
    bool programEeprom(const QString& file);
    bool eepromMatches(const QString& file);
    bool saveEeprom(const QString& file);
    void setFuseByte(int index, quint8 value) { m_chip.setFuseByte(index, value); }

    // Keeps the chip for the next run; returns `exitCode`.
    int finish(int exitCode);
    // Prints why the run failed and finishes it with exit code 1.
    int fail(const QString& line) {
        print(line);
        return finish(1);
    }

private:
    struct Fault {
        QString name;
        QString value;
        QString command; // empty: every command
    };

    const Fault* faultFor(const QString& name, const QString& command) const;
    // The bytes of an Intel HEX file in a buffer of `size` bytes of 0xFF, and the range it covers.
    struct HexImage {
        QByteArray bytes;
        int low = 0;
        int high = 0;
    };
    std::optional<HexImage> readHex(const QString& file, int size) const;

    QString m_statePath;
    Phrases m_phrases;
    EmulatedAvrChip m_chip;
    QList<Fault> m_faults;
};
