// Intel HEX text as any file on disk may hold it, one record a line: HexToBin either raises one of its four
// messages or stores only inside the buffer and reports the range it stored; what it stored, written again by
// BinToHex, reads back the same.
#include "FuzzCheck.h"

#include "avrloader/IntelHex.h"
#include "platform/KavorError.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Small, so that addresses beyond it are common; the buffer is exactly this large, so AddressSanitizer sees
// any store past it.
constexpr int BufferSize = 512;

bool isItsMessage(const QString& text) {
    for (const char* prefix :
         {"Ошибка в формате файла, строка ", "Выход адреса за границу, строка ", "Ошибка контрольной суммы, строка "}) {
        const QString start = QString::fromUtf8(prefix);
        bool isNumber = false;
        if (text.startsWith(start) && (text.mid(start.size()).toInt(&isNumber), isNumber))
            return true;
    }
    return text == QStringLiteral("Преждевременный конец файла");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QStringList text = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size)).split(u'\n');
    std::vector<quint8> buffer(BufferSize, 0xFF);
    int low = -1;
    int high = -1;
    int end = 0;
    try {
        end = HexToBin(text, buffer.data(), BufferSize, &low, &high);
    } catch (const KavorError& e) {
        FuzzRequire(isItsMessage(e.text()), QStringLiteral("an unexpected message: ") + e.text());
        return 0;
    }
    FuzzRequire(end >= 0 && end <= BufferSize, QStringLiteral("end %1 outside the buffer").arg(end));
    if (end == 0) {
        FuzzRequire(low == BufferSize - 1 && high == 0, QStringLiteral("a range without data"));
        return 0;
    }
    FuzzRequire(low >= 0 && low <= high && high == end - 1,
                QStringLiteral("range %1..%2, end %3").arg(low).arg(high).arg(end));

    // Measuring without a buffer gives the same end.
    FuzzRequire(HexToBin(text, nullptr, BufferSize) == end, QStringLiteral("measuring disagrees"));
    QStringList again;
    BinToHex(again, buffer.data(), end, 0);
    std::vector<quint8> restored(BufferSize, 0xFF);
    FuzzRequire(HexToBin(again, restored.data(), BufferSize) == end,
                QStringLiteral("BinToHex text measures otherwise"));
    FuzzRequire(restored == buffer, QStringLiteral("BinToHex text reads back otherwise"));
    return 0;
}
