#pragma once

#include "avrloader/AvrTypes.h"

#include <QString>
#include <QtGlobal>

// A microcontroller a first-generation device is built on, with what programming it needs: the signature
// that identifies it, its memories, the firmware image among the resources and the fuse bits its firmware
// runs with.
struct KavorChip {
    TChipType type;
    // Three signature bytes as six upper-case hexadecimal digits, byte 0 first ("1E950F").
    const char* signature;
    // The device name the external programming tools take ("ATmega328P").
    const char* deviceName;
    // The firmware resource, named after this id.
    int firmwareId;
    int flashSize;
    int eepromSize;
    // The fuse bytes as the chip holds them after programming (a programmed bit reads 0)...
    quint8 lowFuse;
    quint8 highFuse;
    quint8 extendedFuse;
    // ...and the same settings as the programmed fuse bits of the serial programmer.
    TFuses fuses;
};

// The lock bits a protected device gets: memories can then no longer be read or written through a
// programmer until the next chip erase.
constexpr quint8 ProtectedLockByte = 0xFC;
TFuses ProtectionLockBits();

// Null for a chip no device is built on.
const KavorChip* FindKavorChip(TChipType type);
// "Программатор не видит микросхему": the signature read all ones or all zeros, as the data line does with no
// chip answering behind the programmer. A series waits on it for a chip put in.
QString NoChipText();
// The chip whose signature is `signature` exactly; raises KavorError with NoChipText() for a signature of no
// chip at all ("FFFFFF", "000000") and "Неизвестный тип кристалла" for any other.
const KavorChip& KavorChipBySignature(const QString& signature);
// The chip whose firmware resource has `id`; null for another id.
const KavorChip* KavorChipByFirmwareId(int id);
// The controller's name as a person is told it after a read or write ("Mega328P"), "Неизвестный контроллер"
// for a chip no device is built on.
QString KavorChipName(TChipType type);
