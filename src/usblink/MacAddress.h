#pragma once

#include <QString>
#include <QtGlobal>

#include <array>

// The Ethernet address of a second-generation device: six bytes, the first three fixed for every device,
// the last three a serial number that the configurator hands out counting up from the last one it wrote
// (the setting "LastMACAddr"). Its text form is six upper-case hexadecimal pairs joined by ":".
using MacAddress = std::array<quint8, 6>;

QString FormatMAC(const MacAddress& mac);
// Reads six hexadecimal groups of one or two digits at the positions of the text form, each of the first
// five followed by ":"; blanks around the text and anything after the sixth group are ignored.
bool ParseMAC(const QString& text, MacAddress& mac);

// Whether the address begins with the bytes every device address begins with (00:73:11).
bool IsDeviceMAC(const MacAddress& mac);
// The fault of an address typed in to be written into a device: "Ошибка ввода MAC-адреса" when the text
// does not read as one (ParseMAC), "Недопустимое значение MAC-адреса" when it is not a device address;
// empty, with `mac` set, when it may be written.
QString MacFault(const QString& text, MacAddress& mac);
// The last three bytes, the part of the address a device holds.
std::array<quint8, 3> MacDeviceBytes(const MacAddress& mac);
// The last three bytes as a big-endian number.
quint32 MacSerialNumber(const MacAddress& mac);
// The device address with the low 24 bits of `serial` as its last three bytes.
MacAddress DeviceMAC(quint32 serial);
// The device address ending in the three bytes the device holds.
MacAddress DeviceMAC(const std::array<quint8, 3>& lastBytes);

// The serial number to propose for the next device: the stored "LastMACAddr" plus 1.
quint32 NextMACSerial();
// After `mac` was written into a device: "LastMACAddr" takes its serial number unless that is below
// `nextSerial`, so re-writing an older device never lowers it.
void RememberWrittenMAC(const MacAddress& mac, quint32 nextSerial);

// The address a command is asked to write and the serial number proposed when it was asked, which
// RememberWrittenMAC takes once it is written.
struct MacChoice {
    MacAddress address{};
    quint32 nextSerial = 0;
};
// "next": the address proposed (NextMACSerial); else the address typed, raising KavorError with MacFault's text
// when it may not be written.
MacChoice ChosenMac(const QString& text);
