// What an external programming tool may print after a signature read, any bytes at all: each tool's parser
// names one of the devices' chips, or refuses with "Неизвестный тип кристалла", with the text of no chip at all
// or with the whole output text, the message shown when no signature is found. The failure phrases give one of their two messages or none.
#include "FuzzCheck.h"

#include "platform/KavorError.h"
#include "programming/ChipIdentification.h"
#include "programming/KavorChip.h"
#include "programming/ToolFlavour.h"
#include "programming/ToolOutput.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

void requireChipOrRefusal(const char* tool, const KavorChip& (*parse)(const QStringList&), const ToolOutput& output) {
    try {
        const KavorChip& chip = parse(output.lines());
        FuzzRequire(FindKavorChip(chip.type) == &chip,
                    QStringLiteral("%1 names a chip no device has").arg(QLatin1String(tool)));
    } catch (const KavorError& e) {
        FuzzRequire(e.text() == QStringLiteral("Неизвестный тип кристалла") || e.text() == NoChipText() ||
                        e.text() == output.text(),
                    QStringLiteral("%1 refuses with an unexpected message: ").arg(QLatin1String(tool)) + e.text());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Split the way the programmer splits what a tool wrote (Windows-1251, any line ends).
    const ToolOutput output(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    requireChipOrRefusal("STK500", ChipFromStk500Output, output);
    requireChipOrRefusal("atprogram", ChipFromAtprogramOutput, output);
    requireChipOrRefusal("avrdude", ChipFromAvrdudeOutput, output);
    for (const ToolFlavour flavour : {ToolFlavour::Stk500, ToolFlavour::Atprogram, ToolFlavour::Avrdude}) {
        const QString failure = ToolFailure(flavour, output.text());
        FuzzRequire(failure.isEmpty() || failure == QStringLiteral("Программатор AVR ISP не найден") ||
                        failure == QStringLiteral("Не могу включить режим программирования, возможно устройство "
                                                  "отключено"),
                    QStringLiteral("an unexpected failure message: ") + failure);
    }
    return 0;
}
