/*
 * Pins down, case by case, the config gadgets: phone text to and from digit bytes, dotted
 * addresses, four-character identifiers, list and decimal number parsing, the system error text,
 * and the byte and block scrambler. Buffers start filled with a marker byte, so the tests fix what
 * each call writes on failure as well as its result. The scrambler tests check that single bytes
 * map one to one, that blocks round-trip, and that a changed check byte is caught.
 */
#include "config/Gadgets.h"

#include <gtest/gtest.h>

#include <QList>

#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<quint8>;

// Builds the expected buffer: size bytes of 0xFF with head written over the front, so digitsOf({8,
// 15}, 4) gives 8 15 FF FF; head must be no longer than size.
Bytes digitsOf(std::initializer_list<int> head, int size) {
    Bytes bytes(size, 0xFF);
    int i = 0;
    for (int b : head)
        bytes[i++] = quint8(b);
    return bytes;
}

// Unused bytes become 0xFF even when the call fails, and digits before the first bad character
// stay written. Text of more than size - 1 digits writes nothing: 13 digits fit in 14, 14 do not.
// Blanks and control characters around the text are trimmed; per the table, w or W becomes 15, *
// becomes 11 and # becomes 12.
TEST(GadgetsTest, PhoneToDigitsCases) {
    struct Case {
        QString text;
        int size;
        bool ok;
        Bytes bytes;
    };
    const QList<Case> cases = {
        {"8(495)", 14, false, digitsOf({8}, 14)},
        {"8w12", 14, true, digitsOf({8, 15, 1, 2}, 14)},
        {" *#W0 ", 6, true, digitsOf({11, 12, 15, 0}, 6)},
        {"1234567890123", 14, true, digitsOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3}, 14)},
        {"12345678901234", 14, false, digitsOf({}, 14)},
        {"", 6, true, digitsOf({}, 6)},
        {"8-1", 6, false, digitsOf({8}, 6)},
        {"\t12\r\n", 6, true, digitsOf({1, 2}, 6)},
        {QString("12") + QChar(0x00A0), 6, false, digitsOf({1, 2}, 6)}, // a no-break space is no blank
    };
    for (const Case& c : cases) {
        // Zero-filled, so the 0xFF expected in the tail proves that PhoneToDigits wrote it.
        Bytes buf(c.size, 0x00);
        EXPECT_EQ(PhoneToDigits(c.text, buf.data(), c.size), c.ok) << c.text.toStdString();
        EXPECT_EQ(buf, c.bytes) << c.text.toStdString();
    }
}

// Valid text has at most size - 1 characters after trimming, so "123456" fails at size 6 while "
// 12345 " passes; empty text is valid.
TEST(GadgetsTest, IsValidPhoneCases) {
    struct Case {
        QString text;
        int size;
        bool valid;
    };
    const QList<Case> cases = {
        {"8W#*1", 6, true},   {"8w#*1", 6, true},
        {"123456", 6, false}, {" 12345 ", 6, true},
        {"8-495", 14, false}, {"8(495)", 14, false},
        {"", 14, true},       {"+7", 14, false},
        {"\t12\n", 6, true},  {QString("12") + QChar(0x00A0), 6, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidPhone(c.text, c.size), c.valid) << c.text.toStdString();
}

// Conversion stops at the first byte above 15 (0xFF, 16 or 0x80 alike) and never reads past count
// bytes; 10 to 15 print as :, *, #, =, >, W.
TEST(GadgetsTest, DigitsToPhoneCases) {
    struct Case {
        Bytes bytes;
        QString text;
    };
    const QList<Case> cases = {
        {{1, 2, 0xFF, 3}, "12"},
        {{0xFF}, ""},
        {{8, 15, 1, 2, 0xFF}, "8W12"},
        {{11, 12, 10, 13, 14, 0}, "*#:=>0"},
        {{1, 16, 2}, "1"},
        {{1, 0x80, 2}, "1"},
        {{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4}, "98765432101234"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DigitsToPhone(c.bytes.data(), int(c.bytes.size())), c.text);
    const quint8 longer[] = {1, 2, 3};
    EXPECT_EQ(DigitsToPhone(longer, 2), QString("12"));
}

TEST(GadgetsTest, TextToAddressCases) {
    struct Case {
        QString text;
        bool ok;
        Bytes bytes; // expected content of a buffer that started as AA AA AA AA
    };
    const QList<Case> cases = {
        {"192.168.0.1", true, {0xC0, 0xA8, 0x00, 0x01}},
        {"", true, {0, 0, 0, 0}},
        {"0.0.0.0", true, {0, 0, 0, 0}},
        {"255.255.255.255", true, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"192.168.0", false, {0xC0, 0xA8, 0xAA, 0xAA}},
        {"256.0.0.1", false, {0xAA, 0xAA, 0xAA, 0xAA}},
        {"10.0.0.256", false, {10, 0, 0, 0xAA}},
        {"1.2.3.4.5", false, {1, 2, 3, 0xAA}},
        {"1. 2.3.4", false, {1, 0xAA, 0xAA, 0xAA}},
        {"1..3.4", false, {1, 0xAA, 0xAA, 0xAA}},
        {"a.b.c.d", false, {0xAA, 0xAA, 0xAA, 0xAA}},
        {"$A.0.0.1", false, {0xAA, 0xAA, 0xAA, 0xAA}},
        {"0x0A.0.0.1", false, {0xAA, 0xAA, 0xAA, 0xAA}},
        {"+1.0.0.1", false, {0xAA, 0xAA, 0xAA, 0xAA}},
        {"010.0.0.0000000001", true, {10, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        Bytes buf(4, 0xAA);
        EXPECT_EQ(TextToAddress(c.text, buf.data()), c.ok) << c.text.toStdString();
        EXPECT_EQ(buf, c.bytes) << c.text.toStdString();
        EXPECT_EQ(TextToAddress(c.text, nullptr), c.ok) << c.text.toStdString();
    }
}

TEST(GadgetsTest, AddressToTextCases) {
    const quint8 zero[] = {0, 0, 0, 0};
    const quint8 host[] = {0x0A, 0, 0, 1};
    const quint8 last[] = {0, 0, 0, 1};
    const quint8 high[] = {255, 254, 128, 0};
    EXPECT_EQ(AddressToText(zero), QString());
    EXPECT_EQ(AddressToText(host), QString("10.0.0.1"));
    EXPECT_EQ(AddressToText(last), QString("0.0.0.1"));
    EXPECT_EQ(AddressToText(high), QString("255.254.128.0"));
}

// Four hex digits in either case, with no prefix, sign or blank. Both 0 and A become 10, so "0000"
// gives 10 10 10 10. Any failure clears all four bytes.
TEST(GadgetsTest, TextToIdentCases) {
    struct Case {
        QString text;
        bool ok;
        Bytes bytes;
    };
    const QList<Case> cases = {
        {"1230", true, {1, 2, 3, 10}},    {"12AB", true, {1, 2, 10, 11}},   {"12ab", true, {1, 2, 10, 11}},
        {"FFFF", true, {15, 15, 15, 15}}, {"0000", true, {10, 10, 10, 10}}, {"", true, {0, 0, 0, 0}},
        {"123", false, {0, 0, 0, 0}},     {"12345", false, {0, 0, 0, 0}},   {"12G4", false, {0, 0, 0, 0}},
        {"-123", false, {0, 0, 0, 0}},    {"0x12", false, {0, 0, 0, 0}},    {" 123", false, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Bytes buf(4, 0xAA);
        EXPECT_EQ(TextToIdent(c.text, buf.data()), c.ok) << c.text.toStdString();
        EXPECT_EQ(buf, c.bytes) << c.text.toStdString();
        EXPECT_EQ(TextToIdent(c.text, nullptr), c.ok) << c.text.toStdString();
    }
}

// Bytes are read signed. 10 prints as 0, values above 10 as 'A' plus the value less 10, and the
// rest as '0' plus the value, so 16 gives G and 0xFF gives '/'.
TEST(GadgetsTest, IdentToTextCases) {
    struct Case {
        Bytes bytes;
        QString text;
    };
    const QList<Case> cases = {
        {{1, 2, 3, 10}, "1230"},
        {{0, 0, 0, 0}, "0000"},
        {{1, 2, 10, 11}, "120B"},
        {{12, 13, 14, 15}, "CDEF"},
        {{0xFF, 16, 9, 0x80}, QString("/G9") + QChar(0x00B0)}, // signed -1, 16, 9, -128
    };
    for (const Case& c : cases)
        EXPECT_EQ(IdentToText(c.bytes.data()), c.text);
}

// Each call consumes one field and its comma, leaving any space that follows in the rest. A field
// that is empty or not a number gives -1 but is consumed all the same, so a walk through the list
// stays in step.
TEST(GadgetsTest, TakeNumberWalksAList) {
    QString text = "1, 0,1";
    EXPECT_EQ(TakeNumber(text), 1);
    EXPECT_EQ(text, QString(" 0,1"));
    EXPECT_EQ(TakeNumber(text), 0);
    EXPECT_EQ(text, QString("1"));
    EXPECT_EQ(TakeNumber(text), 1);
    EXPECT_EQ(text, QString());

    text = "x,1";
    EXPECT_EQ(TakeNumber(text), -1);
    EXPECT_EQ(text, QString("1"));

    text = ",5";
    EXPECT_EQ(TakeNumber(text), -1);
    EXPECT_EQ(text, QString("5"));

    text = "";
    EXPECT_EQ(TakeNumber(text), -1);
    EXPECT_EQ(text, QString());

    text = " 42 ";
    EXPECT_EQ(TakeNumber(text), 42);
    EXPECT_EQ(text, QString());

    // Blanks and control characters are trimmed, a no-break space is not; other number forms are refused.
    for (const QString& bad : {QString("12") + QChar(0x00A0), QString("$A"), QString("0x1"), QString("-1")}) {
        text = bad + ",7";
        EXPECT_EQ(TakeNumber(text), -1) << bad.toStdString();
        EXPECT_EQ(text, QString("7"));
    }
    text = "\t0000000001\r\n";
    EXPECT_EQ(TakeNumber(text), 1);
}

// Only ASCII digits, with no sign, prefix or blank. A long run of leading zeros is not overflow,
// and anything above 2147483647 gives -1 rather than wrapping.
TEST(GadgetsTest, DecimalNumberCases) {
    struct Case {
        QString text;
        int value;
    };
    const QList<Case> cases = {
        {"0", 0},
        {"255", 255},
        {"007", 7},
        {"0000000001", 1}, // leading zeros in any length
        {"000000000000000000000065535", 65535},
        {"2147483647", 2147483647},
        {"2147483648", -1},
        {"99999999999999999999", -1},
        {"-1", -1},
        {"+7", -1},
        {"$FF", -1},
        {"0x1A", -1},
        {"", -1},
        {" 1", -1},
        {"1 ", -1},
        {"12a", -1},
        {"1.5", -1},
        {QString::fromUtf8("١"), -1}, // a non-ASCII digit is not a digit here
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecimalNumber(c.text), c.value) << c.text.toStdString();
}

// errno is set directly, so the expected text is strerror for the same code, read in the local
// 8-bit encoding.
TEST(GadgetsTest, LastErrorTextIsTheSystemsMessage) {
    errno = ENOENT;
    EXPECT_EQ(LastErrorText(), QString::fromLocal8Bit(std::strerror(ENOENT)));
    errno = EACCES;
    EXPECT_EQ(LastErrorText(), QString::fromLocal8Bit(std::strerror(EACCES)));
}

// Over all 256 inputs, no two outputs collide and UnscrambleByte restores each input.
TEST(GadgetsTest, ScrambleByteIsABijectionUndoneByUnscramble) {
    std::vector<bool> seen(256, false);
    for (int x = 0; x < 256; ++x) {
        const quint8 y = ScrambleByte(quint8(x));
        EXPECT_FALSE(seen[y]) << "two bytes scramble to " << int(y);
        seen[y] = true;
        EXPECT_EQ(int(UnscrambleByte(y)), x);
    }
}

// Files and firmware images already written depend on the scrambler's constants: these outputs must never
// change.
TEST(GadgetsTest, ScramblerOutputIsFixed) {
    const Bytes in = {0x46, 0x00, 0x00, 0x00, 'K', 'a', 'v', 'o', 'r', 0x00};
    const Bytes expected = {0x46, 0x86, 0x12, 0x12, 0x5F, 0x03, 0xC2, 0xC3, 0xB3, 0x8F, 0x25};
    // The output is one byte longer than the input; the tamper test alters that extra byte.
    Bytes out(in.size() + 1);
    ScrambleBlock(out.data(), in.data(), int(in.size()));
    EXPECT_EQ(out, expected);
    const Bytes bytes = {0x12, 0xAD, 0x10, 0x6B, 0xD2};
    EXPECT_EQ(
        Bytes({ScrambleByte(0x00), ScrambleByte(0x01), ScrambleByte(0x55), ScrambleByte(0xAA), ScrambleByte(0xFF)}),
        bytes);
}

// The fixed seed keeps runs repeatable. Sizes cover every length from 3 to 64, a hundred random
// lengths up to 4095, and 4096.
TEST(GadgetsTest, ScrambleBlockRoundTripsRandomBlocks) {
    std::mt19937 random(20261211);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<int> sizes;
    for (int n = 3; n <= 64; ++n)
        sizes.push_back(n);
    std::uniform_int_distribution<int> size(65, 4095);
    for (int i = 0; i < 100; ++i)
        sizes.push_back(size(random));
    sizes.push_back(4096);
    for (int n : sizes) {
        Bytes in(n);
        for (quint8& b : in)
            b = quint8(byte(random));
        Bytes scrambled(n + 1);
        ASSERT_TRUE(ScrambleBlock(scrambled.data(), in.data(), n));
        Bytes out(n, 0);
        ASSERT_TRUE(UnscrambleBlock(scrambled.data(), out.data(), n)) << "n = " << n;
        ASSERT_EQ(out, in) << "n = " << n;
    }
}

// For n from -1 to 2, both directions return false and leave both buffers untouched.
TEST(GadgetsTest, BlocksShorterThanThreeBytesAreRefusedUntouched) {
    for (int n = -1; n < 3; ++n) {
        Bytes in(8, 0x11);
        Bytes out(8, 0xAA);
        EXPECT_FALSE(ScrambleBlock(out.data(), in.data(), n)) << "n = " << n;
        EXPECT_FALSE(UnscrambleBlock(in.data(), out.data(), n)) << "n = " << n;
        EXPECT_EQ(in, Bytes(8, 0x11));
        EXPECT_EQ(out, Bytes(8, 0xAA));
    }
}

// Each of the 255 other values of the last scrambled byte fails the check, yet the output is still
// fully unscrambled, so that byte only verifies.
TEST(GadgetsTest, TamperedCheckByteIsDetectedWithOutputComplete) {
    for (const Bytes& in : {Bytes{1, 2, 3}, Bytes{0, 0, 0, 0, 0, 0, 0, 0}, Bytes{0xFF, 0x10, 0x7E, 0x00, 0x42}}) {
        const int n = int(in.size());
        Bytes scrambled(n + 1);
        ScrambleBlock(scrambled.data(), in.data(), n);
        for (int other = 0; other < 256; ++other) {
            if (other == scrambled[n])
                continue;
            Bytes tampered = scrambled;
            tampered[n] = quint8(other);
            Bytes out(n, 0);
            EXPECT_FALSE(UnscrambleBlock(tampered.data(), out.data(), n)) << "check byte " << other;
            EXPECT_EQ(out, in);
        }
    }
}

} // namespace
