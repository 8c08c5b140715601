// Second-generation replies as a careless device sends them: one "CODE=reply" per line, each put into the store
// with ApplyReply. No line is ever lost, a value at level 2 never changes, and the store can then be saved
// (or the save names the parameter to fix) into a file that loads back the same.
#include "FuzzCheck.h"

#include "platform/Text.h"

#include <cstddef>
#include <cstdint>

namespace {

// A store a person has filled: every value valid, some parameters at each level.
TConfig filledStore() {
    TConfig config;
    config.SetDeviceType(1);
    int i = 0;
    for (const TConfigLine& line : QList<TConfigLine>(config.Lines())) {
        const TParamDesc* row = config.FindParam(line.code, 0);
        const int level = i++ % 3;
        switch (row->Kind) {
        case pkNumber:
        case pkChoice:
            config.SetValue(line.code, QString::number(i % 2), level);
            break;
        case pkAddress:
            config.SetValue(line.code, QStringLiteral("10.0.0.%1").arg(i), level);
            break;
        case pkIdent:
            config.SetValue(line.code, QStringLiteral("12AB"), level);
            break;
        default:
            config.SetValue(line.code, QStringLiteral("1"), level);
            break;
        }
    }
    return config;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TConfig filled = filledStore();
    TConfig config = filled;
    // Device lines are Windows-1251, as the link decodes them.
    const QString text = FromCp1251(reinterpret_cast<const char*>(data), int(size));
    for (const QString& line : text.split(u'\n')) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0)
            config.ApplyReply(line.left(eq), line.mid(eq + 1));
    }
    FuzzRequire(config.Lines().size() == filled.Lines().size(), QStringLiteral("a reply removed or added a line"));
    for (qsizetype i = 0; i < filled.Lines().size(); ++i) {
        const TConfigLine& before = filled.Lines().at(i);
        const TConfigLine& after = config.Lines().at(i);
        FuzzRequire(after.code == before.code && after.level == before.level,
                    QStringLiteral("a reply moved a line or changed a level: ") + before.code);
        FuzzRequire(before.level != alNoRead || after.value == before.value,
                    QStringLiteral("a reply changed a value at level 2: ") + before.code);
    }
    RequireSavesOrNamesAParameter(config, false, QString());
    return 0;
}
