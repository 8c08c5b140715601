/*
 * Tests how TConfig talks to a device. GetReadCodes lists the base codes to query, and ApplyReply
 * parses one reply into the store's lines: a multi-part code fills several lines, a bitmask code
 * splits into bit lines, and addresses, idents, texts and decimals each have their own form.
 * GetWriteList turns the values back into "CODE=value" commands and throws KavorError for a value
 * it cannot encode. filledStore walks the ParamTable catalogue to give every writable
 * second-generation parameter a valid value, so that write lists can be built, compared with the
 * read codes and replayed through ApplyReply.
 */
#include "config/TConfig.h"
#include "platform/KavorError.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <map>
#include <string>
#include <vector>

namespace {

using Values = std::map<std::string, std::string>;

// Turns the list into std::string so gtest prints the whole list readably when a comparison fails.
std::vector<std::string> strings(const QStringList& list) {
    std::vector<std::string> result;
    for (const QString& s : list)
        result.push_back(s.toStdString());
    return result;
}

std::string valueOf(const TConfig& config, const char* code) {
    return config.GetValue(code).toStdString();
}

// A second-generation store with a valid, row-dependent value in every parameter a device is written.
TConfig filledStore() {
    // Device type 1 makes this a second-generation store, with its lines ready for SetValue.
    TConfig config;
    config.SetDeviceType(1);
    int i = 0;
    // ParamTable ends with a row whose Name is null. i counts every row, skipped ones too, so each
    // value depends on the row's place in the catalogue.
    for (const TParamDesc* row = ParamTable; row->Name; ++row, ++i) {
        // Rows of the other generation are skipped, and so are read-only rows, whose values only a
        // device supplies.
        if (!row->has(pfGen2) || row->has(pfReadOnly))
            continue;
        QString value;
        switch (row->Kind) {
        case pkNumber:
        case pkChoice:
            // Bit rows get 0 or 1 and other numbers or choices get 0 to 2, small enough to be
            // valid for every such row; for example, row 7 gets 1 as a bit and 1 otherwise.
            value = QString::number(row->has(pfBit) ? i % 2 : i % 3);
            break;
        case pkText:
            // Phone fields get a dial string, wider text fields get Cyrillic text with the row
            // number, and narrow ones get three digits, e.g. row 14 gives "124".
            value = row->has(pfPhone) ? QString("8W1#")
                    : row->Size > 4   ? QString::fromUtf8("Ок %1").arg(i)
                                      : QString("12%1").arg(i % 10);
            break;
        case pkAddress:
            value = QString("10.0.%1.%2").arg(i).arg(200 + i % 50);
            break;
        case pkIdent:
            value = "12AB";
            break;
        }
        // EXPECT rather than ASSERT, so one refused row is reported with its code and value while
        // the store is still filled.
        EXPECT_TRUE(config.SetValue(row->code(), value, 0)) << row->Code << " = " << value.toStdString();
    }
    return config;
}

class ConfigCommandsTest : public ::testing::Test {
protected:
    // Every test in this fixture starts from an empty second-generation store; a failure here
    // stops the test.
    void SetUp() override { ASSERT_TRUE(m_config.SetDeviceType(1)); }

    TConfig m_config;
};

TEST_F(ConfigCommandsTest, ReadCodesAreTheBaseCodesInCatalogueOrder) {
    // The "stale" entry checks that GetReadCodes replaces the list's contents instead of appending
    // to them.
    QStringList list = {"stale"};
    m_config.GetReadCodes(list);
    // Catalogue order, not alphabetical. Each multi-part code such as M06 appears once, although
    // the store holds M06-1 to M06-4.
    const std::vector<std::string> expected = {"M06", "M01", "P10", "P11", "M04", "M02", "M05", "M07", "M08", "M20",
                                               "M21", "M22", "M23", "I01", "M03", "P20", "P21", "S01", "S02", "S03",
                                               "S04", "G01", "G02", "G03", "M09", "N04", "N01", "N02", "N03", "B03",
                                               "B04", "P01", "P02", "P03", "E01", "M10", "M11", "M12", "G04"};
    EXPECT_EQ(strings(list), expected);
}

TEST_F(ConfigCommandsTest, ApplyReplyCases) {
    struct Case {
        const char* code;
        const char* reply;
        bool ok;
        // A blank store value is a single space, which is what every unlisted line is compared
        // against.
        Values values; // every code not listed keeps its blank value
    };
    // Multi-part replies are taken left to right: M06 "1,x,1" keeps the first part, and five parts
    // keep the four already taken. M23's number is a bitmask with bit 0 as M23-1, so 9 is 1001 in
    // binary and sets M23-1 and M23-4. An all-zero address and an empty G03 leave the blank value.
    // I01 takes four numbers from 0 to 15 as hex digits, so 10 becomes "A". #B allows at most two
    // decimals with either separator, and codes are case-sensitive.
    const std::vector<Case> cases = {
        {"M06", "1,0,1,1", true, {{"M06-1", "1"}, {"M06-2", "0"}, {"M06-3", "1"}, {"M06-4", "1"}}},
        {"M06", "1,0", true, {{"M06-1", "1"}, {"M06-2", "0"}}},
        {"M06", "1,0,1,1,1", false, {{"M06-1", "1"}, {"M06-2", "0"}, {"M06-3", "1"}, {"M06-4", "1"}}},
        {"M06", "1,x,1", false, {{"M06-1", "1"}}},
        {"M23", "9", true, {{"M23-1", "1"}, {"M23-2", "0"}, {"M23-3", "0"}, {"M23-4", "1"}}},
        {"M23", "6,junk", true, {{"M23-1", "0"}, {"M23-2", "1"}, {"M23-3", "1"}, {"M23-4", "0"}}},
        {"M23", "-1", false, {}},
        {"M02", "1,2", false, {{"M02", "1"}}},
        {"M20", "x", false, {}},
        {"M20", " 7 ", true, {{"M20", "7"}}},
        {"M20", "99999999999", false, {}},
        {"M20", "0000000001", true, {{"M20", "1"}}},
        {"M20", "$A", false, {}},
        {"M20", "12\u00A0", false, {}}, // a no-break space is no blank to trim
        {"S01", "0x0A,0,0,1", false, {}},
        {"S01", "0,0,0,0", true, {}},
        {"S01", "10,0,0,1", true, {{"S01", "10.0.0.1"}}},
        {"S01", "10,0,0", false, {}},
        {"S01", "256,0,0,1", false, {}},
        {"I01", "1,2,3,10", true, {{"I01", "123A"}}},
        {"I01", "0,0,0,0", true, {{"I01", "0000"}}},
        {"I01", "15,14,13,12", true, {{"I01", "FEDC"}}},
        {"I01", "1,2,3,16", false, {}},
        {"I01", "1,2,3", false, {}},
        {"P20", "  8W12#  ", true, {{"P20", "8W12#"}}},
        {"G03", "\t12\u00A0\r\n", true, {{"G03", "12\u00A0"}}}, // blanks and controls trimmed, nothing else
        {"G03", "", true, {}},
        {"#B", "15", true, {{"#B", "15"}}},
        {"#B", " 12.50 ", true, {{"#B", "12.50"}}},
        {"#B", "-3,2", true, {{"#B", "-3,2"}}},
        {"#B", "12.505", false, {}},
        {"#B", "1,2,3", false, {}},
        {"#B", "$10", false, {}},
        {"#B", "", false, {}},
        {"#A", "192,168,1,2", true, {{"#A", "192.168.1.2"}}},
        {"Z99", "1", false, {}},
        {"m06", "1,1,1,1", false, {}},
        {"$01", "1", false, {}},
    };
    for (const Case& c : cases) {
        // A new store for each case, so one case's leftovers cannot decide another's result.
        TConfig config;
        config.SetDeviceType(1);
        EXPECT_EQ(config.ApplyReply(c.code, c.reply), c.ok) << c.code << " " << c.reply;
        // A second-generation store has 51 lines; a reply, whether taken or refused, must never
        // add or drop one.
        ASSERT_EQ(config.Lines().size(), 51) << c.code << " " << c.reply;
        for (const TConfigLine& line : config.Lines()) {
            const auto it = c.values.find(line.code.toStdString());
            EXPECT_EQ(line.value.toStdString(), it == c.values.end() ? " " : it->second)
                << c.code << " " << c.reply << ": " << line.code.toStdString();
        }
    }
}

// After the replies, M06-2 and S01, held at alNoRead, keep their values, while M06-3 at alNoChange
// takes the device's 1. The levels of both parts stay as set.
TEST_F(ConfigCommandsTest, ApplyReplyKeepsValuesAtLevelTwoAndLevelsEverywhere) {
    ASSERT_TRUE(m_config.SetValue("M06-2", "0", alNoRead));
    ASSERT_TRUE(m_config.SetValue("M06-3", "0", alNoChange));
    ASSERT_TRUE(m_config.SetValue("S01", "1.2.3.4", alNoRead));

    EXPECT_TRUE(m_config.ApplyReply("M06", "1,1,1,1"));
    EXPECT_TRUE(m_config.ApplyReply("S01", "5,6,7,8"));

    const Values expected = {{"M06-1", "1"}, {"M06-2", "0"}, {"M06-3", "1"}, {"M06-4", "1"}, {"S01", "1.2.3.4"}};
    for (const auto& [code, value] : expected)
        EXPECT_EQ(valueOf(m_config, code.c_str()), value) << code;
    int level = -1;
    m_config.GetValue("M06-2", &level);
    EXPECT_EQ(level, alNoRead);
    m_config.GetValue("M06-3", &level);
    EXPECT_EQ(level, alNoChange);
}

// The encodings checked: M06's parts joined by commas, M23's bits packed back into 9, address dots
// turned into commas, an empty address sent as 0,0,0,0, and ident hex digits as decimals ("12AB"
// gives 1,2,10,11). An empty text is sent as one blank, and trailing blanks are dropped from G03.
TEST_F(ConfigCommandsTest, WriteListEncodesEachKind) {
    TConfig config = filledStore();
    const Values values = {{"M06-1", "1"},
                           {"M06-2", "0"},
                           {"M06-3", "1"},
                           {"M06-4", "1"},
                           {"M23-1", "1"},
                           {"M23-2", "0"},
                           {"M23-3", "0"},
                           {"M23-4", "1"},
                           {"S01", "192.168.0.1"},
                           {"S02", ""},
                           {"I01", "12AB"},
                           {"P20", ""},
                           {"G03", QString::fromUtf8("ГТС  ").toStdString()}};
    for (const auto& [code, value] : values)
        ASSERT_TRUE(config.SetValue(QString::fromStdString(code), QString::fromStdString(value), 0)) << code;

    // The "stale" entry again checks that the list is replaced rather than appended to.
    QStringList list = {"stale"};
    config.GetWriteList(list);
    const std::vector<std::string> lines = strings(list);
    for (const char* line :
         {"M06=1,0,1,1", "M23=9", "S01=192,168,0,1", "S02=0,0,0,0", "I01=1,2,10,11", "P20= ", "G03=ГТС"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
}

// The write list's codes must equal the read codes in the same order: one command for each base
// code, and none for a value only a device supplies.
TEST_F(ConfigCommandsTest, WriteListFollowsReadCodesAndLeavesOutDeviceValues) {
    TConfig config = filledStore();
    QStringList readCodes;
    config.GetReadCodes(readCodes);
    QStringList list;
    config.GetWriteList(list);
    QStringList bases;
    for (const QString& line : list)
        bases.append(line.section(u'=', 0, 0));
    EXPECT_EQ(strings(bases), strings(readCodes));
}

// What one store writes, another reads back: every kind survives the wire form unchanged.
TEST_F(ConfigCommandsTest, WriteListRepliedBackGivesTheSameValues) {
    // The no-break space in G03 checks that only ordinary blanks are trimmed on the way through
    // the wire form.
    TConfig source = filledStore();
    ASSERT_TRUE(source.SetValue("G03", QString("12") + QChar(0x00A0), alEditable));
    QStringList list;
    source.GetWriteList(list);
    for (const QString& line : list) {
        // The line is split at the first '=', so a value that itself holds '=' stays whole.
        const qsizetype eq = line.indexOf(u'=');
        EXPECT_TRUE(m_config.ApplyReply(line.left(eq), line.mid(eq + 1))) << line.toStdString();
    }
    // m_config began blank, so every equal value had to come from the replayed commands.
    for (const TConfigLine& line : source.Lines())
        EXPECT_EQ(m_config.GetValue(line.code).toStdString(), source.GetValue(line.code).toStdString())
            << line.code.toStdString();
}

TEST_F(ConfigCommandsTest, WriteListRefusesValuesThatDoNotConvert) {
    struct Case {
        const char* code; // left blank in an otherwise valid store
        const char* message;
    };
    const std::vector<Case> cases = {
        {"I01", "Не указан идентификатор"},
        {"M23-3", "Недопустимое значение параметра 'Отказ GSM'"},
    };
    for (const Case& c : cases) {
        TConfig config;
        config.SetDeviceType(1);
        // Every line except the one under test is copied from a filled store, which leaves just
        // that one at its blank value.
        const TConfig filled = filledStore();
        for (const TConfigLine& line : filled.Lines()) {
            if (line.code != c.code)
                config.SetValue(line.code, line.value, 0);
        }
        QStringList list;
        try {
            // The case passes only if GetWriteList throws; returning normally is a failure. The
            // KavorError text is compared exactly.
            config.GetWriteList(list);
            ADD_FAILURE() << c.code << ": no error";
        } catch (const KavorError& e) {
            EXPECT_EQ(e.text().toStdString(), c.message) << c.code;
        }
    }
}

} // namespace
