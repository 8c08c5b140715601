// STK500.exe as the configurator uses it, for tests: "-cUSB" first, then one command made of -d<device>,
// -s, -e, -oe<file> -re, -if<file> -pf -vf, -ie<file> -pe -ve, -f<HHLL> -E<EE> -l<LK>. It prints the
// tool's phrases and works on the chip kept by FakeTool.

#include "FakeTool.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

namespace {

// One field per option; the flags are independent, so a single call can both program and read.
struct Options {
    QString device;
    bool signature = false;
    bool erase = false;
    QString eepromOut;
    bool readEeprom = false;
    QString flashIn;
    bool programFlash = false;
    bool verifyFlash = false;
    QString eepromIn;
    bool programEeprom = false;
    bool verifyEeprom = false;
    QString fuses;
    QString extendedFuse;
    QString lock;
};

// The first argument must be -cUSB. Each later one is matched by prefix or exactly, and anything
// unmatched fails the parse, as does a missing device.
bool parse(const QStringList& arguments, Options& o) {
    if (arguments.value(0) != QLatin1String("-cUSB"))
        return false;
    for (const QString& a : arguments.mid(1)) {
        // Strips the option's letters, so "-dATmega8" gives "ATmega8" and "-fD9E2" gives "D9E2".
        const auto value = [&](const char* option) { return a.mid(qsizetype(qstrlen(option))); };
        // Fuse options count only at their full length: -f with four hex digits, and -E and -l
        // with two each.
        if (a.startsWith(QLatin1String("-d")))
            o.device = value("-d");
        else if (a == QLatin1String("-s"))
            o.signature = true;
        else if (a == QLatin1String("-e"))
            o.erase = true;
        else if (a.startsWith(QLatin1String("-oe")))
            o.eepromOut = value("-oe");
        else if (a == QLatin1String("-re"))
            o.readEeprom = true;
        else if (a.startsWith(QLatin1String("-if")))
            o.flashIn = value("-if");
        else if (a == QLatin1String("-pf"))
            o.programFlash = true;
        else if (a == QLatin1String("-vf"))
            o.verifyFlash = true;
        else if (a.startsWith(QLatin1String("-ie")))
            o.eepromIn = value("-ie");
        else if (a == QLatin1String("-pe"))
            o.programEeprom = true;
        else if (a == QLatin1String("-ve"))
            o.verifyEeprom = true;
        else if (a.startsWith(QLatin1String("-f")) && a.size() == 6)
            o.fuses = value("-f");
        else if (a.startsWith(QLatin1String("-E")) && a.size() == 4)
            o.extendedFuse = value("-E");
        else if (a.startsWith(QLatin1String("-l")) && a.size() == 4)
            o.lock = value("-l");
        else
            return false;
    }
    return !o.device.isEmpty();
}

// Picks one command name for FakeTool by priority: signature, EEPROM read, flash, then EEPROM
// programming. Anything else, erase alone included, counts as fuses.
QString commandOf(const Options& o) {
    if (o.signature)
        return QStringLiteral("signature");
    if (o.readEeprom)
        return QStringLiteral("readeeprom");
    if (o.programFlash)
        return QStringLiteral("flash");
    if (o.programEeprom)
        return QStringLiteral("eeprom");
    return QStringLiteral("fuses");
}

// Reads hex digits with QString::toUInt in base 16, keeping the low eight bits.
quint8 byteOf(const QString& hex) {
    return quint8(hex.toUInt(nullptr, 16));
}

int run(FakeTool& tool, const Options& o) {
    // When begin refuses, the run ends with exit code 1 through finish.
    if (!tool.begin(commandOf(o)))
        return tool.finish(1);
    // The signature read returns before the device check, so it works whatever device was named.
    // Its six hex digits print as three bytes: "123456" as "0x12 0x34 0x56".
    if (o.signature) {
        const QString s = tool.signature();
        tool.print(QStringLiteral("Signature is 0x%1 0x%2 0x%3").arg(s.mid(0, 2), s.mid(2, 2), s.mid(4, 2)));
        return tool.finish(0);
    }
    // Every other operation needs the chip to match the named device.
    if (!tool.isDevice(o.device)) {
        return tool.fail(QStringLiteral("The device does not match the signature read"));
    }
    // The steps run in this fixed order whatever the order of the arguments: erase, flash, EEPROM
    // programming, EEPROM read, fuses, lock. The first failure ends the run and the rest are not
    // done.
    if (o.erase) {
        tool.erase();
        tool.print(QStringLiteral("Erasing device ... OK"));
    }
    if (o.programFlash) {
        if (!tool.programFlash(o.flashIn))
            return tool.fail(QStringLiteral("Could not read ") + o.flashIn);
        tool.print(QStringLiteral("FLASH programmed"));
        if (o.verifyFlash && !tool.flashMatches(o.flashIn))
            return tool.fail(QStringLiteral("FLASH contents differ from the file"));
        if (o.verifyFlash)
            tool.print(QStringLiteral("FLASH verified successfully"));
    }
    if (o.programEeprom) {
        if (!tool.programEeprom(o.eepromIn))
            return tool.fail(QStringLiteral("Could not read ") + o.eepromIn);
        tool.print(QStringLiteral("EEPROM programmed"));
        if (o.verifyEeprom && !tool.eepromMatches(o.eepromIn))
            return tool.fail(QStringLiteral("EEPROM contents differ from the file"));
        if (o.verifyEeprom)
            tool.print(QStringLiteral("EEPROM verified successfully"));
    }
    // The EEPROM read comes after programming, so a call that does both saves the newly written
    // contents.
    if (o.readEeprom) {
        if (!tool.saveEeprom(o.eepromOut))
            return tool.fail(QStringLiteral("Could not write ") + o.eepromOut);
        tool.print(QStringLiteral("EEPROM read into ") + o.eepromOut);
    }
    if (!o.fuses.isEmpty()) {
        // The first two digits of -f go to fuse byte 1 and the last two to byte 0, with -E in byte
        // 2: "-fD9E2 -EFF" sets 1=D9, 0=E2 and 2=FF.
        tool.setFuseByte(1, byteOf(o.fuses.left(2)));
        tool.setFuseByte(0, byteOf(o.fuses.mid(2)));
        tool.setFuseByte(2, byteOf(o.extendedFuse));
        tool.print(QStringLiteral("Fuse bits programmed"));
    }
    if (!o.lock.isEmpty()) {
        tool.setFuseByte(3, byteOf(o.lock));
        tool.print(QStringLiteral("Lock bits programmed"));
    }
    return tool.finish(0);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    try {
        // The phrases are the tool's texts for a missing programmer and for a failed entry into
        // programming mode.
        FakeTool tool(arguments, {"Could not connect to AVRISP mkII on USB", "Could not enter programming mode"});
        Options options;
        if (!parse(arguments, options))
            return tool.fail(QStringLiteral("Usage: STK500 -cUSB -d<device> <operations>"));
        return run(tool, options);
    } catch (const std::exception& e) {
        // Any std::exception is printed on stdout and ends the process with exit code 3.
        std::fprintf(stdout, "STK500 (fake): %s\n", e.what());
        return 3;
    }
}
