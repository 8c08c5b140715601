/*
 * Tests the Windows-1251 text helpers and blank trimming. Decoding and encoding must round-trip
 * all 256 byte values and agree byte by byte with Qt's own codec. Text outside the code page must
 * be reported as such and encoded with '?' in place of each foreign character, and trimming must
 * remove only ASCII blanks and control characters from the ends.
 */
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <QList>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

TEST(TextTest, Cp1251RoundTripsEveryByte) {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = FromCp1251(all);
    // One character per byte: no byte is dropped or merged in decoding.
    ASSERT_EQ(text.size(), 256);
    EXPECT_TRUE(IsCp1251Text(text));
    EXPECT_EQ(ToCp1251(text), all);
    // Checks the pointer-and-length overload on a three-byte slice of the table.
    EXPECT_EQ(FromCp1251(all.constData() + 0xC0, 3), QString::fromUtf8("АБВ"));
}

TEST(TextTest, Cp1251AgreesWithQtsCodec) {
    // Named codecs may be missing from a Qt build, hence the validity asserts before any
    // comparison.
    QStringDecoder decoder("windows-1251");
    QStringEncoder encoder("windows-1251");
    ASSERT_TRUE(decoder.isValid());
    ASSERT_TRUE(encoder.isValid());
    // The code page leaves 0x98 unassigned; both map it to U+0098, the one choice that round trips.
    for (int b = 0; b < 256; ++b) {
        const QByteArray byte(1, char(b));
        const QString mine = FromCp1251(byte);
        const QString qts = decoder.decode(byte);
        EXPECT_EQ(mine, qts) << "byte 0x" << std::hex << b;
        EXPECT_EQ(QByteArray(encoder.encode(mine)), byte) << "byte 0x" << std::hex << b;
    }
}

TEST(TextTest, TextOutsideCp1251IsRefusedAndReplaced) {
    struct Case {
        QString text;
        bool representable;
        QByteArray bytes;
    };
    // Each case gives the text, whether the code page can hold it, and the bytes it encodes to.
    const QList<Case> cases = {
        {QString::fromUtf8("Привет, ГТС №1"), true,
         QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2, \xC3\xD2\xD1 \xB9"
                    "1")},
        {QString::fromUtf8("ёЁ€"), true, QByteArray("\xB8\xA8\x88")},
        {QString::fromUtf8("日本"), false, QByteArray("??")},
        {QString::fromUtf8("a😀b"), false, QByteArray("a?b")},
        {QString::fromUtf8("ä"), false, QByteArray("?")},
        {QString(), true, QByteArray()},
    };
    for (const Case& c : cases) {
        // A character outside the code page becomes one '?', and a surrogate pair counts as one
        // character: "a😀b" encodes to "a?b".
        EXPECT_EQ(IsCp1251Text(c.text), c.representable) << c.text.toStdString();
        EXPECT_EQ(ToCp1251(c.text), c.bytes) << c.text.toStdString();
    }
}

TEST(TextTest, TrimBlanksRemovesBlanksAndControlsOnly) {
    const QString nbsp(QChar(0x00A0));
    // A no-break space survives at either end, blanks inside the text stay, and an all-blank
    // string trims to empty.
    const QList<std::pair<QString, QString>> cases = {
        {QStringLiteral("  12 \t\r\n"), QStringLiteral("12")},
        {QStringLiteral("\x01"
                        "a b\x1f"),
         QStringLiteral("a b")},
        {QStringLiteral("12") + nbsp, QStringLiteral("12") + nbsp},
        {nbsp + QStringLiteral(" x"), nbsp + QStringLiteral(" x")},
        {QStringLiteral(" \t "), QString()},
        {QString(), QString()},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(TrimBlanks(in), out) << in.toStdString();
}

} // namespace
