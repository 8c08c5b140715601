// kavor-firmware-pack: turns a device firmware (Intel HEX or the raw flash image) into the packed form the
// program keeps among its resources, resources/firmware/<id>.

#include "platform/KavorError.h"
#include "programming/FirmwareImage.h"
#include "programming/KavorChip.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <cstdio>

// Packs a device firmware into the form the program keeps among its resources. It takes three
// positional arguments: a resource id, an input file and an output path. The id chooses the chip,
// and that chip's flash size shapes the image read from the input file. PackFirmware then packs
// that image, and the result is written in one step with QSaveFile. The program exits with 2 on
// wrong usage or an unknown id, with 1 on any read, parse or write failure, and with 0 after it
// prints the packed size.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Packs a device firmware for the program's resources.\n"
                                                    "Resource ids: 1000 ATmega8, 1001 ATmega168, 1002 ATmega328P."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("id"), QStringLiteral("Resource id of the chip (1000, 1001, 1002)."));
    parser.addPositionalArgument(QStringLiteral("firmware"), QStringLiteral("Intel HEX file or raw flash image."));
    parser.addPositionalArgument(QStringLiteral("output"),
                                 QStringLiteral("Packed image, e.g. resources/firmware/1002."));
    parser.process(app);
    const QStringList arguments = parser.positionalArguments();
    // showHelp prints the usage and ends the program with code 2, so nothing below runs with a
    // wrong number of arguments.
    if (arguments.size() != 3)
        parser.showHelp(2);

    bool idOk = false;
    // A non-numeric id leaves idOk false, and the lookup then gets 0. That is why both the flag
    // and a null chip are checked.
    const KavorChip* chip = KavorChipByFirmwareId(arguments[0].toInt(&idOk));
    if (!idOk || chip == nullptr) {
        std::fprintf(stderr, "kavor-firmware-pack: no chip has the resource id %s\n", qPrintable(arguments[0]));
        return 2;
    }
    QFile input(arguments[1]);
    if (!input.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "kavor-firmware-pack: %s: %s\n", qPrintable(arguments[1]),
                     qPrintable(input.errorString()));
        return 1;
    }
    QByteArray packed;
    try {
        // Reading and packing both sit inside the try, so a KavorError from either becomes a
        // message naming the input file and exit code 1, and no output file is made.
        packed = PackFirmware(FlashImageFromFile(input.readAll(), chip->flashSize));
    } catch (const KavorError& e) {
        std::fprintf(stderr, "kavor-firmware-pack: %s: %s\n", qPrintable(arguments[1]), e.what());
        return 1;
    }
    QSaveFile output(arguments[2]);
    // QSaveFile writes to a temporary file and replaces the output only on commit. A failed open,
    // a short write or a failed commit therefore leaves any earlier output file as it was.
    if (!output.open(QIODevice::WriteOnly) || output.write(packed) != packed.size() || !output.commit()) {
        std::fprintf(stderr, "kavor-firmware-pack: %s: %s\n", qPrintable(arguments[2]),
                     qPrintable(output.errorString()));
        return 1;
    }
    std::printf("%s: %lld bytes of %s firmware\n", qPrintable(arguments[2]), static_cast<long long>(packed.size()),
                chip->deviceName);
    return 0;
}
