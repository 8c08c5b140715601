/*
 * Converts between the text form of an address, its six bytes, and a serial number made of its
 * last three bytes. Every device address shares the fixed prefix DevicePrefix. The last serial
 * handed out is kept in a setting: NextMACSerial proposes the serial after it, and
 * RememberWrittenMAC moves it forward once an address has really been written. ChosenMac takes
 * either that next address or one typed in and checked.
 */
#include "usblink/MacAddress.h"

#include "platform/KavorError.h"
#include "platform/Registry.h"
#include "platform/Text.h"

#include <QStringList>

namespace {

constexpr std::array<quint8, 3> DevicePrefix = {0x00, 0x73, 0x11};
const QString LastSerial = QStringLiteral("LastMACAddr");
// 00:73:11:40:00:01 is the address before the first one ever handed out.
constexpr int FirstLastSerial = 0x400001;

// Accepts digits and both cases of A to F; anything else gives -1.
int hexDigit(QChar c) {
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    const QChar upper = c.toUpper();
    if (upper >= u'A' && upper <= u'F')
        return upper.unicode() - u'A' + 10;
    return -1;
}

} // namespace

QString FormatMAC(const MacAddress& mac) {
    QStringList groups;
    for (const quint8 b : mac)
        groups.append(HexDigits(b, 2));
    return groups.join(u':');
}

bool ParseMAC(const QString& input, MacAddress& mac) {
    const QString text = TrimBlanks(input);
    MacAddress parsed{};
    // Group n starts at offset 3n: two hex digits, followed by ":" for the first five groups. For
    // example, "1A" at offset 3 becomes 1×16+10 = 26.
    for (int group = 0; group < 6; ++group) {
        const qsizetype at = group * 3;
        if (text.size() <= at)
            return false;
        int value = 0;
        for (const QChar c : text.mid(at, 2)) {
            const int digit = hexDigit(c);
            if (digit < 0)
                return false;
            value = value * 16 + digit;
        }
        if (group < 5 && (text.size() <= at + 2 || text.at(at + 2) != u':'))
            return false;
        parsed[group] = quint8(value);
    }
    // The output is changed only once all six groups have parsed, so a failed parse leaves it as
    // it was.
    mac = parsed;
    return true;
}

bool IsDeviceMAC(const MacAddress& mac) {
    return mac[0] == DevicePrefix[0] && mac[1] == DevicePrefix[1] && mac[2] == DevicePrefix[2];
}

QString MacFault(const QString& text, MacAddress& mac) {
    if (!ParseMAC(text, mac))
        return QStringLiteral("Ошибка ввода MAC-адреса");
    // Well-formed text with a different prefix gets its own message, separate from a typing error.
    if (!IsDeviceMAC(mac))
        return QStringLiteral("Недопустимое значение MAC-адреса");
    return QString();
}

std::array<quint8, 3> MacDeviceBytes(const MacAddress& mac) {
    return {mac[3], mac[4], mac[5]};
}

quint32 MacSerialNumber(const MacAddress& mac) {
    // The last three bytes read as one big-endian number: 40:00:02 gives 0x400002.
    return quint32(mac[3]) << 16 | quint32(mac[4]) << 8 | mac[5];
}

MacAddress DeviceMAC(quint32 serial) {
    return {DevicePrefix[0],      DevicePrefix[1],     DevicePrefix[2],
            quint8(serial >> 16), quint8(serial >> 8), quint8(serial)};
}

MacAddress DeviceMAC(const std::array<quint8, 3>& lastBytes) {
    return {DevicePrefix[0], DevicePrefix[1], DevicePrefix[2], lastBytes[0], lastBytes[1], lastBytes[2]};
}

quint32 NextMACSerial() {
    // Kept as a 32-bit integer setting; the arithmetic is unsigned, as a stored -1 wraps to 0.
    return quint32(RegReadInt(LastSerial, FirstLastSerial)) + 1;
}

void RememberWrittenMAC(const MacAddress& mac, quint32 nextSerial) {
    const quint32 serial = MacSerialNumber(mac);
    // The setting only moves forward. With 0x400005 stored, the next serial is 0x400006, and
    // writing an address numbered 0x400003 leaves the setting as it is.
    if (serial >= nextSerial)
        RegWriteInt(LastSerial, int(serial));
}

MacChoice ChosenMac(const QString& text) {
    MacChoice choice{DeviceMAC(NextMACSerial()), NextMACSerial()};
    // Any text other than "next" must be a valid device address, or KavorError is raised with the
    // fault's message.
    if (text != u"next") {
        const QString fault = MacFault(text, choice.address);
        if (!fault.isEmpty())
            throw KavorError(fault);
    }
    return choice;
}
