#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

struct KavorChip;

// The devices' firmware, one image per chip among the program's resources (":/firmware/<id>"), stored
// scrambled with the configuration files' scrambler and ended by its check byte: exactly the chip's flash
// size plus one byte.

QString FirmwareResourcePath(int id);
// The firmware version a device's format-version byte names, which holds ten times the version: "Версия 7.0"
// for 70, "Неизвестная версия" for 0.
QString FirmwareVersionText(int version);
// The firmware of `chip` as Intel HEX lines covering its whole flash. Raises KavorError when the image is
// missing, unreadable or damaged.
QStringList LoadFirmware(const KavorChip& chip);

// The resource form of a flash image (at least 3 bytes), and back: the flash image of `chip` that `packed`
// holds, raising KavorError "Данные прошивки повреждены" when its size or check byte disagrees.
QByteArray PackFirmware(const QByteArray& flashImage);
QByteArray UnpackFirmware(const QByteArray& packed, const KavorChip& chip);
// The flash image a firmware file describes, `flashSize` bytes with 0xFF where the file puts nothing. The
// file is Intel HEX text or the raw image. Raises KavorError for bad HEX text or data beyond the flash.
QByteArray FlashImageFromFile(const QByteArray& contents, int flashSize);
