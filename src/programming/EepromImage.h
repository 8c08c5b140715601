#pragma once

#include <QtGlobal>

#include <array>

// The first-generation configuration as it lies in the device's EEPROM: the main block from address 2, its
// used length and checksum position depending on the format version; the extension block after it
// (ATmega168 and ATmega328P only); the format-version byte, the SIM-programming byte, the SIM markers and
// constants from 249. Addresses not named stay 0.
class EepromImage {
public:
    static constexpr int Size = 4096;
    // What a read takes from the device: everything the configuration uses lies below.
    static constexpr int ReadSize = 256;
    // Addresses 0 to 205 (the main and extension blocks of the current layout) read back as written; from
    // 249 on the device's firmware changes bytes of its own once it runs.
    static constexpr int VerifiedSize = 206;

    quint8* data() { return m_bytes.data(); }
    const quint8* data() const { return m_bytes.data(); }
    quint8 at(int address) const { return m_bytes[address]; }

    // The format version the image carries: 0 without an extension block (ATmega8) or when the byte is
    // unprogrammed (0xFF).
    int version(bool hasExtension) const;
    // Copies the blocks out of a read image: the main block's used length, the extension block behind it
    // when the chip has one, the SIM-programming byte. The buffers keep their other bytes.
    void takeApart(bool hasExtension, quint8* mainBlock, quint8* extBlock, quint8& version, quint8& simByte) const;

    // Builds the image to write from the configuration's blocks, completing them in place (checksums, the
    // IMSI the device holds, the ATmega8's copy of the first fixed PSTN phone). `deviceExtBlock` is the
    // extension block the device held just before.
    void assemble(bool hasExtension, quint8* mainBlock, quint8* extBlock, quint8 simByte, bool newSim,
                  const quint8* deviceExtBlock);

private:
    std::array<quint8, Size> m_bytes{};
};

// 0x55 plus every byte of [first, end), modulo 256.
quint8 BlockChecksum(const quint8* first, const quint8* end);
// The main block's used length for a format version: 77, 106 or 167 bytes; its last byte is the checksum.
int MainBlockLength(int version);
// True when the blocks read with `version` carry matching checksums: the main block's always, the
// extension block's when the chip has one.
bool ChecksumsMatch(bool hasExtension, int version, const quint8* mainBlock, const quint8* extBlock);
