/*
 * Loads, packs and unpacks the devices' firmware images and reads firmware files into flash
 * images. LoadFirmware finds the chip's resource and unscrambles it through UnpackFirmware once
 * its length matches the chip's flash. It then returns the image as Intel HEX lines. PackFirmware
 * is the reverse step, adding the check byte. FlashImageFromFile accepts either HEX text or a raw
 * image.
 */
#include "programming/FirmwareImage.h"

#include "avrloader/IntelHex.h"
#include "config/Gadgets.h"
#include "platform/KavorError.h"
#include "programming/KavorChip.h"

#include <QFile>

#include <algorithm>

namespace {

const quint8* bytesOf(const QByteArray& array) {
    return reinterpret_cast<const quint8*>(array.constData());
}

quint8* bytesOf(QByteArray& array) {
    return reinterpret_cast<quint8*>(array.data());
}

// Intel HEX is printable text starting with a record mark; a raw image is neither, as its code bytes show.
bool isHexText(const QByteArray& contents) {
    // Surrounding whitespace is dropped first, so leading blank lines do not stop HEX text from
    // being recognised.
    const QByteArray text = contents.trimmed();
    return text.startsWith(':') && std::all_of(text.begin(), text.end(),
                                               [](char c) { return (c >= ' ' && c < 0x7F) || c == '\r' || c == '\n'; });
}

} // namespace

QString FirmwareResourcePath(int id) {
    return QStringLiteral(":/firmware/%1").arg(id);
}

QString FirmwareVersionText(int version) {
    if (version == 0)
        return QStringLiteral("Неизвестная версия");
    // Tens and last digit: 70 gives "Версия 7.0" and 123 gives "Версия 12.3".
    return QStringLiteral("Версия %1.%2").arg(version / 10).arg(version % 10);
}

QStringList LoadFirmware(const KavorChip& chip) {
    QFile resource(FirmwareResourcePath(chip.firmwareId));
    if (!resource.exists())
        throw KavorError(QStringLiteral("Отсутствуют данные прошивки"));
    // An empty resource is reported as not loadable rather than missing.
    if (!resource.open(QIODevice::ReadOnly) || resource.size() == 0)
        throw KavorError(QStringLiteral("Не могу загрузить данные прошивки"));
    const QByteArray image = UnpackFirmware(resource.readAll(), chip);
    QStringList lines;
    BinToHex(lines, bytesOf(image), chip.flashSize, 0);
    return lines;
}

QByteArray PackFirmware(const QByteArray& flashImage) {
    // One byte longer than the image, for the scrambler's check byte.
    QByteArray packed(flashImage.size() + 1, '\0');
    ScrambleBlock(bytesOf(packed), bytesOf(flashImage), int(flashImage.size()));
    return packed;
}

QByteArray UnpackFirmware(const QByteArray& packed, const KavorChip& chip) {
    // An image of another size belongs to another chip: as damaged as can be for this one.
    QByteArray image(chip.flashSize, '\0');
    // The size is checked first, so UnscrambleBlock runs only when the packed data is exactly the
    // flash size plus one.
    if (packed.size() != chip.flashSize + 1 || !UnscrambleBlock(bytesOf(packed), bytesOf(image), chip.flashSize))
        throw KavorError(QStringLiteral("Данные прошивки повреждены"));
    return image;
}

QByteArray FlashImageFromFile(const QByteArray& contents, int flashSize) {
    // Prefilled with 0xFF, so flash the file does not cover stays as erased.
    QByteArray image(flashSize, char(0xFF));
    if (isHexText(contents)) {
        // Splitting on LF and trimming also strips the CR of CRLF files; blank lines are dropped
        // before HexToBin.
        QStringList lines = QString::fromLatin1(contents).split(u'\n', Qt::SkipEmptyParts);
        for (QString& line : lines)
            line = line.trimmed();
        lines.removeAll(QString());
        HexToBin(lines, bytesOf(image), flashSize);
        return image;
    }
    if (contents.size() > flashSize)
        throw KavorError(QStringLiteral("Образ прошивки больше flash памяти"));
    // A raw image shorter than the flash keeps 0xFF after its end.
    image.replace(0, contents.size(), contents);
    return image;
}
