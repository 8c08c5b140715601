#pragma once

#include "programming/DeviceProgramming.h"

#include <QString>

#include <optional>

class BackupStore;
class EepromImage;
class Prompter;
struct KavorChip;

// Keeps the configuration a first-generation device held, from the EEPROM its write read before changing
// anything: a configuration file named by the identifier it holds when the blocks decode (their checksums
// match and the EEPROM is not blank), else the EEPROM itself as Intel HEX (.eep). Returns the path; raises
// KavorError naming the file when it cannot be written.
QString KeepDeviceEeprom(const BackupStore& store, const EepromImage& held, const KavorChip& chip);

// What a first-generation write is handed to keep the device's EEPROM in `store`: nothing when `enabled` is
// false; none at all, after the error naming the folder is shown, when the folder cannot be written, so that
// the write stops before the chip is touched.
std::optional<DeviceProgramming::EepromKeeper> EepromBackupKeeper(const BackupStore& store, bool enabled,
                                                                  Prompter& prompter);
