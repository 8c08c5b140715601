/*
 * Turns the EEPROM that a first-generation write found in the device into a backup and the
 * identifier it holds. DecodeDeviceEeprom splits the read image into blocks and accepts them only
 * when the image is not blank and the checksums match. KeepDeviceEeprom uses that result to hand
 * BackupStore either the configuration or the raw EEPROM as HEX text. EepromBackupKeeper wraps
 * either the bare identifier lookup or the full keep into the callback a write calls before it
 * touches the chip.
 */
#include "programming/EepromBackup.h"

#include "avrloader/IntelHex.h"
#include "backup/BackupStore.h"
#include "config/TConfig.h"
#include "platform/KavorError.h"
#include "platform/Prompter.h"
#include "platform/Text.h"
#include "programming/DeviceProgramming.h"
#include "programming/EepromImage.h"
#include "programming/KavorChip.h"

#include <algorithm>

namespace {

const QString IdentifierCode = QStringLiteral("I01");

} // namespace

std::optional<TConfig> DecodeDeviceEeprom(const EepromImage& held, const KavorChip& chip) {
    // Only the ATmega8 lacks the extension block, so its version reads as 0 and only its main
    // block is compared.
    const bool hasExtension = chip.type != ctMEGA8;
    DeviceProgramming::ConfigurationImage image;
    held.takeApart(hasExtension, image.mainBlock.data(), image.extBlock.data(), image.version, image.simByte);
    const quint8* first = held.data();
    const quint8* end = first + EepromImage::ReadSize;
    // An erased EEPROM reads 0xFF throughout; its checksum might match by chance, it holds nothing to decode.
    const bool blank = std::all_of(first, end, [](quint8 b) { return b == 0xFF; });
    if (blank || !ChecksumsMatch(hasExtension, image.version, image.mainBlock.data(), image.extBlock.data()))
        return std::nullopt;
    TConfig config;
    config.FromImage(true, image.mainBlock.data(), image.version, &image.simByte, image.extBlock.data());
    return config;
}

KeptEeprom KeepDeviceEeprom(const BackupStore& store, const EepromImage& held, const KavorChip& chip) {
    const std::optional<TConfig> config = DecodeDeviceEeprom(held, chip);
    KeptEeprom kept;
    if (config)
        kept.identifier = config->GetValue(IdentifierCode);
    QStringList hex;
    BinToHex(hex, held.data(), EepromImage::ReadSize, 0);
    // The backup is named by the identifier even when that is empty; with no decoded configuration
    // the store gets a null config and the EEPROM as CP1251 HEX text, each line ended by CR LF.
    kept.path = store.keep(0, BackupStore::IdentDevice(kept.identifier), config ? &*config : nullptr,
                           ToCp1251(hex.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")), QStringLiteral("eep"));
    return kept;
}

std::optional<DeviceProgramming::EepromKeeper> EepromBackupKeeper(const BackupStore& store, bool enabled,
                                                                  Prompter& prompter, KeptEeprom* kept) {
    if (!enabled) {
        if (!kept)
            return DeviceProgramming::EepromKeeper();
        // With backup off but `kept` given, the keeper still decodes the EEPROM to report the
        // identifier, and the path stays empty.
        return [kept](const EepromImage& held, const KavorChip& chip) {
            const std::optional<TConfig> config = DecodeDeviceEeprom(held, chip);
            *kept = {config ? config->GetValue(IdentifierCode) : QString(), QString()};
        };
    }
    // The folder is checked before a keeper is returned, so a write never starts when its backup
    // could not be kept.
    try {
        store.checkWritable();
    } catch (const KavorError& e) {
        prompter.showError(e.text());
        return std::nullopt;
    }
    // The lambda holds its own copy of the store; a KavorError from KeepDeviceEeprom leaves the
    // keeper and stops the write.
    return [store, kept](const EepromImage& held, const KavorChip& chip) {
        const KeptEeprom done = KeepDeviceEeprom(store, held, chip);
        if (kept)
            *kept = done;
    };
}
