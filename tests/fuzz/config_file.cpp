// Configuration files as a damaged disk or a hostile sender gives them: a file either loads or is refused with
// a message, and whatever loads can be saved again (or the save names the parameter to fix) into a file that
// loads back the same.
#include "FuzzCheck.h"

#include "platform/KavorError.h"

#include <cstddef>
#include <cstdint>

namespace {

// A file of the same generation overwrites only the lines it lists, so it is loaded into a store that already
// holds values as well as into a store that was never filled.
const TConfig& defaultStore() {
    static const TConfig store = [] {
        TConfig config;
        config.LoadDefaultImage();
        return config;
    }();
    return store;
}

void loadAndSaveAgain(TConfig config, const QByteArray& file) {
    QString password;
    bool fixed = false;
    try {
        config.TakeFileData(file, password, fixed);
    } catch (const KavorError&) {
        return;
    }
    RequireSavesOrNamesAParameter(config, fixed, password);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray file(reinterpret_cast<const char*>(data), qsizetype(size));
    loadAndSaveAgain(TConfig(), file);
    loadAndSaveAgain(defaultStore(), file);
    return 0;
}
