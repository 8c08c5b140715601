/*
 * Lays out the first-generation configuration in the device's EEPROM and checks it. The free
 * functions give the checksum and the main block's used length for each format version. takeApart
 * splits a read image into blocks by the version it stores. assemble fills the 4096-byte image
 * from the configuration's blocks, completing their checksums and the device's IMSI in place
 * before copying them to fixed addresses and setting the markers.
 */
#include "programming/EepromImage.h"

#include "config/TConfig.h"

#include <algorithm>
#include <numeric>

namespace {

constexpr int MainBlockAddress = 2;
constexpr int ExtBlockAddress = MainBlockAddress + MainBlockSize;
constexpr int ConstantAddress = 249;
constexpr int VersionAddress = 250;
constexpr int SimByteAddress = 251;
constexpr int ChangeMarkerAddress = 252;
constexpr int NewSimMarkerAddress = 253;
constexpr int TrailerAddress = 256;
constexpr quint8 Marker = 0x55;

// Main block fields the image assembly touches.
constexpr int FixedPhoneOffset = 77;
constexpr int OldFixedPhoneOffset = 37;
constexpr int PhoneSize = 14;
constexpr int OldLayoutChecksumOffset = 76;
// Extension block fields.
constexpr int ImsiOffset = 2;
constexpr int ImsiEnd = 30;
constexpr int ReservedOffset = 30;
constexpr int ReservedEnd = 32;
constexpr int PinRequiredOffset = 0;

} // namespace

quint8 BlockChecksum(const quint8* first, const quint8* end) {
    // The sum is kept in a quint8, so it wraps modulo 256: for bytes 0x10 and 0xF0 it gives 0x55 +
    // 0x100, which wraps back to 0x55.
    return std::accumulate(first, end, quint8(0x55), [](quint8 sum, quint8 b) { return quint8(sum + b); });
}

// Versions below 40 use 77 bytes, exactly 40 uses 106, and any later one the full MainBlockSize.
int MainBlockLength(int version) {
    if (version < 40)
        return 77;
    return version == 40 ? 106 : MainBlockSize;
}

bool ChecksumsMatch(bool hasExtension, int version, const quint8* mainBlock, const quint8* extBlock) {
    // The checksum is the last used byte: for version 40 it sits at index 105 and covers bytes 0
    // to 104.
    const int sumAt = MainBlockLength(version) - 1;
    const bool mainMatches = BlockChecksum(mainBlock, mainBlock + sumAt) == mainBlock[sumAt];
    const bool extMatches =
        !hasExtension || BlockChecksum(extBlock, extBlock + ExtBlockSize - 1) == extBlock[ExtBlockSize - 1];
    return mainMatches && extMatches;
}

int EepromImage::version(bool hasExtension) const {
    const quint8 stored = m_bytes[VersionAddress];
    // Also 0 for an ATmega8 image whatever the byte holds, so takeApart then copies 77 main-block
    // bytes.
    return hasExtension && stored != 0xFF ? stored : 0;
}

void EepromImage::takeApart(bool hasExtension, quint8* mainBlock, quint8* extBlock, quint8& version,
                            quint8& simByte) const {
    version = quint8(this->version(hasExtension));
    const int length = MainBlockLength(version);
    // The extension block is taken right behind the used main length, so a version-30 image has it
    // from address 79.
    const auto main = m_bytes.begin() + MainBlockAddress;
    std::copy(main, main + length, mainBlock);
    if (hasExtension)
        std::copy(main + length, main + length + ExtBlockSize, extBlock);
    simByte = m_bytes[SimByteAddress];
}

void EepromImage::assemble(bool hasExtension, quint8* mainBlock, quint8* extBlock, quint8 simByte, bool newSim,
                           const quint8* deviceExtBlock) {
    // Clearing first leaves every address not set below at 0.
    m_bytes.fill(0);
    // The ATmega8 firmware keeps the first fixed PSTN phone where the old layouts had it.
    if (!hasExtension)
        std::copy_n(mainBlock + FixedPhoneOffset, PhoneSize, mainBlock + OldFixedPhoneOffset);
    // The second sum covers the first checksum byte, so the order matters.
    mainBlock[OldLayoutChecksumOffset] = BlockChecksum(mainBlock, mainBlock + OldLayoutChecksumOffset);
    // Both checksums are stored into the caller's block, so the caller sees the completed block
    // too.
    mainBlock[MainBlockSize - 1] = BlockChecksum(mainBlock, mainBlock + MainBlockSize - 1);
    std::copy_n(mainBlock, MainBlockSize, m_bytes.begin() + MainBlockAddress);
    if (hasExtension) {
        // Bytes 30 and 31 of the extension block are zeroed before the checksum, so they count as
        // 0 in it.
        std::fill(extBlock + ReservedOffset, extBlock + ReservedEnd, quint8(0));
        // The IMSI is the SIM card's, stored by the device itself.
        std::copy(deviceExtBlock + ImsiOffset, deviceExtBlock + ImsiEnd, extBlock + ImsiOffset);
        // Computed after the IMSI copy, so the sum covers the IMSI the device held, not the
        // configuration's bytes there.
        extBlock[ExtBlockSize - 1] = BlockChecksum(extBlock, extBlock + ExtBlockSize - 1);
        std::copy_n(extBlock, ExtBlockSize, m_bytes.begin() + ExtBlockAddress);
    }
    m_bytes[ConstantAddress] = 0xFF;
    m_bytes[SimByteAddress] = simByte;
    // The change marker is set for a new SIM or when the byte at PinRequiredOffset differs from
    // the device's; the new-SIM marker is set only for a new SIM.
    const bool changed = newSim || extBlock[PinRequiredOffset] != deviceExtBlock[PinRequiredOffset];
    m_bytes[ChangeMarkerAddress] = changed ? Marker : 0;
    m_bytes[NewSimMarkerAddress] = newSim ? Marker : 0;
    // Two fixed bytes at 256 and 257, past ReadSize, so a read never takes them back.
    m_bytes[TrailerAddress] = 0x80;
    m_bytes[TrailerAddress + 1] = 0xB0;
}
