#pragma once

#include "programming/ToolFlavour.h"

#include <QList>
#include <QString>
#include <QStringList>

struct KavorChip;

// One run of an external tool: its arguments and what its output must show for the run to have succeeded.
struct ToolCommand {
    QString arguments;
    // Each must be in the output, as written.
    QStringList successPhrases;
    // The tool must end by itself with exit code 0 (avrdude, which reports every failure through it).
    bool cleanExit = false;
};

// The commands of the steps of a first-generation operation in each tool's language. The designed tools
// take them exactly as composed here, blanks included; avrdude is given the same meaning: read the
// signature, erase and read the EEPROM, program the flash (erasing first) and the EEPROM, write the fuses
// and the lock byte.
class ToolCommands {
public:
    // `speed` is the ISP clock handed to atprogram ("2mhz", empty for none); `avrdudeArgs` the options that
    // tell avrdude its programmer and port ("-c avrispmkii -P usb"), a bit clock among them when wanted.
    ToolCommands(ToolFlavour flavour, const QString& speed, const QString& avrdudeArgs);

    // The command line that runs the tool at `toolPath`: its path in double quotes, a blank, the arguments.
    QString commandLine(const QString& toolPath, const QString& arguments) const;

    // Names the ATmega8, whatever the chip: the tools' answer shows which chip it is.
    ToolCommand readSignature() const;
    // Erases the chip and reads its whole EEPROM into `file` as Intel HEX: two commands for atprogram.
    QList<ToolCommand> readEEPROM(const KavorChip& chip, const QString& file) const;
    // The flash from the Intel HEX `file`, the chip erased first; with `verify` read back by the tool.
    ToolCommand programFlash(const KavorChip& chip, const QString& file, bool verify) const;
    ToolCommand programEEPROM(const KavorChip& chip, const QString& file, bool verify) const;
    // The chip's fuses and, with `protect`, its lock byte: a second command for atprogram.
    QList<ToolCommand> writeFuses(const KavorChip& chip, bool protect) const;

private:
    ToolCommand program(const KavorChip& chip, const QString& file, bool verify, bool flash) const;
    // The atprogram and avrdude arguments every command of a chip begins with.
    QString atprogramFor(const KavorChip& chip) const;
    QString avrdudeFor(const char* deviceName) const;

    ToolFlavour m_flavour;
    // atprogram's clock option, " -cl 2mhz " or empty.
    QString m_clock;
    QString m_avrdudeArgs;
};
