/*
 * Composes the arguments for each step of a first-generation operation in the language of the tool
 * flavour chosen at construction. Each step yields ToolCommand values: the arguments paired with
 * the phrases the output must contain, or, for avrdude, with cleanExit set. Steps that atprogram
 * needs two runs for return lists, meant to run in order. commandLine() prefixes the quoted tool
 * path. Device names and fuse bytes come from the KavorChip passed in.
 */
#include "programming/ToolCommands.h"

#include "platform/Text.h"
#include "programming/KavorChip.h"

namespace {

// A file path as the tools take it: in double quotes, glued to the option before it.
QString quoted(const QString& file) {
    // Quoting keeps a path with blanks, such as C:\a b\x.hex, one argument.
    return u'"' + file + u'"';
}

QString avrdudeFuse(const char* memory, quint8 value) {
    // Gives " -U lfuse:w:0x" followed by the value's two hex digits and ":m", the value written
    // inline rather than read from a file.
    return QStringLiteral(" -U %1:w:0x%2:m").arg(QLatin1String(memory), HexDigits(value, 2));
}

} // namespace

ToolCommands::ToolCommands(ToolFlavour flavour, const QString& speed, const QString& avrdudeArgs)
    : m_flavour(flavour), m_clock(speed.isEmpty() ? QString() : QStringLiteral(" -cl ") + speed + u' '),
      m_avrdudeArgs(TrimBlanks(avrdudeArgs)) {}

QString ToolCommands::commandLine(const QString& toolPath, const QString& arguments) const {
    // The programmer's port is part of STK500's every command.
    return quoted(toolPath) + u' ' + (m_flavour == ToolFlavour::Stk500 ? QStringLiteral(" -cUSB ") : QString()) +
           arguments;
}

QString ToolCommands::atprogramFor(const KavorChip& chip) const {
    return QStringLiteral("-t avrispmk2 -i ISP -d ") + QLatin1String(chip.deviceName) + m_clock;
}

QString ToolCommands::avrdudeFor(const char* deviceName) const {
    return m_avrdudeArgs + QStringLiteral(" -p ") + QLatin1String(deviceName);
}

ToolCommand ToolCommands::readSignature() const {
    switch (m_flavour) {
    case ToolFlavour::Stk500:
        return {QStringLiteral("-s -dATmega8"), {}};
    case ToolFlavour::Atprogram:
        // An empty clock leaves two blanks before -f. With "2mhz" the text reads "ISP  -cl 2mhz
        // -f read -sg".
        return {QStringLiteral("-t avrispmk2 -d ATmega8 -i ISP ") + m_clock + QStringLiteral(" -f read -sg"), {}};
    case ToolFlavour::Avrdude:
        // Another chip makes avrdude refuse, after it printed the signature: the exit code says nothing here.
        return {avrdudeFor("ATmega8"), {}};
    }
    // Reached only for a value outside the three flavours: an empty command.
    return {};
}

QList<ToolCommand> ToolCommands::readEEPROM(const KavorChip& chip, const QString& file) const {
    const QString device = QLatin1String(chip.deviceName);
    switch (m_flavour) {
    case ToolFlavour::Stk500:
        // Erase and read happen in one run; the output must show "EEPROM read".
        return {{QStringLiteral("-d") + device + QStringLiteral(" -e -oe") + quoted(file) + QStringLiteral(" -re"),
                 {QStringLiteral("EEPROM read")}}};
    case ToolFlavour::Atprogram:
        // atprogram erases in a run of its own, which has no success phrase to check.
        return {{atprogramFor(chip) + QStringLiteral(" -f chiperase"), {}},
                {atprogramFor(chip) + QStringLiteral(" -f read -ee -f ") + quoted(file),
                 {QStringLiteral("Output written to")}}};
    case ToolFlavour::Avrdude:
        // avrdude erases with -e before it reads; ":i" stores the EEPROM as Intel HEX.
        return {{avrdudeFor(chip.deviceName) + QStringLiteral(" -e -U eeprom:r:") + quoted(file) + QStringLiteral(":i"),
                 {},
                 true}};
    }
    return {};
}

ToolCommand ToolCommands::programFlash(const KavorChip& chip, const QString& file, bool verify) const {
    return program(chip, file, verify, true);
}

ToolCommand ToolCommands::programEEPROM(const KavorChip& chip, const QString& file, bool verify) const {
    return program(chip, file, verify, false);
}

ToolCommand ToolCommands::program(const KavorChip& chip, const QString& file, bool verify, bool flash) const {
    switch (m_flavour) {
    case ToolFlavour::Stk500: {
        // -if, -pf, -vf for the flash; -ie, -pe, -ve for the EEPROM. The flash is erased first.
        const QString memory = flash ? QStringLiteral("f") : QStringLiteral("e");
        const QString name = flash ? QStringLiteral("FLASH") : QStringLiteral("EEPROM");
        QStringList phrases{name + QStringLiteral(" programmed")};
        if (verify)
            phrases.append(name + QStringLiteral(" verified successfully"));
        // For the flash with verify this gives -dATmega328P -if"f.hex" -pf -e -vf, and the output
        // must show both "FLASH programmed" and "FLASH verified successfully".
        return {QStringLiteral("-d") + QLatin1String(chip.deviceName) + QStringLiteral(" -i") + memory + quoted(file) +
                    QStringLiteral(" -p") + memory + (flash ? QStringLiteral(" -e") : QString()) +
                    (verify ? QStringLiteral(" -v") + memory : QString()),
                phrases};
    }
    case ToolFlavour::Atprogram:
        // "-c" erases the chip before the flash is written.
        return {atprogramFor(chip) + QStringLiteral(" -f program ") +
                    (flash ? QStringLiteral("-fl -c") : QStringLiteral("-ee")) + QStringLiteral(" -f ") + quoted(file) +
                    (verify ? QStringLiteral(" --verify") : QString()),
                {verify ? QStringLiteral("Programming and verification completed successfully")
                        : QStringLiteral("Programming completed successfully")}};
    case ToolFlavour::Avrdude:
        // avrdude erases the chip before it writes the flash, and reads back what it wrote unless told not to.
        return {avrdudeFor(chip.deviceName) + QStringLiteral(" -U ") +
                    (flash ? QStringLiteral("flash") : QStringLiteral("eeprom")) + QStringLiteral(":w:") +
                    quoted(file) + QStringLiteral(":i") + (verify ? QString() : QStringLiteral(" -V")),
                {},
                true};
    }
    return {};
}

QList<ToolCommand> ToolCommands::writeFuses(const KavorChip& chip, bool protect) const {
    const QString device = QLatin1String(chip.deviceName);
    // The ATmega8 has no extended fuse byte; STK500 is handed one all the same.
    const bool extended = chip.type != ctMEGA8;
    switch (m_flavour) {
    case ToolFlavour::Stk500:
        // -f takes the high byte's two digits before the low byte's. atprogram takes the low byte
        // first.
        return {{QStringLiteral("-d") + device + QStringLiteral(" -f") + HexDigits(chip.highFuse, 2) +
                     HexDigits(chip.lowFuse, 2) + QStringLiteral(" -E") + HexDigits(chip.extendedFuse, 2) +
                     (protect ? QStringLiteral(" -l") + HexDigits(ProtectedLockByte, 2) : QString()),
                 protect ? QStringList{QStringLiteral("Fuse bits programmed"), QStringLiteral("Lock bits programmed")}
                         : QStringList{QStringLiteral("Fuse bits programmed")}}};
    case ToolFlavour::Atprogram: {
        const QString start = QStringLiteral("-t avrispmk2 -d ") + device + QStringLiteral(" -i ISP ") + m_clock;
        const QStringList written{QStringLiteral("Write completed successfully")};
        // The fuse values are joined into one string in the order low, high, extended.
        QList<ToolCommand> commands{{start + QStringLiteral("write -fs --values ") + HexDigits(chip.lowFuse, 2) +
                                         HexDigits(chip.highFuse, 2) +
                                         (extended ? HexDigits(chip.extendedFuse, 2) : QString()),
                                     written}};
        // The lock byte is a second run after the fuses and shares their success phrase.
        if (protect)
            commands.append({start + QStringLiteral("write -lb --values ") + HexDigits(ProtectedLockByte, 2), written});
        return commands;
    }
    case ToolFlavour::Avrdude:
        // Everything goes in one run, written in order: low, high, extended fuse, then the lock
        // byte last, after the fuses.
        return {{avrdudeFor(chip.deviceName) + avrdudeFuse("lfuse", chip.lowFuse) +
                     avrdudeFuse("hfuse", chip.highFuse) +
                     (extended ? avrdudeFuse("efuse", chip.extendedFuse) : QString()) +
                     (protect ? avrdudeFuse("lock", ProtectedLockByte) : QString()),
                 {},
                 true}};
    }
    // Reached only for a value outside the three flavours: no commands.
    return {};
}
