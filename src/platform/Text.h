#pragma once

#include <QByteArray>
#include <QString>

// The text rules every byte boundary shares (configuration files, device command lines, memory images,
// programmer and tool output): the 8-bit Windows-1251 code page and the trim of blanks and control
// characters. The configuration model and the device drivers both build on them.

bool IsCp1251Text(const QString& text);
// Characters Windows-1251 cannot represent become "?"; callers validate with IsCp1251Text first.
QByteArray ToCp1251(const QString& text);
QString FromCp1251(const QByteArray& bytes);
QString FromCp1251(const char* bytes, int count);

// `value` in upper-case hexadecimal, with leading zeros up to `digits` digits: how bytes, addresses and
// identifiers are written in HEX records, tool command lines and messages.
QString HexDigits(uint value, int digits);

// Removes blanks and control characters (code points up to 0x20) from both ends. Unicode white space
// such as the no-break space is kept: it is a character of the value, as it is for the devices.
QString TrimBlanks(const QString& text);
