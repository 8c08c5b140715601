/*
 * Builds a target chip from its section of the chip description table resource, then serves the
 * programmer's byte-level requests on it. The constructor sizes flash, EEPROM and the page buffer
 * and reads the signature and the table positions of the lock and EESAVE bits. Every later flash
 * or EEPROM access goes through m_address, which the caller sets and each access advances. Flash
 * writes either collect in the page buffer until commitPage() or go straight to flash; a write
 * only clears bits, so erase() is the one way to set them again. Lock bits in the lock byte (index
 * 3) block writes when either is programmed and reads when both are.
 */
#include "EmulatedAvrChip.h"

#include "avrloader/IniStore.h"
#include "avrloader/TAVRLoader.h"

#include <QFile>
#include <QRegularExpression>

#include <stdexcept>

namespace {

// Short part names become section names: "m328p" is uppercased to "M328P", matches M followed by
// "328P" and becomes "MEGA328P", and "t13" becomes "TINY13". Any other name, such as "89s52", is
// only uppercased ("89S52").
QString sectionOf(const QString& chipName) {
    QString name = chipName.toUpper();
    static const QRegularExpression shortName(QStringLiteral("^([MT])(\\d.*)$"));
    const QRegularExpressionMatch match = shortName.match(name);
    if (match.hasMatch())
        name = (match.captured(1) == QLatin1String("M") ? QStringLiteral("MEGA") : QStringLiteral("TINY")) +
               match.captured(2);
    return name;
}

} // namespace

EmulatedAvrChip::EmulatedAvrChip(const QString& chipName) : m_section(sectionOf(chipName)) {
    QFile file(QStringLiteral(":/avrloader/ChipTable.ini"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the chip description table is missing");
    IniStore table;
    table.setLines(QString::fromLatin1(file.readAll()).split(u'\n'));
    // A missing section also reads as size 0, so an unknown name ends in invalid_argument either
    // way.
    const int flashSize = table.readInteger(m_section, QStringLiteral("SIZEF"), 0);
    if (!table.sectionExists(m_section) || flashSize <= 0)
        throw std::invalid_argument("unknown chip: " + chipName.toStdString());
    const int pages = table.readInteger(m_section, QStringLiteral("PAGES"), 0);
    m_flash = QByteArray(flashSize, char(0xFF));
    m_eeprom = QByteArray(table.readInteger(m_section, QStringLiteral("SIZEE"), 0), char(0xFF));
    m_paged = pages > 0;
    // PAGES is taken as one less than the page count: 32768 bytes of flash with PAGES 255 give
    // 128-byte pages. With PAGES 0 the chip is not paged and the page size is the whole flash.
    m_pageSize = flashSize / (pages + 1);
    m_pageBuffer = QByteArray(m_pageSize, char(0xFF));
    m_wordMode = (table.readInteger(m_section, QStringLiteral("TYPE2"), 0) & 0x40) != 0;
    m_signature = QByteArray::fromHex(table.readString(m_section, QStringLiteral("SIGN"), QString()).toLatin1());
    // Pads with zero bytes when SIGN yields fewer than three.
    m_signature.resize(3, '\0');
    m_lb1 = table.readInteger(m_section, QStringLiteral("LB1"), -1);
    m_lb2 = table.readInteger(m_section, QStringLiteral("LB2"), -1);
    m_eesave = table.readInteger(m_section, QStringLiteral("EESAVE"), -1);
    for (int item = 0; item < fEND; ++item) {
        const int position = table.readInteger(m_section, TAVRLoader::GetFuseName(TFuseItem(item)), -1);
        // A bit position holds the fuse byte index in bits 4 and 5 and the bit number in bits 0 to
        // 2. For example, 0x22 is byte 2 (extended), bit 2, so bit 2 leaves the missing mask and
        // reads back as written.
        if (position >= 0 && ((position >> 4) & 3) == 2)
            m_missingExtendedBits &= quint8(~(1 << (position & 7)));
    }
}

void EmulatedAvrChip::setFuseByte(int index, quint8 value) {
    // Lock bits are only ever programmed; erasing the chip is the one way back.
    m_fuses[index] = index == 3 ? (m_fuses[3] & value) : value;
}

bool EmulatedAvrChip::bitProgrammed(int position) const {
    // Uses the same position encoding as the constructor. A position the table lacks (-1) never
    // counts as programmed, and a programmed bit is 0.
    return position >= 0 && (m_fuses[(position >> 4) & 3] & (1 << (position & 7))) == 0;
}

bool EmulatedAvrChip::writeLocked() const {
    return bitProgrammed(m_lb1) || bitProgrammed(m_lb2);
}

bool EmulatedAvrChip::readLocked() const {
    return bitProgrammed(m_lb1) && bitProgrammed(m_lb2);
}

QByteArray EmulatedAvrChip::readProgram() {
    QByteArray out;
    if (m_wordMode) {
        const int offset = (m_address * 2) % m_flash.size();
        // The address counts words, so word 5 reads flash bytes 11 then 10. The offset wraps
        // around the flash size.
        out.append(m_flash[offset + 1]).append(m_flash[offset]);
    } else {
        out.append(m_flash[m_address % m_flash.size()]);
    }
    if (readLocked())
        out.fill(char(0xFF));
    ++m_address;
    return out;
}

void EmulatedAvrChip::programFlashByte(int offset, quint8 value) {
    // Programming only clears bits; an erase sets them again.
    if (!writeLocked())
        m_flash[offset] = char(quint8(m_flash[offset]) & value);
}

void EmulatedAvrChip::loadProgram(quint8 value, bool highByte) {
    // In word mode the low byte goes to byte 2*address and the high byte to the next one. Only the
    // high byte advances the address, so a "c" then "C" pair fills one word: word 3 takes bytes 6
    // and 7, then the address moves to 4.
    const int offset = m_wordMode ? (m_address * 2 + (highByte ? 1 : 0)) % m_flash.size() : m_address % m_flash.size();
    if (m_paged)
        m_pageBuffer[offset % m_pageSize] = char(value);
    else
        programFlashByte(offset, value);
    if (highByte || !m_wordMode)
        ++m_address;
}

void EmulatedAvrChip::commitPage() {
    const int byteAddress = (m_wordMode ? m_address * 2 : m_address) % m_flash.size();
    // Rounds down to the page start: with 128-byte pages, word address 70 is byte 140, so the page
    // starts at byte 128.
    const int start = byteAddress - byteAddress % m_pageSize;
    for (int i = 0; i < m_pageSize; ++i)
        programFlashByte(start + i, quint8(m_pageBuffer[i]));
    // An untouched buffer byte stays 0xFF, and ANDing with 0xFF leaves flash unchanged, so the
    // next page changes only the bytes loaded into it.
    m_pageBuffer.fill(char(0xFF));
}

quint8 EmulatedAvrChip::readEeprom() {
    // A chip without EEPROM, or one that is read-locked, reads 0xFF; the address advances in every
    // case.
    const quint8 value = m_eeprom.isEmpty() || readLocked() ? 0xFF : quint8(m_eeprom[m_address % m_eeprom.size()]);
    ++m_address;
    return value;
}

void EmulatedAvrChip::writeEeprom(quint8 value) {
    if (!m_eeprom.isEmpty() && !writeLocked())
        m_eeprom[m_address % m_eeprom.size()] = char(value);
    ++m_address;
}

void EmulatedAvrChip::erase() {
    m_flash.fill(char(0xFF));
    m_pageBuffer.fill(char(0xFF));
    // Fuse bytes 0 to 2 survive an erase; only the lock byte is reset.
    if (!bitProgrammed(m_eesave))
        m_eeprom.fill(char(0xFF));
    m_fuses[3] = 0xFF;
}

void EmulatedAvrChip::startFirmware(quint8 version) {
    constexpr int VersionAddress = 250;
    // Firmware counts as present when either of the first two flash bytes has been programmed.
    const bool programmed = quint8(m_flash[0]) != 0xFF || quint8(m_flash[1]) != 0xFF;
    if (programmed && m_eeprom.size() > VersionAddress && m_eeprom[VersionAddress] == 0)
        m_eeprom[VersionAddress] = char(version);
}

quint8 EmulatedAvrChip::instruction(quint8 b0, quint8 b1, quint8 b2, quint8 b3) {
    // 0xAC writes the fuse byte that b1 selects (low, high, extended, lock) or erases the chip,
    // and echoes b2. The 0x50 and 0x58 reads return a fuse byte; the extended fuse goes through
    // fuseByte() so its missing bits read 1. 0x30 returns signature byte b2 & 3, where index 3
    // gives 0xFF. Any other instruction returns 0.
    if (b0 == 0xAC) {
        switch (b1) {
        case 0xA0:
            setFuseByte(0, b3);
            break;
        case 0xA8:
            setFuseByte(1, b3);
            break;
        case 0xA4:
            setFuseByte(2, b3);
            break;
        case 0xE0:
            setFuseByte(3, b3);
            break;
        case 0x80:
            erase();
            break;
        default:
            break;
        }
        return b2;
    }
    if (b0 == 0x50 && b1 == 0x00)
        return m_fuses[0];
    if (b0 == 0x58 && b1 == 0x08)
        return m_fuses[1];
    if (b0 == 0x50 && b1 == 0x08)
        return fuseByte(2);
    if (b0 == 0x58 && b1 == 0x00)
        return m_fuses[3];
    if (b0 == 0x30)
        return (b2 & 3) < 3 ? quint8(m_signature[b2 & 3]) : 0xFF;
    return 0x00;
}
