/*
 * Keeps a fixed table of the three chips the devices are built on, and looks an entry up by chip
 * type, signature or firmware id. Lookups by type and by id return a pointer into the table, or
 * null. The signature lookup returns a reference or raises KavorError. Entries live for the whole
 * program, so callers may keep their addresses.
 */
#include "programming/KavorChip.h"

#include "platform/KavorError.h"

#include <initializer_list>

namespace {

TFuses fuseSet(std::initializer_list<TFuseItem> items) {
    TFuses set;
    for (const TFuseItem item : items)
        set.set(item);
    return set;
}

const KavorChip chips[] = {
    {ctMEGA8, "1E9307", "ATmega8", 1000, 8192, 512, 0xAF, 0x97, 0xFF,
     fuseSet({fSUT0, fBODEN, fWDTON, fSPIEN, fEESAVE})},
    {ctMEGA168, "1E9406", "ATmega168", 1001, 16384, 512, 0xEF, 0xC5, 0xFF,
     fuseSet({fSUT0, fWDTON, fSPIEN, fEESAVE, fBODLEV1})},
    {ctMEGA328P, "1E950F", "ATmega328P", 1002, 32768, 1024, 0xEF, 0xC7, 0xFD,
     fuseSet({fSUT0, fWDTON, fSPIEN, fEESAVE, fBODLEV1})},
};

} // namespace

TFuses ProtectionLockBits() {
    return fuseSet({fLB1, fLB2});
}

const KavorChip* FindKavorChip(TChipType type) {
    for (const KavorChip& chip : chips) {
        if (chip.type == type)
            return &chip;
    }
    return nullptr;
}

QString NoChipText() {
    return QStringLiteral("Программатор не видит микросхему");
}

const KavorChip& KavorChipBySignature(const QString& signature) {
    for (const KavorChip& chip : chips) {
        // The match is exact and case-sensitive, so "1e950f" finds no chip.
        if (signature == QLatin1String(chip.signature))
            return chip;
    }
    // Only these two readings mean that no chip answered; any other unmatched signature is an
    // unknown crystal.
    if (signature == QLatin1String("FFFFFF") || signature == QLatin1String("000000"))
        throw KavorError(NoChipText());
    throw KavorError(QStringLiteral("Неизвестный тип кристалла"));
}

const KavorChip* KavorChipByFirmwareId(int id) {
    for (const KavorChip& chip : chips) {
        if (chip.firmwareId == id)
            return &chip;
    }
    return nullptr;
}

QString KavorChipName(TChipType type) {
    switch (type) {
    case ctMEGA168:
        return QStringLiteral("Mega168");
    case ctMEGA328P:
        return QStringLiteral("Mega328P");
    case ctMEGA8:
        return QStringLiteral("Mega8");
    default:
        return QStringLiteral("Неизвестный контроллер");
    }
}
