// The chip description table's INI store fed any text: every section named in the text exists, a value reads
// back without surrounding blanks, and a value in either number form of the table reads as that number.
#include "FuzzCheck.h"

#include "avrloader/IniStore.h"
#include "config/Gadgets.h"
#include "platform/Text.h"

#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

// "0x" and one to seven hexadecimal digits, as the table writes fuse positions; -1 for anything else.
int hexNumber(const QString& value) {
    if (value.size() < 3 || value.size() > 9 || !value.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        return -1;
    int n = 0;
    for (const QChar c : value.mid(2)) {
        const int digit = QStringLiteral("0123456789ABCDEF").indexOf(c.toUpper());
        if (digit < 0 || c.unicode() > 0x7F)
            return -1;
        n = n * 16 + digit;
    }
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QStringList lines = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size)).split(u'\n');
    IniStore store;
    store.setLines(lines);

    QString section;
    for (const QString& raw : lines) {
        const QString line = TrimBlanks(raw);
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = TrimBlanks(line.mid(1, line.size() - 2));
            FuzzRequire(store.sectionExists(section), QStringLiteral("section lost: ") + section);
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString key = TrimBlanks(line.left(eq));
        const QString value = store.readString(section, key, QString());
        FuzzRequire(value == TrimBlanks(value), QStringLiteral("a value kept its blanks: ") + value);
        const int number = std::max(DecimalNumber(value), hexNumber(value));
        if (number >= 0)
            FuzzRequire(store.readInteger(section, key, -1) == number, QStringLiteral("misread number: ") + value);
    }
    return 0;
}
