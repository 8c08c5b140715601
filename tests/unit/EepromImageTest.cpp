/*
 * Checks the EEPROM image code: BlockChecksum; takeApart, which splits a device image into the
 * main block, the extension block and two single bytes according to the format version at address
 * 250; assemble, which builds an image from blocks and writes their checksums and marker bytes;
 * and ChecksumsMatch. In every layout shown the main block starts at address 2, and the extension
 * block, when there is one, follows it directly. The helpers turn byte ranges into vectors, so
 * gtest compares them by content and prints both sides on a mismatch.
 */
#include "config/TConfig.h"
#include "programming/EepromImage.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

std::vector<quint8> bytes(const quint8* first, int count) {
    return std::vector<quint8>(first, first + count);
}

std::vector<quint8> filled(int count, quint8 value) {
    return std::vector<quint8>(count, value);
}

// Byte i becomes i*7+seed cut to 8 bits, so seed 3 gives 3, 10, 17. Blocks built with seeds 3, 11
// and 101 differ at every position.
template <std::size_t N> void fillPattern(std::array<quint8, N>& block, int seed) {
    for (std::size_t i = 0; i < N; ++i)
        block[i] = quint8(i * 7 + seed);
}

TEST(BlockChecksum, StartsAt0x55AndAddsModulo256) {
    const quint8 data[] = {0x01, 0x02, 0xFF, 0xFF};
    // Traced: an empty range leaves the start value 0x55; 0x55+0x01+0x02 is 0x58; adding 0xFF
    // twice gives 0x256, which is kept as 0x56.
    EXPECT_EQ(BlockChecksum(data, data), 0x55);
    EXPECT_EQ(BlockChecksum(data, data + 2), 0x58);
    EXPECT_EQ(BlockChecksum(data, data + 4), 0x56);
}

// One layout row: the stored version byte, the version takeApart should report, the main block
// length that version implies, and the image address where the extension block is expected.
struct LayoutCase {
    const char* name;
    bool hasExtension;
    quint8 stored; // the byte at 250
    int version;
    int mainLength;
    int extAddress; // -1: the extension block stays as passed
};

// Names the case in the test list instead of dumping its bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class EepromImageRead : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(EepromImageRead, TakesTheBlocksWhereTheFormatVersionPutsThem) {
    const LayoutCase c = GetParam();
    EepromImage image;
    // Address a holds a*13+5. Because 13 is odd, no two addresses within any 256 in a row share a
    // value, so a block taken from the wrong address shows up.
    for (int a = 0; a < EepromImage::Size; ++a)
        image.data()[a] = quint8(a * 13 + 5);
    image.data()[250] = c.stored;
    image.data()[251] = 0x5A;
    std::array<quint8, MainBlockSize> mainBlock;
    std::array<quint8, ExtBlockSize> extBlock;
    // 0xEE marks the bytes takeApart did not write, so a main block copied too long, or an
    // extension copied when there is none, is caught.
    mainBlock.fill(0xEE);
    extBlock.fill(0xEE);
    quint8 version = 0xEE;
    quint8 simByte = 0;

    image.takeApart(c.hasExtension, mainBlock.data(), extBlock.data(), version, simByte);

    EXPECT_EQ(version, c.version);
    EXPECT_EQ(MainBlockLength(version), c.mainLength);
    // The main block must equal mainLength bytes taken from address 2, and its tail must stay
    // untouched.
    EXPECT_EQ(bytes(mainBlock.data(), c.mainLength), bytes(image.data() + 2, c.mainLength));
    EXPECT_EQ(bytes(mainBlock.data() + c.mainLength, MainBlockSize - c.mainLength),
              filled(MainBlockSize - c.mainLength, 0xEE));
    const std::vector<quint8> expectedExt =
        c.extAddress < 0 ? filled(ExtBlockSize, 0xEE) : bytes(image.data() + c.extAddress, ExtBlockSize);
    EXPECT_EQ(bytes(extBlock.data(), ExtBlockSize), expectedExt);
    EXPECT_EQ(simByte, 0x5A);
}

// 0xFF (never written) and 0 both read as version 0 with a 77-byte main block; 40 gives 106 bytes,
// and 41 and above give 167. The extension address is 2 plus the main length: 79, 108 and 169.
// Without an extension the byte at 250 is ignored and version 0 is reported.
INSTANTIATE_TEST_SUITE_P(
    Versions, EepromImageRead,
    ::testing::Values(LayoutCase{"neverConfigured", true, 0xFF, 0, 77, 79}, LayoutCase{"version0", true, 0, 0, 77, 79},
                      LayoutCase{"oldLayout", true, 39, 39, 77, 79}, LayoutCase{"version40", true, 40, 40, 106, 108},
                      LayoutCase{"version41", true, 41, 41, 167, 169}, LayoutCase{"version70", true, 70, 70, 167, 169},
                      LayoutCase{"atmega8NeverLooksAtTheByte", false, 41, 0, 77, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// Three blocks with distinct patterns; deviceExt stands for the extension block as read back from
// the device.
struct Blocks {
    std::array<quint8, MainBlockSize> main{};
    std::array<quint8, ExtBlockSize> ext{};
    std::array<quint8, ExtBlockSize> deviceExt{};

    Blocks() {
        fillPattern(main, 3);
        fillPattern(ext, 11);
        fillPattern(deviceExt, 101);
    }
};

// Every address the write leaves 0.
void expectZeroOutside(const EepromImage& image, const std::vector<std::pair<int, int>>& used) {
    // The ranges in used are half open, [first, end). The ASSERT ends the helper at the first
    // nonzero address it finds.
    for (int a = 0; a < EepromImage::Size; ++a) {
        bool inside = false;
        for (const auto& [first, end] : used)
            inside = inside || (a >= first && a < end);
        if (!inside) {
            ASSERT_EQ(image.at(a), 0) << "address " << a;
        }
    }
}

TEST(EepromImageWrite, LaysOutTheBlocksWithTheirChecksumsAndKeepsTheDevicesImsi) {
    Blocks b;
    // Equal first bytes mean this byte did not change, so the change marker at 252 stays 0.
    b.deviceExt[0] = b.ext[0];
    // assemble writes the checksums into b.main itself, so an untouched copy is needed to check
    // the other bytes.
    const std::array<quint8, MainBlockSize> original = b.main;
    EepromImage image;

    image.assemble(true, b.main.data(), b.ext.data(), 0x55, false, b.deviceExt.data());

    // The first sum covers the 76 bytes before it, the second everything before it, the first sum included.
    EXPECT_EQ(bytes(b.main.data(), 76), bytes(original.data(), 76));
    EXPECT_EQ(b.main[76], BlockChecksum(original.data(), original.data() + 76));
    EXPECT_EQ(bytes(b.main.data() + 77, 89), bytes(original.data() + 77, 89));
    // Byte 166 sums bytes 0 to 165, and these already include the new checksum at 76.
    EXPECT_EQ(b.main[166], BlockChecksum(b.main.data(), b.main.data() + 166));
    EXPECT_EQ(bytes(image.data() + 2, MainBlockSize), bytes(b.main.data(), MainBlockSize));

    // Bytes 2 to 29 of the written extension come from the device's extension block, not from
    // b.ext; bytes 30 and 31 are cleared.
    EXPECT_EQ(bytes(b.ext.data() + 2, 28), bytes(b.deviceExt.data() + 2, 28));
    EXPECT_EQ(bytes(b.ext.data() + 30, 2), filled(2, 0));
    EXPECT_EQ(b.ext[36], BlockChecksum(b.ext.data(), b.ext.data() + 36));
    EXPECT_EQ(bytes(image.data() + 169, ExtBlockSize), bytes(b.ext.data(), ExtBlockSize));

    // Address 251 gets the byte passed to assemble (0x55 here) and 252 gets the change marker. The
    // other bytes from 249 to 257 are the same in both writes shown.
    EXPECT_EQ(bytes(image.data() + 249, 9), std::vector<quint8>({0xFF, 0, 0x55, 0, 0, 0, 0, 0x80, 0xB0}));
    // 2 to 205 is the 167-byte main block plus the 37-byte extension that starts at 169.
    expectZeroOutside(image, {{2, 206}, {249, 258}});
}

TEST(EepromImageWrite, OnAnAtmega8CopiesTheFirstFixedPhoneAndLeavesTheExtensionOut) {
    Blocks b;
    const std::array<quint8, MainBlockSize> original = b.main;
    const std::array<quint8, ExtBlockSize> deviceExt{};
    EepromImage image;

    image.assemble(false, b.main.data(), b.ext.data(), 0x00, false, deviceExt.data());

    // Without an extension, the 14 bytes at 77 in the main block are copied to 37, and the
    // checksums are computed afterwards over the changed block.
    EXPECT_EQ(bytes(b.main.data() + 37, 14), bytes(original.data() + 77, 14));
    EXPECT_EQ(b.main[76], BlockChecksum(b.main.data(), b.main.data() + 76));
    EXPECT_EQ(b.main[166], BlockChecksum(b.main.data(), b.main.data() + 166));
    EXPECT_EQ(bytes(image.data() + 2, MainBlockSize), bytes(b.main.data(), MainBlockSize));
    // The extension block's byte 0 differs from the device's (none): the change marker is set.
    EXPECT_EQ(bytes(image.data() + 249, 9), std::vector<quint8>({0xFF, 0, 0x00, 0x55, 0, 0, 0, 0x80, 0xB0}));
    // Only the main block, 2 to 168, is written; the extension area stays 0.
    expectZeroOutside(image, {{2, 169}, {249, 258}});
}

TEST(EepromImageWrite, MarksANewSimAndAChangedPinRequirement) {
    struct Case {
        bool newSim;
        bool pinChanged;
        quint8 changeMarker;
        quint8 newSimMarker;
    };
    // A new SIM or a differing first extension byte sets the change marker at 252; only a new SIM
    // sets the marker at 253.
    for (const Case c : {Case{false, false, 0, 0}, Case{false, true, 0x55, 0}, Case{true, false, 0x55, 0x55},
                         Case{true, true, 0x55, 0x55}}) {
        Blocks b;
        b.ext[0] = 0;
        // b.ext[0] is fixed at 0, so a device byte of 1 makes the first extension bytes differ.
        b.deviceExt[0] = c.pinChanged ? 1 : 0;
        EepromImage image;
        image.assemble(true, b.main.data(), b.ext.data(), 0, c.newSim, b.deviceExt.data());
        EXPECT_EQ(image.at(252), c.changeMarker) << c.newSim << c.pinChanged;
        EXPECT_EQ(image.at(253), c.newSimMarker) << c.newSim << c.pinChanged;
    }
}

TEST(ChecksumsMatch, ChecksTheMainBlockAtItsVersionsPositionAndTheExtensionWhenThereIsOne) {
    std::array<quint8, MainBlockSize> mainBlock{};
    std::array<quint8, ExtBlockSize> extBlock{};
    mainBlock[76] = 0x55; // zeros sum to 0x55
    // For version 40 the checksum sits at 105 and covers bytes 0 to 104: the start value 0x55 plus
    // the 0x55 at 76 gives 0xAA.
    mainBlock[105] = 0xAA;
    extBlock[36] = 0x55;
    EXPECT_TRUE(ChecksumsMatch(true, 0, mainBlock.data(), extBlock.data()));
    EXPECT_TRUE(ChecksumsMatch(true, 40, mainBlock.data(), extBlock.data()));
    // Version 70 checks byte 166, which is still 0; versions 0 and 40 passed with it at 0.
    EXPECT_FALSE(ChecksumsMatch(true, 70, mainBlock.data(), extBlock.data()));
    // 0x55 (start) + 0x55 + 0xAA is 0x154, stored as 0x54.
    mainBlock[166] = quint8(0x55 + 0x55 + 0xAA);
    EXPECT_TRUE(ChecksumsMatch(true, 70, mainBlock.data(), extBlock.data()));
    extBlock[36] = 0;
    EXPECT_FALSE(ChecksumsMatch(true, 70, mainBlock.data(), extBlock.data()));
    // Without an extension, the broken extension checksum is not looked at.
    EXPECT_TRUE(ChecksumsMatch(false, 0, mainBlock.data(), extBlock.data()));
}

} // namespace
