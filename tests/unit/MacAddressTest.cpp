/*
 * Checks the MAC helpers by their results. ParseMAC reports success and fills the MacAddress it is
 * given, leaving it as it was on failure. DeviceMAC, FormatMAC, MacSerialNumber and IsDeviceMAC
 * are checked together on one address, so a number put into an address comes back out of it and
 * out of its text form.
 */
#include "usblink/MacAddress.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

TEST(MacAddress, ParseMACCases) {
    struct Case {
        const char* text;
        std::optional<MacAddress> mac;
    };
    // Accepted: hex in either case, blanks around the text, one digit in the last group, and
    // anything after the sixth group. Refused: five groups, an empty or one-digit inner group,
    // other separators and non-hex digits. The prefix is not checked here, so 01:73:11 parses.
    const std::vector<Case> cases = {
        {"00:73:11:40:00:02", MacAddress{0x00, 0x73, 0x11, 0x40, 0x00, 0x02}},
        {"00:73:11:AB:CD:EF", MacAddress{0x00, 0x73, 0x11, 0xAB, 0xCD, 0xEF}},
        {"00:73:11:ab:cd:ef", MacAddress{0x00, 0x73, 0x11, 0xAB, 0xCD, 0xEF}},
        {"  00:73:11:40:00:02\t", MacAddress{0x00, 0x73, 0x11, 0x40, 0x00, 0x02}},
        {"00:73:11:40:00:2", MacAddress{0x00, 0x73, 0x11, 0x40, 0x00, 0x02}},
        {"00:73:11:40:00:02:99 junk", MacAddress{0x00, 0x73, 0x11, 0x40, 0x00, 0x02}},
        {"01:73:11:00:00:01", MacAddress{0x01, 0x73, 0x11, 0x00, 0x00, 0x01}},
        {"00:73:11:40:00", std::nullopt},
        {"00:73:11:40:00:", std::nullopt},
        {"00:73:11:40:0:02", std::nullopt},
        {"00-73-11-40-00-02", std::nullopt},
        {"00:73:11:4G:00:02", std::nullopt},
        {"00:73:11:40:00:0x", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        // The nines mark untouched bytes: a failed parse must leave all of them, and a good one
        // must overwrite all six.
        MacAddress mac{9, 9, 9, 9, 9, 9};
        EXPECT_EQ(ParseMAC(QString::fromUtf8(c.text), mac), c.mac.has_value()) << c.text;
        EXPECT_EQ(mac, c.mac.value_or(MacAddress{9, 9, 9, 9, 9, 9})) << c.text;
    }
}

TEST(MacAddress, TextFormSerialNumberAndDevicePrefix) {
    // Only the low 24 bits go into the last three bytes: 0x12ABCDEF gives AB:CD:EF after 00:73:11,
    // and MacSerialNumber reads back 0xABCDEF, not the full number.
    const MacAddress mac = DeviceMAC(0x12ABCDEF);
    EXPECT_EQ(FormatMAC(mac), QStringLiteral("00:73:11:AB:CD:EF"));
    EXPECT_EQ(MacSerialNumber(mac), 0xABCDEFu);
    EXPECT_TRUE(IsDeviceMAC(mac));
    // Changing the first or the third of the first three bytes is enough for IsDeviceMAC to
    // refuse.
    EXPECT_FALSE(IsDeviceMAC({0x01, 0x73, 0x11, 0, 0, 1}));
    EXPECT_FALSE(IsDeviceMAC({0x00, 0x73, 0x12, 0, 0, 1}));
}

} // namespace
