#pragma once

#include "programming/DeviceProgramming.h"

#include <QString>

#include <optional>

class BackupStore;
class EepromImage;
class Prompter;
class TConfig;
struct KavorChip;

// What a write learnt of the device before changing it: the identifier (I01) its EEPROM decodes to, empty
// when it does not decode, and the path of the backup kept, empty when none was.
struct KeptEeprom {
    QString identifier;
    QString path;
};

// The configuration a first-generation device's EEPROM holds, when its blocks decode: their checksums
// match and the EEPROM is not blank.
std::optional<TConfig> DecodeDeviceEeprom(const EepromImage& held, const KavorChip& chip);

// Keeps the configuration a first-generation device held, from the EEPROM its write read before changing
// anything: a configuration file named by the identifier it holds when the blocks decode, else the EEPROM
// itself as Intel HEX (.eep). Raises KavorError naming the file when it cannot be written.
KeptEeprom KeepDeviceEeprom(const BackupStore& store, const EepromImage& held, const KavorChip& chip);

// What a first-generation write is handed to keep the device's EEPROM in `store`: nothing to keep when
// `enabled` is false; none at all, after the error naming the folder is shown, when the folder cannot be
// written, so that the write stops before the chip is touched. With `kept`, the keeper also tells there
// what it learnt of the device (the identifier even when no backup is kept); `kept` must outlive the write.
std::optional<DeviceProgramming::EepromKeeper> EepromBackupKeeper(const BackupStore& store, bool enabled,
                                                                  Prompter& prompter, KeptEeprom* kept = nullptr);
