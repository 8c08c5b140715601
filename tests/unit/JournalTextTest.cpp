/*
 * Checks that journal text splits at each bar into records, each trimmed of blanks, tabs and line
 * ends, with empty records dropped and empty text giving none.
 */
#include "usblink/JournalText.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(JournalText, RecordsAreSplitAtBarsAndTrimmed) {
    const std::vector<std::pair<const char*, QStringList>> cases = {
        {"a|b||c|", {"a", "b", "c"}},
        {"  a  |\tb\r\n|", {"a", "b"}},
        {"12.03.24 Тревога: вход 1", {"12.03.24 Тревога: вход 1"}},
        {" | |", {}},
        {"", {}},
    };
    for (const auto& [journal, records] : cases)
        EXPECT_EQ(JournalRecords(QString::fromUtf8(journal)), records) << journal;
}

} // namespace
