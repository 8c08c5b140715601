/*
 * Implements Programmer over TAVRLoader, whose port is wrapped in KeepAliveSerialPort.
 * identifyChip() must run first: it sets m_chip, which readEEPROM() and writeFuses() dereference,
 * and it switches the loader to the chip type it found. m_erased carries the erase done by
 * readEEPROM() into the next writeFlash(), which then skips its own erase. Verification reads
 * memory back through the same loader and compares it byte by byte.
 */
#include "programming/SerialProgrammer.h"

#include "avrloader/IntelHex.h"
#include "platform/KavorError.h"
#include "platform/OperationView.h"
#include "platform/QtSerialPort.h"
#include "platform/Text.h"
#include "programming/EepromImage.h"
#include "programming/KavorChip.h"
#include "programming/KeepAliveSerialPort.h"
#include "programming/TProgrParam.h"

#include <vector>

namespace {

// Verification reads firmware of at most this size.
constexpr int MaxVerifiedFlash = 1048576;

// Raises at the first address where `actual` differs from `expected`.
void compare(const quint8* expected, const quint8* actual, int count) {
    for (int i = 0; i < count; ++i) {
        // The address shows as five hex digits, so i = 18 reads as 00012.
        if (actual[i] != expected[i])
            throw KavorError(
                QStringLiteral("Ошибка по адресу %1, считано %2, должно быть %3")
                    .arg(HexDigits(uint(i), 5), HexDigits(uint(actual[i]), 2), HexDigits(uint(expected[i]), 2)));
    }
}

} // namespace

SerialProgrammer::SerialProgrammer(const TProgrParam& param, OperationView& view)
    : m_view(view), m_loader(std::make_unique<KeepAliveSerialPort>(std::make_unique<QtSerialPort>(), view)) {
    m_loader.SetUccType(ut3v);
    m_loader.SetPortName(param.Port);
    m_loader.SetBaudRate(param.Baud115200 ? 115200 : 19200);
    // The signature is read in the programming mode of this chip type, as the programmers expect it.
    m_loader.SetChipType(ctMEGA328);
    m_loader.SetOnAVRProgress(
        [&view](TAVRLoader&, int maxPosition, int curPosition) { view.setProgress(maxPosition, curPosition); });
    m_loader.SetOnWait([&view] { view.keepAlive(); });
}

void SerialProgrammer::showBusy() {
    m_view.setProgressVisible(true);
    m_view.setProgress(0, 0);
}

const KavorChip& SerialProgrammer::identifyChip() {
    showBusy();
    // The loader is active only around the signature read and is deactivated before
    // KavorChipBySignature can throw, so an unknown or silent chip leaves it inactive.
    m_loader.SetActive(true);
    const QString signature = m_loader.GetSignatureReal();
    m_loader.SetActive(false);
    m_chip = &KavorChipBySignature(signature);
    // From here on, reads and writes use the chip found instead of the ctMEGA328 set in the
    // constructor.
    m_loader.SetChipType(m_chip->type);
    return *m_chip;
}

void SerialProgrammer::readEEPROM(quint8* image, int count) {
    m_view.setStepText(QStringLiteral("Стираю..."));
    showBusy();
    // The loader stays active after this step; release() deactivates it.
    m_loader.SetActive(true);
    // Reading an ATmega8 has never erased it.
    if (m_chip->type != ctMEGA8) {
        m_loader.ChipErase();
        m_erased = true;
    }
    m_view.setStepText(QStringLiteral("Читаю EEPROM..."));
    m_loader.ReadEEPROM(image, count);
}

void SerialProgrammer::writeFlash(const QStringList& hexLines, bool verify) {
    m_view.setProgressVisible(true);
    m_loader.SetActive(true);
    // Programming only clears flash bits, and lock bits refuse it altogether: new firmware needs an erased
    // chip. An ATmega8, read without an erase, is erased here; its EEPROM is written afterwards anyway.
    m_loader.SetEraseBeforeWrite(!m_erased);
    m_loader.WriteFlash(hexLines);
    // Turned off again at once, so that the erase belongs to this flash write only.
    m_loader.SetEraseBeforeWrite(false);
    // The flash now holds data, so the next writeFlash erases first.
    m_erased = false;
    if (verify) {
        m_view.setStepText(QStringLiteral("Верификация Flash..."));
        VerifyFlash(hexLines);
    }
}

void SerialProgrammer::writeEEPROM(const quint8* image, int count, bool verify) {
    m_view.setProgressVisible(true);
    m_loader.SetActive(true);
    m_loader.WriteEEPROM(image, count, 0);
    if (verify) {
        m_view.setStepText(QStringLiteral("Верификация EEPROM..."));
        // Only the first EepromImage::VerifiedSize bytes are compared, whatever `count` was
        // written.
        VerifyEEPROM(image, EepromImage::VerifiedSize);
    }
}

void SerialProgrammer::writeFuses(bool protect) {
    showBusy();
    // With protect, the lock bits join the chip's fuse set in one WriteFuse. The set is emptied
    // afterwards, so no later call carries these bits.
    m_loader.SetFuses(protect ? m_chip->fuses | ProtectionLockBits() : m_chip->fuses);
    m_loader.WriteFuse();
    m_loader.SetFuses(TFuses());
}

void SerialProgrammer::release() {
    m_loader.SetActive(false);
}

void SerialProgrammer::VerifyFlash(const QStringList& hexLines) {
    // The first call, given no buffer, is used only for the image size, capped at
    // MaxVerifiedFlash. The second call fills a buffer preset to 0xFF, the erased-flash value, so
    // gaps between HEX records compare as erased.
    const int count = HexToBin(hexLines, nullptr, MaxVerifiedFlash);
    std::vector<quint8> expected(count, 0xFF);
    HexToBin(hexLines, expected.data(), count);
    const int size = m_loader.GetSizeFlash();
    if (size < count)
        throw KavorError(QStringLiteral("Размер верифицируемых данных больше размера flash памяти"));
    std::vector<quint8> actual(size, 0xFF);
    m_loader.ReadFlash(actual.data(), count);
    compare(expected.data(), actual.data(), count);
}

void SerialProgrammer::VerifyEEPROM(const quint8* data, int count) {
    const int size = m_loader.GetSizeEEPROM();
    if (size < count)
        throw KavorError(QStringLiteral("Размер верифицируемых данных больше размера EEPROM"));
    std::vector<quint8> actual(size, 0xFF);
    m_loader.ReadEEPROM(actual.data(), count);
    compare(data, actual.data(), count);
}
