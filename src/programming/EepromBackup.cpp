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

QString KeepDeviceEeprom(const BackupStore& store, const EepromImage& held, const KavorChip& chip) {
    const bool hasExtension = chip.type != ctMEGA8;
    DeviceProgramming::ConfigurationImage image;
    held.takeApart(hasExtension, image.mainBlock.data(), image.extBlock.data(), image.version, image.simByte);
    const quint8* first = held.data();
    const quint8* end = first + EepromImage::ReadSize;
    // An erased EEPROM reads 0xFF throughout; its checksum might match by chance, it holds nothing to decode.
    const bool blank = std::all_of(first, end, [](quint8 b) { return b == 0xFF; });
    const bool decodes =
        !blank && ChecksumsMatch(hasExtension, image.version, image.mainBlock.data(), image.extBlock.data());

    TConfig config;
    QString device = BackupStore::IdentDevice(QString());
    if (decodes) {
        config.FromImage(true, image.mainBlock.data(), image.version, &image.simByte, image.extBlock.data());
        device = BackupStore::IdentDevice(config.GetValue(QStringLiteral("I01")));
    }
    QStringList hex;
    BinToHex(hex, first, EepromImage::ReadSize, 0);
    return store.keep(0, device, decodes ? &config : nullptr,
                      ToCp1251(hex.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")), QStringLiteral("eep"));
}

std::optional<DeviceProgramming::EepromKeeper> EepromBackupKeeper(const BackupStore& store, bool enabled,
                                                                  Prompter& prompter) {
    if (!enabled)
        return DeviceProgramming::EepromKeeper();
    try {
        store.checkWritable();
    } catch (const KavorError& e) {
        prompter.showError(e.text());
        return std::nullopt;
    }
    return [store](const EepromImage& held, const KavorChip& chip) { KeepDeviceEeprom(store, held, chip); };
}
