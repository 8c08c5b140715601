// Second-generation replies as a careless device sends them: one "CODE=reply" per line, each put into the store
// with ApplyReply. No line is ever lost, a value at level 2 never changes, and the store can then be saved
// (or the save names the parameter to fix) into a file that loads back the same.
#include "FuzzCheck.h"

#include "platform/Text.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TConfig filled = FilledSecondGenerationStore();
    TConfig config = filled;
    // Device lines are Windows-1251, as the link decodes them.
    const QString text = FromCp1251(reinterpret_cast<const char*>(data), int(size));
    for (const QString& line : text.split(u'\n')) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0)
            config.ApplyReply(line.left(eq), line.mid(eq + 1));
    }
    RequireLinesAndKeptValues(filled, config);
    RequireSavesOrNamesAParameter(config, false, QString());
    return 0;
}
