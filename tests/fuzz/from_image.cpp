// First-generation memory images as a blank, worn or foreign EEPROM gives them: the first byte is the layout
// version, the second says whether the blocks come from a device, then the main block, the extension block
// and the SIM-programming byte (missing bytes are 0xFF, as in a blank EEPROM). Every byte pattern decodes, no
// line is lost, a device read keeps the values at level 2, and the store can then be saved (or the save names
// the parameter to fix) into a file that loads back the same.
#include "FuzzCheck.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

// The default configuration with some parameters at each level.
TConfig leveledDefaults() {
    TConfig config;
    config.LoadDefaultImage();
    int i = 0;
    for (const TConfigLine& line : QList<TConfigLine>(config.Lines()))
        config.SetAccess(line.code, i++ % 3);
    return config;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    static const TConfig defaults = leveledDefaults();
    const int version = data[0];
    const bool fromDevice = (data[1] & 1) != 0;
    QByteArray blocks(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    blocks.resize(MainBlockSize + ExtBlockSize + 1, char(0xFF));
    const auto* main = reinterpret_cast<const quint8*>(blocks.constData());
    const quint8* ext = main + MainBlockSize;
    const quint8* sim = ext + ExtBlockSize;

    TConfig config = defaults;
    config.FromImage(fromDevice, main, version, sim, ext);
    FuzzRequire(config.Lines().size() == defaults.Lines().size(), QStringLiteral("an image removed or added a line"));
    for (qsizetype i = 0; i < defaults.Lines().size(); ++i) {
        const TConfigLine& before = defaults.Lines().at(i);
        const TConfigLine& after = config.Lines().at(i);
        FuzzRequire(after.code == before.code && after.level == before.level,
                    QStringLiteral("an image moved a line or changed a level: ") + before.code);
        FuzzRequire(!fromDevice || before.level != alNoRead || after.value == before.value,
                    QStringLiteral("a device read changed a value at level 2: ") + before.code);
    }
    RequireSavesOrNamesAParameter(config, (data[1] & 2) != 0, QString());
    return 0;
}
