/*
 * Unit tests for the firmware-image layer: the chip table and signature lookup, the version and
 * controller texts shown to a person, loading and unpacking the bundled firmware, the packed
 * format with its check byte, and reading a user's file into a full flash image. Failures are
 * checked by the exact message text of the thrown KavorError, captured through failureOf. Each
 * test builds its own data, so they share no state and need no order.
 */
#include "avrloader/IntelHex.h"
#include "avrloader/TAVRLoader.h"
#include "platform/KavorError.h"
#include "platform/QtSerialPort.h"
#include "programming/FirmwareImage.h"
#include "programming/KavorChip.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QFile>

#include <functional>

namespace {

// Dereferences the lookup without a check, so it is called only with the three types the table
// holds; ctMEGA328 has no entry.
const KavorChip& chipOf(TChipType type) {
    return *FindKavorChip(type);
}

// Yields the error text, or an empty string when nothing is thrown, so a missing failure shows as
// a mismatch against the expected message; other exception types pass through.
QString failureOf(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const KavorError& e) {
        return e.text();
    }
    return QString();
}

// Byte i is i*31+7 cut to eight bits, e.g. i=9 gives 286, stored as 30, so neighbouring bytes
// differ and any shift or scramble of the image shows.
QByteArray pattern(int size) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 31 + 7);
    return bytes;
}

TEST(KavorChip, AgreesWithTheChipDescriptionTable) {
    TAVRLoader loader(std::make_unique<QtSerialPort>());
    for (const TChipType type : {ctMEGA8, ctMEGA168, ctMEGA328P}) {
        const KavorChip& chip = chipOf(type);
        loader.SetChipType(type);
        EXPECT_EQ(loader.GetSizeFlash(), chip.flashSize) << chip.deviceName;
        EXPECT_EQ(loader.GetSizeEEPROM(), chip.eepromSize) << chip.deviceName;
        EXPECT_EQ(loader.GetSignatureTemplate(), QLatin1String(chip.signature)) << chip.deviceName;
        // Compares addresses: the signature lookup must hand back the table's own entry.
        EXPECT_EQ(&KavorChipBySignature(QLatin1String(chip.signature)), &chip);
        EXPECT_EQ(KavorChipByFirmwareId(chip.firmwareId), &chip);
    }
    // The ATmega328 without P has another signature; no device is built on it.
    // All ones or all zeros is no chip at all, which a series waits on; anything else an unknown chip.
    const std::pair<const char*, QString> refused[] = {{"1E9514", QStringLiteral("Неизвестный тип кристалла")},
                                                       {"FFFFFF", NoChipText()},
                                                       {"000000", NoChipText()},
                                                       {"FF0000", QStringLiteral("Неизвестный тип кристалла")}};
    for (const auto& [signature, message] : refused)
        EXPECT_EQ(failureOf([&] { KavorChipBySignature(QLatin1String(signature)); }), message) << signature;
    EXPECT_EQ(FindKavorChip(ctMEGA328), nullptr);
}

// What a person is told after a read or write: the format-version byte holds ten times the version.
TEST(FirmwareVersionText, NamesTheVersionAndTheController) {
    // Zero has no version; 255 becomes 25.5, one decimal of the tenths.
    const std::pair<int, const char*> versions[] = {
        {0, "Неизвестная версия"}, {41, "Версия 4.1"}, {70, "Версия 7.0"}, {255, "Версия 25.5"}};
    for (const auto& [version, text] : versions)
        EXPECT_EQ(FirmwareVersionText(version), QString::fromUtf8(text)) << version;
    const std::pair<TChipType, const char*> chips[] = {{ctMEGA8, "Mega8"},
                                                       {ctMEGA168, "Mega168"},
                                                       {ctMEGA328P, "Mega328P"},
                                                       {ctMEGA328, "Неизвестный контроллер"},
                                                       {ctUnknown, "Неизвестный контроллер"}};
    for (const auto& [type, name] : chips)
        EXPECT_EQ(KavorChipName(type), QString::fromUtf8(name)) << type;
}

// Whatever firmware the resources hold (the placeholders or the maker's), it is whole and covers the flash.
TEST(LoadFirmware, GivesEachChipsWholeFlashWithAProgramAtTheResetVector) {
    for (const TChipType type : {ctMEGA8, ctMEGA168, ctMEGA328P}) {
        const KavorChip& chip = chipOf(type);
        const QStringList lines = LoadFirmware(chip);
        // Starts erased so bytes the hex lines leave out stay 0xFF.
        QByteArray image(chip.flashSize, char(0xFF));
        EXPECT_EQ(HexToBin(lines, reinterpret_cast<quint8*>(image.data()), chip.flashSize), chip.flashSize);
        // The first two bytes must not be erased, so a program word sits at address zero.
        EXPECT_NE(image.left(2), QByteArray(2, char(0xFF))) << chip.deviceName;

        QFile resource(FirmwareResourcePath(chip.firmwareId));
        ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
        // The packed resource and the hex lines must give the same image.
        EXPECT_EQ(UnpackFirmware(resource.readAll(), chip), image);
    }
}

TEST(PackFirmware, UnpacksToTheSameImageAndDetectsDamage) {
    const KavorChip& m8 = chipOf(ctMEGA8);
    const QByteArray image = pattern(m8.flashSize);
    const QByteArray packed = PackFirmware(image);
    // One byte longer than the flash: the image plus its check byte.
    ASSERT_EQ(packed.size(), m8.flashSize + 1);
    // Packing must change the bytes, not store the image as it is.
    EXPECT_NE(packed.left(64), image.left(64));
    EXPECT_EQ(UnpackFirmware(packed, m8), image);

    const QString damaged = QStringLiteral("Данные прошивки повреждены");
    // Each case must give the same damage message: a changed byte at offset 4000, the check byte
    // inverted, the check byte cut off, and a packed image of the Mega168 size.
    const std::pair<const char*, QByteArray> cases[] = {
        {"a byte of the image", QByteArray(packed).replace(4000, 1, "\x5A")},
        {"the check byte", QByteArray(packed).replace(m8.flashSize, 1, QByteArray(1, char(~packed.back())))},
        {"a byte short", packed.left(m8.flashSize)},
        {"another chip's image", PackFirmware(pattern(chipOf(ctMEGA168).flashSize))},
    };
    for (const auto& [name, bad] : cases)
        EXPECT_EQ(failureOf([&] { UnpackFirmware(bad, m8); }), damaged) << name;
}

TEST(FlashImageFromFile, TakesIntelHexOrTheRawImageAndFillsTheRestWithFF) {
    // Six given bytes plus 8186 bytes of 0xFF make the 8192-byte flash.
    const QByteArray expected = QByteArray::fromHex("0C9434000C94") + QByteArray(8186, char(0xFF));
    // One data record of six bytes at address 0, then the end record; CRLF endings are accepted.
    EXPECT_EQ(FlashImageFromFile(":060000000C9434000C9486\r\n:00000001FF\r\n", 8192), expected);
    EXPECT_EQ(FlashImageFromFile(QByteArray::fromHex("0C9434000C94"), 8192), expected);
    // A raw image may begin with the record mark; its code bytes tell it from text.
    EXPECT_EQ(FlashImageFromFile(QByteArray::fromHex("3AC0"), 4), QByteArray::fromHex("3AC0FFFF"));

    // 8193 bytes is one more than the flash holds.
    EXPECT_EQ(failureOf([] { FlashImageFromFile(QByteArray(8193, '\x11'), 8192); }),
              QStringLiteral("Образ прошивки больше flash памяти"));
    EXPECT_EQ(failureOf([] { FlashImageFromFile(":02200000FFCF10\n:00000001FF\n", 8192); }),
              QStringLiteral("Выход адреса за границу, строка 0"));
    // For this record the sum 0x1D0 needs checksum 0x30, so 0x31 fails.
    EXPECT_EQ(failureOf([] { FlashImageFromFile(":02000000FFCF31\n:00000001FF\n", 8192); }),
              QStringLiteral("Ошибка контрольной суммы, строка 0"));
}

} // namespace
