// atprogram.exe as the configurator uses it, for tests: "-t avrispmk2 -i ISP -d <device> [-cl <clock>] [-f]"
// in any order, then one command: "read -sg", "chiperase", "read -ee -f <file>", "program -fl|-ee [-c]
// -f <file> [--verify]", "write -fs|-lb --values <hex>". It prints the tool's phrases and works on the chip
// kept by FakeTool.

#include "FakeTool.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

namespace {

// Holds what parse collects; the clock after -cl and a -f given before the command are read but
// not kept.
struct Options {
    QString tool;
    QString interface;
    QString device;
    QString command;
    QStringList flags;
    QString file;
    QString values;
};

// Options before the command set tool, interface and device. After the command, -f takes a file,
// --values takes the hex, and any other dash word goes into flags. A bare word after the command,
// or an unknown option before it, fails the parse. Example: "-d atmega8 -t avrispmk2 -i ISP
// program -fl -f a.hex --verify" gives command "program", flags [-fl, --verify] and file "a.hex".
bool parse(const QStringList& arguments, Options& o) {
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // Steps past the option's value; at the end of the list it yields an empty string and the
        // loop stops.
        const auto next = [&] { return arguments.value(++i); };
        if (o.command.isEmpty() && a == QLatin1String("-t"))
            o.tool = next();
        else if (o.command.isEmpty() && a == QLatin1String("-i"))
            o.interface = next();
        else if (o.command.isEmpty() && a == QLatin1String("-d"))
            o.device = next();
        else if (o.command.isEmpty() && a == QLatin1String("-cl"))
            next();
        else if (o.command.isEmpty() && a == QLatin1String("-f"))
            continue;
        else if (o.command.isEmpty() && !a.startsWith(u'-'))
            o.command = a;
        else if (!o.command.isEmpty() && a == QLatin1String("-f"))
            o.file = next();
        else if (!o.command.isEmpty() && a == QLatin1String("--values"))
            o.values = next();
        else if (!o.command.isEmpty() && a.startsWith(u'-'))
            o.flags.append(a);
        else
            return false;
    }
    // Only the avrispmk2 tool over ISP is accepted, and both a device and a command are required.
    return o.tool == QLatin1String("avrispmk2") && o.interface == QLatin1String("ISP") && !o.device.isEmpty() &&
           !o.command.isEmpty();
}

// Maps the command to FakeTool's name for it. read picks signature or readeeprom by -sg, and
// program picks flash or eeprom by -fl. Any other command word becomes lock with -lb, else fuses.
QString commandOf(const Options& o) {
    if (o.command == QLatin1String("chiperase"))
        return QStringLiteral("erase");
    if (o.command == QLatin1String("read"))
        return o.flags.contains(QLatin1String("-sg")) ? QStringLiteral("signature") : QStringLiteral("readeeprom");
    if (o.command == QLatin1String("program"))
        return o.flags.contains(QLatin1String("-fl")) ? QStringLiteral("flash") : QStringLiteral("eeprom");
    return o.flags.contains(QLatin1String("-lb")) ? QStringLiteral("lock") : QStringLiteral("fuses");
}

// The signature's Intel HEX data record at address 0, as the tool shows memory it read.
QString signatureRecord(const QString& signature) {
    const QByteArray bytes = QByteArray::fromHex(signature.toLatin1());
    // The length field is fixed at 3, so six hex digits are expected. The checksum is the two's
    // complement of length, address, type and data: for "123456" the sum is 3+0x12+0x34+0x56 =
    // 0x9F, giving 0x61 and ":0300000012345661".
    int sum = 3;
    for (const char b : bytes)
        sum += quint8(b);
    return QStringLiteral(":03000000%1%2")
        .arg(signature)
        .arg((0x100 - sum % 0x100) % 0x100, 2, 16, QLatin1Char('0'))
        .toUpper();
}

int run(FakeTool& tool, const Options& o) {
    const QString command = commandOf(o);
    // When begin refuses the command, the run ends with exit code 1 through finish.
    if (!tool.begin(command))
        return tool.finish(1);
    // Every command, the signature read included, first checks the chip against the signature
    // expected for the named device.
    const QString expected = FakeTool::signatureOf(o.device);
    if (tool.signature() != expected)
        return tool.fail(QStringLiteral("[ERROR] Unexpected signature 0x00%1 (expected 0x00%2).")
                             .arg(tool.signature().toLower(), expected.toLower()));
    if (command == QLatin1String("signature")) {
        tool.print(signatureRecord(tool.signature()));
        tool.print(QStringLiteral(":00000001FF"));
    } else if (command == QLatin1String("erase")) {
        tool.erase();
        tool.print(QStringLiteral("Chiperase completed successfully"));
    } else if (command == QLatin1String("readeeprom")) {
        if (!tool.saveEeprom(o.file))
            return tool.fail(QStringLiteral("[ERROR] Could not write ") + o.file);
        tool.print(QStringLiteral("Output written to ") + o.file);
    } else if (command == QLatin1String("flash") || command == QLatin1String("eeprom")) {
        const bool flash = command == QLatin1String("flash");
        if (o.flags.contains(QLatin1String("-c")))
            tool.erase();
        if (!(flash ? tool.programFlash(o.file) : tool.programEeprom(o.file)))
            return tool.fail(QStringLiteral("[ERROR] Could not read ") + o.file);
        if (!o.flags.contains(QLatin1String("--verify")))
            tool.print(QStringLiteral("Programming completed successfully."));
        else if (flash ? tool.flashMatches(o.file) : tool.eepromMatches(o.file))
            tool.print(QStringLiteral("Programming and verification completed successfully."));
        else
            return tool.fail(QStringLiteral("[ERROR] Verification failed"));
    } else {
        const QByteArray bytes = QByteArray::fromHex(o.values.toLatin1());
        const bool lock = command == QLatin1String("lock");
        // For fuses, byte i of --values goes to fuse byte i, so "E2D9FF" sets bytes 0, 1 and 2.
        // For lock, every byte goes to byte 3 and the last one stays.
        for (qsizetype i = 0; i < bytes.size(); ++i)
            tool.setFuseByte(lock ? 3 : int(i), quint8(bytes[i]));
        tool.print(QStringLiteral("Write completed successfully."));
    }
    return tool.finish(0);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    try {
        // The two phrases are the tool's texts for a missing programmer and for a failed entry
        // into programming mode.
        FakeTool tool(arguments,
                      {"[ERROR] Could not find tool of type avrispmk2", "[ERROR] Could not enter programming mode"});
        Options options;
        if (!parse(arguments, options))
            return tool.fail(QStringLiteral("Usage: atprogram -t avrispmk2 -i ISP -d <device> <command>"));
        return run(tool, options);
    } catch (const std::exception& e) {
        // Any std::exception from FakeTool or the run is printed on stdout and ends the process
        // with exit code 3.
        std::fprintf(stdout, "atprogram (fake): %s\n", e.what());
        return 3;
    }
}
