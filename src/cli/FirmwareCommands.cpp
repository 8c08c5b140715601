#include "cli/FirmwareCommands.h"

#include "cli/CommandArgs.h"
#include "cli/ConfigDocument.h"
#include "platform/KavorError.h"
#include "platform/RegularFile.h"
#include "programming/FirmwareImage.h"
#include "programming/KavorChip.h"

namespace {

const CommandArgs::Option ChipOption{QStringLiteral("--chip"), true};
const CommandArgs::Option Output{QStringLiteral("-o"), true};

// Intel HEX of the largest flash with a generous allowance for comments and line ends; anything larger is
// no firmware of these chips and is not read into memory.
constexpr qint64 MaxFirmwareFileSize = 16 * 1024 * 1024;

const KavorChip& chipNamed(const QString& name) {
    const struct {
        const char* name;
        TChipType type;
    } names[] = {{"m8", ctMEGA8}, {"m168", ctMEGA168}, {"m328p", ctMEGA328P}};
    for (const auto& entry : names) {
        if (name == QLatin1String(entry.name))
            return *FindKavorChip(entry.type);
    }
    throw UsageError(QStringLiteral("Микроконтроллер: m8, m168 или m328p"));
}

// Packs the firmware file the way the program keeps firmware among its resources (resources/firmware/<id>).
int pack(const QStringList& arguments, Console&) {
    const CommandArgs args(arguments, {ChipOption, Output});
    args.expectPositional(1, 2);
    if (args.positional().at(0) != u"pack")
        throw UsageError(QStringLiteral("Неизвестная команда firmware %1").arg(args.positional().at(0)));
    args.expectPositional(2, 2);
    const KavorChip& chip = chipNamed(args.required(ChipOption.name));
    const QString input = args.positional().at(1);
    const QString output = args.required(Output.name);
    QByteArray packed;
    try {
        const QByteArray contents = ReadRegularFile(input, MaxFirmwareFileSize, QStringLiteral("Файл слишком велик"));
        // An empty file would pack as an erased flash: a device written with it would never start.
        if (contents.trimmed().isEmpty())
            throw KavorError(QStringLiteral("Файл пуст"));
        packed = PackFirmware(FlashImageFromFile(contents, chip.flashSize));
    } catch (const KavorError& e) {
        throw KavorError(FileMessage(input, e.text()));
    }
    try {
        WriteRegularFile(output, packed);
    } catch (const KavorError& e) {
        throw KavorError(FileMessage(output, e.text()));
    }
    return ExitSuccess;
}

} // namespace

QList<CliCommand> FirmwareCommands() {
    return {
        {QStringLiteral("firmware"),
         {QStringLiteral("firmware pack --chip m8|m168|m328p IN -o OUT")},
         QStringLiteral("Упаковывает образ прошивки (IN - Intel HEX или двоичный образ flash памяти) так, как\n"
                        "программа хранит прошивки: resources/firmware/1000 (m8), 1001 (m168), 1002 (m328p).\n"),
         pack},
    };
}
