/*
 * Tests how TConfig saves to and loads from configuration files. The records are scrambled, and
 * they come in two forms: the current one, a header plus "levelCODE=value" text lines, and an
 * older one, a binary image plus level bytes. Helpers build records by hand with ScrambleBlock, so
 * the loader is checked against the layout itself and not only against what SaveToFile writes.
 * Other tests cover the generation taken from the file, the password and fixed flag, refusals that
 * must leave the store untouched, size limits, non-regular files, failed writes and
 * CheckLoadsBack. RecordingPrompter collects every message shown, so each test checks exactly what
 * the user would see.
 */
#include "config/Gadgets.h"
#include "config/TConfig.h"
#include "editor/ParamListModel.h"
#include "platform/KavorError.h"

#include "QtPrinters.h"
#include "RecordingPrompter.h"

#include <gtest/gtest.h>

#include <iostream>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// The value at offset 41 that marks a record as current format; olderRecord writes any other value
// there to get the older layout.
constexpr quint32 CurrentFormatMark = 0x12C49801;
const QString BadFormat = QString::fromUtf8("Неверный формат файла");

// The message for a refused value, with the parameter's caption in quotes.
QString badValue(const char* caption) {
    return QString::fromUtf8("Недопустимое значение параметра '%1'").arg(QString::fromUtf8(caption));
}

// Store contents compared as one printable text: every line's code, value and level. `asSaved` shows the
// values that come only from a device as a file leaves them: blank at level 0.
QString dump(const TConfig& config, bool asSaved = false) {
    // Starts with the device type, so two stores of different generations never dump the same.
    QString text = QString::number(config.DeviceType()) + "\n";
    for (const TConfigLine& line : config.Lines()) {
        // Read-only values are not kept by a file, so with asSaved they show as they load back:
        // blank at level 0.
        const bool blank = asSaved && config.FindParam(line.code, 0)->has(pfReadOnly);
        text += QString("%1=%2 @%3\n").arg(line.code, blank ? " " : line.value).arg(blank ? 0 : line.level);
    }
    return text;
}

void putInt(QByteArray& record, int offset, quint32 value) {
    // Writes 4 bytes in little-endian order; offsets such as 37 and 41 are unaligned, which works
    // because it goes through a byte pointer.
    qToLittleEndian(value, reinterpret_cast<uchar*>(record.data() + offset));
}

QByteArray scrambled(const QByteArray& record) {
    // The scrambled form is one byte longer than the record; changing the last byte makes the
    // loader report the file as damaged.
    QByteArray file(record.size() + 1, '\0');
    ScrambleBlock(reinterpret_cast<quint8*>(file.data()), reinterpret_cast<const quint8*>(record.constData()),
                  int(record.size()));
    return file;
}

QByteArray unscrambled(const QByteArray& file) {
    QByteArray record(file.size() - 1, '\0');
    // Fails the test if UnscrambleBlock rejects the bytes, but still returns the record so the
    // comparison that follows runs.
    EXPECT_TRUE(UnscrambleBlock(reinterpret_cast<const quint8*>(file.constData()),
                                reinterpret_cast<quint8*>(record.data()), int(record.size())));
    return record;
}

// A current-format record as the file layout describes it.
QByteArray currentRecord(int deviceType, const QByteArray& body, const QByteArray& password = "pw", int fixed = 1) {
    // A 101-byte zeroed header: the password starts at offset 4, and filling 16 bytes leaves it
    // without a terminator. Offsets 28, 32, 37 and 41 hold the fixed flag, line count, device type
    // and format mark, and offsets 0, 20 and 24 hold fixed constants.
    QByteArray record(101, '\0');
    putInt(record, 0, 70);
    record.replace(4, password.size(), password);
    putInt(record, 20, 167);
    putInt(record, 24, 37);
    putInt(record, 28, quint32(fixed));
    // The count is the number of CRLFs, so a body without a final line break counts one line less;
    // the loader still takes that last line.
    putInt(record, 32, quint32(body.count("\r\n")));
    putInt(record, 37, quint32(deviceType));
    putInt(record, 41, CurrentFormatMark);
    // The body must end with a zero byte: the "body without its zero" case shows a record without
    // it is refused.
    return record + body + '\0';
}

TConfig secondGeneration() {
    TConfig config;
    // Type 1 gives the 51-line second-generation store.
    config.SetDeviceType(1);
    return config;
}

TConfig firstGeneration() {
    TConfig config;
    // The default image gives a first-generation store of type 0, with 43 lines and default
    // values.
    config.LoadDefaultImage();
    return config;
}

class ConfigFileTest : public ::testing::Test {
protected:
    QString path(const QString& name = "test.kcf") const { return m_dir.filePath(name); }

    void writeRaw(const QByteArray& bytes, const QString& name = "test.kcf") const {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QByteArray readRaw(const QString& name = "test.kcf") const {
        QFile file(path(name));
        // An empty array when the file cannot be opened, so a missing file compares unequal to any
        // expected content.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A message about a file: its name on the first line, what went wrong below.
    QString aboutFile(const QString& message, const QString& name = "test.kcf") const {
        // Native separators, because that is how the messages are expected to show the path.
        return QDir::toNativeSeparators(path(name)) + "\n" + message;
    }

    // Loads into `config` and expects a refusal with `message` about the file that leaves the store, the
    // password and the fixed flag exactly as they were.
    void expectLoadRefused(TConfig& config, const QString& message, const QString& name = "test.kcf") {
        // The password starts as "old" and fixed as true, so any change the refused load made to
        // either would show.
        const QString before = dump(config);
        QString password = "old";
        bool fixed = true;
        RecordingPrompter prompter;
        EXPECT_FALSE(config.LoadFromFile(path(name), password, fixed, prompter));
        // Exactly one message, naming the file on its first line.
        EXPECT_EQ(prompter.texts(), QStringList{aboutFile(message, name)});
        EXPECT_EQ(dump(config), before);
        EXPECT_EQ(password, QString("old"));
        EXPECT_TRUE(fixed);
    }

    QTemporaryDir m_dir;
};

TEST_F(ConfigFileTest, FreshSecondGenerationStoreIsSavedAsFortyEightBlankLines) {
    const TConfig config = secondGeneration();
    RecordingPrompter prompter;
    ASSERT_TRUE(config.SaveToFile(path(), false, "", prompter));
    EXPECT_EQ(prompter.texts(), QStringList());

    // Every line has an empty value, so the whole record can be predicted byte for byte.
    const QByteArray record = unscrambled(readRaw());
    QByteArray body;
    for (const TConfigLine& line : config.Lines()) {
        // '#' lines are not saved; each of the 48 others is written as level digit 0, its code, "=
        // " and CRLF.
        if (!line.code.startsWith('#'))
            body += "0" + line.code.toLatin1() + "= \r\n";
    }
    EXPECT_EQ(body.count("\r\n"), 48);
    // The saved record must equal a hand-built header with an empty password and fixed 0, which
    // ties SaveToFile to the layout currentRecord describes.
    EXPECT_EQ(record, currentRecord(1, body, "", 0));
}

TEST_F(ConfigFileTest, SaveThenLoadKeepsEverythingForBothGenerations) {
    TConfig first = firstGeneration();
    ASSERT_TRUE(first.SetValue("$29", "8W12#", alNoChange));
    ASSERT_TRUE(first.SetValue("G01", QString::fromUtf8("Логин"), alNoRead));
    ASSERT_TRUE(first.SetValue("I01", "", alEditable));
    ASSERT_TRUE(first.SetValue("$23", "250011234567890", alEditable));
    ASSERT_TRUE(first.SetAccess("$01", alNoRead));

    TConfig second = secondGeneration();
    int i = 0;
    for (const TConfigLine& line : second.Lines()) {
        const TParamDesc* row = second.FindParam(line.code, 0);
        ++i;
        const QString value = row->Kind == pkAddress ? QString("10.1.2.%1").arg(i)
                              : row->Kind == pkIdent ? QString("0F0A")
                              : row->Kind == pkText  ? QString("1%1").arg(i % 10)
                                                     : QString::number(i % 3);
        ASSERT_TRUE(second.SetValue(line.code, value, row->has(pfReadOnly) ? 0 : i % 3)) << line.code.toStdString();
    }
    ASSERT_TRUE(second.SetValue("P20", "", alNoChange));        // an empty value stays empty
    ASSERT_TRUE(second.SetValue("G03", "  a b  ", alEditable)); // blanks are part of the value
    ASSERT_TRUE(second.SetValue("M20", "", alNoRead));          // a value not set yet
    ASSERT_TRUE(second.SetValue("I01", "", alNoChange));
    // M20 and I01 are listed as unset, but the empty P20 is not: for that text an empty value is a
    // value.
    ASSERT_EQ(second.UnsetForDevice(), QStringList({"M20", "I01"}));

    const struct {
        const TConfig* config;
        bool fixed;
        QString password;
        QString loadedPassword;
    } cases[] = {
        {&first, true, QString::fromUtf8("Пароль-длиной15"), QString::fromUtf8("Пароль-длиной15")},
        {&second, false, "", ""},
        {&second, true, QString("pass\x01word"), QString("pass\x01word")}, // as a file may hold it
    };
    for (const auto& c : cases) {
        RecordingPrompter prompter;
        ASSERT_TRUE(c.config->SaveToFile(path(), c.fixed, c.password, prompter));
        // Loaded into a store of the other generation, so every value has to come from the file.
        TConfig loaded = c.config->DeviceType() == 0 ? secondGeneration() : firstGeneration();
        QString password = "old";
        bool fixed = !c.fixed;
        ASSERT_TRUE(loaded.LoadFromFile(path(), password, fixed, prompter));
        EXPECT_EQ(prompter.texts(), QStringList());
        EXPECT_EQ(password, c.loadedPassword);
        EXPECT_EQ(fixed, c.fixed);
        // The source is dumped as saved, because its read-only values do not survive the file.
        EXPECT_EQ(dump(loaded), dump(*c.config, true));
        EXPECT_EQ(loaded.UnsetForDevice(), c.config->UnsetForDevice());
    }
}

TEST_F(ConfigFileTest, NeverFilledStoreTakesAFirstGenerationFile) {
    TConfig source = firstGeneration();
    ASSERT_TRUE(source.SetValue("$01", "9", alNoChange));
    RecordingPrompter prompter;
    ASSERT_TRUE(source.SaveToFile(path(), false, "", prompter));

    // A default TConfig has no lines at all; loading has to create the first-generation lines from
    // the file.
    TConfig fresh; // generation 0 without a single line, as a new store is
    QString password;
    bool fixed = true;
    ASSERT_TRUE(fresh.LoadFromFile(path(), password, fixed, prompter));
    EXPECT_EQ(prompter.texts(), QStringList());
    EXPECT_EQ(dump(fresh), dump(source, true));
}

TEST_F(ConfigFileTest, CurrentFormatRecordBuiltByHandLoads) {
    // No final line break; a choice beyond its list is still a number in range; Cyrillic is Windows-1251.
    const QByteArray body = "1M06-1=0\r\n2S01=10.0.0.1\r\n0G03=\xD2\xE5\xF1\xF2 \r\n1M07=7";
    // The password bytes are in the single-byte code page the loader converts from, and the
    // expected text is what the test checks for.
    writeRaw(scrambled(currentRecord(1, body, "\xCF\xE0\xF0\xEE\xEB\xFC", 1)));

    TConfig config = firstGeneration();
    QString password;
    bool fixed = false;
    RecordingPrompter prompter;
    ASSERT_TRUE(config.LoadFromFile(path(), password, fixed, prompter));
    EXPECT_EQ(prompter.texts(), QStringList());
    EXPECT_EQ(password, QString::fromUtf8("Пароль"));
    EXPECT_TRUE(fixed);

    // Lines the file does not list come out blank at level 0, because loading a file of the other
    // generation starts from a fresh store. G03 keeps its trailing blank.
    TConfig expected = secondGeneration();
    ASSERT_TRUE(expected.SetValue("M06-1", "0", 1));
    ASSERT_TRUE(expected.SetValue("S01", "10.0.0.1", 2));
    ASSERT_TRUE(expected.SetValue("G03", QString::fromUtf8("Тест "), 0));
    ASSERT_TRUE(expected.SetValue("M07", "7", 1));
    EXPECT_EQ(dump(config), dump(expected));
}

TEST_F(ConfigFileTest, SameGenerationFileOverwritesOnlyTheCodesItLists) {
    TConfig config = secondGeneration();
    ASSERT_TRUE(config.SetValue("M20", "42", alNoRead));
    ASSERT_TRUE(config.SetValue("P20", "123", alNoChange));
    ASSERT_TRUE(config.SetValue("M06-2", "1", alEditable));
    TConfig expected = config;
    // M20 and M06-1 are not in the file, so they keep their values and levels; only P20 and M06-2
    // change.
    ASSERT_TRUE(expected.SetValue("P20", "777", alEditable));
    // A single blank is the store's empty value: taken as it is, though no valid choice.
    const QString expectedDump = dump(expected).replace("M06-2=1 @0", "M06-2=  @1");
    writeRaw(scrambled(currentRecord(1, "0P20=777\r\n1M06-2= \r\n")));

    QString password;
    bool fixed = false;
    RecordingPrompter prompter;
    ASSERT_TRUE(config.LoadFromFile(path(), password, fixed, prompter));
    EXPECT_EQ(dump(config), expectedDump);
}

// An older-format record: header, first-generation main and extension blocks, then one level byte per
// row of the first-generation tree (separators included).
QByteArray olderRecord(int lineCount) {
    // 355 bytes in all: a 101-byte header, the main block from 101, the extension block from 268,
    // and 50 level bytes from 305. Byte 36 is the single byte that ToImage and FromImage pass
    // separately.
    QByteArray r(305 + 50, '\0');
    r.replace(4, 3, "old");
    putInt(r, 28, 1);
    putInt(r, 32, quint32(lineCount));
    r[36] = char(0x55);                     // "Программирование с SIM": not allowed
    putInt(r, 41, 0x12345678);              // anything but the current mark
    r[101 + 0] = 7;                         // "$01"
    // Byte 9 here loads as "0", which is what the test expects for "$08".
    r[101 + 2] = 9;                         // "$08", held as 9 minus the value
    r.replace(101 + 150, 4, "$.ru");        // "$28", "$" standing for "internet"
    r.replace(101 + 77, 3, "\x08\x0F\x01"); // "$11"
    r[101 + 80] = char(0xFF);
    r.replace(268 + 2, 5, "25001"); // "$23", kept although only a device sets it
    r[268 + 32] = 24;               // "$05"
    // Tree positions: 0 "$01", 14 a separator, 15 "$24", 47 "$22", 49 "$23".
    r[305 + 0] = 2;
    r[305 + 14] = 1;
    r[305 + 15] = 1;
    r[305 + 47] = 2;
    r[305 + 49] = 1;
    return r;
}

TEST_F(ConfigFileTest, OlderFormatImageAndLevelBytesMakeAFirstGenerationStore) {
    writeRaw(scrambled(olderRecord(50)));
    TConfig config = secondGeneration();
    QString password;
    bool fixed = false;
    RecordingPrompter prompter;
    // A second-generation store becomes first generation from the record alone: 43 lines, the
    // password from offset 4 and the fixed flag from offset 28.
    ASSERT_TRUE(config.LoadFromFile(path(), password, fixed, prompter));
    EXPECT_EQ(prompter.texts(), QStringList());
    EXPECT_EQ(password, QString("old"));
    EXPECT_TRUE(fixed);
    ASSERT_EQ(config.DeviceType(), 0);
    EXPECT_EQ(config.Lines().size(), 43);

    const struct {
        const char* code;
        const char* value;
        int level;
    } expected[] = {
        {"$01", "7", 2},  {"$08", "0", 0}, {"$28", "internet.ru", 0}, {"$11", "8W1", 0}, {"$23", "25001", 1},
        {"$05", "24", 0}, {"$22", "1", 2}, {"$24", "0", 1},           {"$02", "0", 0},   {"I01", "0000", 0},
        {"S03", "", 0},   {"$16", "0", 0},
    };
    for (const auto& e : expected) {
        int level = -1;
        EXPECT_EQ(config.GetValue(e.code, &level), QString(e.value)) << e.code;
        EXPECT_EQ(level, e.level) << e.code;
    }
}

TEST_F(ConfigFileTest, OlderFormatLineCountLimitsTheLevelBytesTaken) {
    TConfig config = firstGeneration();
    ASSERT_TRUE(config.SetAccess("$22", alNoChange));
    ASSERT_TRUE(config.SetAccess("$24", alNoChange));
    // The count of 15 takes only tree positions 0 to 14. "$24" at position 15 and "$22" therefore
    // keep the alNoChange they had before loading.
    QByteArray r = olderRecord(15); // up to the separator before "$24"
    r.chop(50 - 15);                // the record needs to hold only the bytes it counts
    writeRaw(scrambled(r));

    QString password;
    bool fixed = false;
    RecordingPrompter prompter;
    ASSERT_TRUE(config.LoadFromFile(path(), password, fixed, prompter));
    int level = -1;
    config.GetValue("$01", &level);
    EXPECT_EQ(level, 2);
    config.GetValue("$24", &level);
    EXPECT_EQ(level, alNoChange);
    config.GetValue("$22", &level);
    EXPECT_EQ(level, alNoChange);
}

TEST_F(ConfigFileTest, OlderFormatLevelBeyondTheThreeIsTheNearestAndSavesAgain) {
    QByteArray r = olderRecord(50);
    // The default configuration's blocks, every value of which a file keeps.
    ASSERT_TRUE(firstGeneration().ToImage(reinterpret_cast<quint8*>(r.data() + 101),
                                          reinterpret_cast<quint8*>(r.data() + 268),
                                          reinterpret_cast<quint8*>(r.data() + 36)));
    // Levels outside 0 to 2 are expected to be clamped to the nearest: 41 and 127 become 2, and -5
    // becomes 0.
    r[305 + 0] = 41;         // "$01"
    r[305 + 15] = char(-5);  // "$24"
    r[305 + 47] = char(127); // "$22"
    writeRaw(scrambled(r));
    TConfig config = secondGeneration();
    QString password;
    bool fixed = false;
    RecordingPrompter prompter;
    ASSERT_TRUE(config.LoadFromFile(path(), password, fixed, prompter));
    for (const auto& [code, level] : {std::pair{"$01", 2}, {"$24", 0}, {"$22", 2}}) {
        int got = -1;
        config.GetValue(code, &got);
        EXPECT_EQ(got, level) << code;
    }
    // A clamped store must save and load back unchanged, so clamping never leaves a level the file
    // cannot hold.
    ASSERT_TRUE(config.SaveToFile(path("again.kcf"), fixed, password, prompter));
    TConfig loaded;
    ASSERT_TRUE(loaded.LoadFromFile(path("again.kcf"), password, fixed, prompter));
    EXPECT_EQ(prompter.texts(), QStringList());
    EXPECT_EQ(dump(loaded), dump(config, true));
}

TEST_F(ConfigFileTest, AnyDeviceTypeButZeroIsTheSecondGeneration) {
    // Device type 7 loads as a second-generation store and is expected to be saved back as 1.
    writeRaw(scrambled(currentRecord(7, "0M20=5\r\n")));
    TConfig config = firstGeneration();
    QString password;
    bool fixed = false;
    RecordingPrompter prompter;
    ASSERT_TRUE(config.LoadFromFile(path(), password, fixed, prompter));
    EXPECT_EQ(config.DeviceType(), 1);
    EXPECT_EQ(config.GetValue("M20"), QString("5"));

    ASSERT_TRUE(config.SaveToFile(path("again.kcf"), fixed, password, prompter));
    // Offset 37 holds the device type, written as 4 little-endian bytes.
    EXPECT_EQ(unscrambled(readRaw("again.kcf")).mid(37, 4), QByteArray("\x01\0\0\0", 4));
    EXPECT_EQ(prompter.texts(), QStringList());
}

TEST_F(ConfigFileTest, SixteenPasswordBytesWithoutTerminatorLoadAsTheFirstFifteen) {
    // Sixteen password bytes fill offsets 4 to 19 with no zero, so the loader stops after 15;
    // saving those 15 and loading again gives the same text.
    writeRaw(scrambled(currentRecord(1, "0M20=5\r\n", "ABCDEFGHIJKLMNOP")));
    TConfig config;
    QString password;
    bool fixed = false;
    RecordingPrompter prompter;
    ASSERT_TRUE(config.LoadFromFile(path(), password, fixed, prompter));
    EXPECT_EQ(password, QString("ABCDEFGHIJKLMNO"));
    ASSERT_TRUE(config.SaveToFile(path(), fixed, password, prompter));
    ASSERT_TRUE(config.LoadFromFile(path(), password, fixed, prompter));
    EXPECT_EQ(password, QString("ABCDEFGHIJKLMNO"));
    EXPECT_EQ(prompter.texts(), QStringList());
}

// A first-generation device whose EEPROM is blank: the save names a parameter instead of writing a file that
// would never open again, every value the tree refuses can be corrected there, and then the configuration
// saves and loads back.
TEST_F(ConfigFileTest, BlankEepromReadIsCorrectedInTheTreeAndSaved) {
    const struct {
        quint8 blank;
        const char* named;     // by the save: the first value a file would refuse
        QStringList corrected; // by the person: each value the tree refuses (a choice must be one of its list)
    } cases[] = {
        {0xFF, "Уровень приема GSM", {"M01-1", "$03", "$04", "M01-2", "$06", "$07", "$08", "$09",
                                      "$10",   "$24", "I01", "$27",   "G01", "G02", "$28", "$13",
                                      "B03",   "$17", "$18", "$19",   "M10", "$20", "$21"}},
        {0x00, "Префикс ГТС", {"P10", "P11", "$11", "$12", "$25", "$26", "$29"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.blank));
        // Every byte of both blocks and the separate byte is set to the same blank value, 0xFF in
        // one case and 0x00 in the other.
        const QByteArray main(MainBlockSize, char(c.blank));
        const QByteArray ext(ExtBlockSize, char(c.blank));
        const quint8 sim = c.blank;
        TConfig config = firstGeneration();
        config.FromImage(true, reinterpret_cast<const quint8*>(main.constData()), ImageLayoutVersion, &sim,
                         reinterpret_cast<const quint8*>(ext.constData()));

        RecordingPrompter prompter;
        // The save is refused and names only the first bad value; no file may be left behind.
        EXPECT_FALSE(config.SaveToFile(path(), false, "", prompter));
        EXPECT_FALSE(QFile::exists(path()));

        ParamListModel tree;
        ParamListModel defaults;
        tree.FillList(config);
        // A second model filled from the default store supplies a valid value for any row, at the
        // same index as in the tree.
        defaults.FillList(firstGeneration());
        QStringList corrected;
        // StoreList returns the row of the first value it refuses, or a negative number once
        // everything is stored. Each refused row gets the default value and the store is tried
        // again.
        for (int refused = tree.StoreList(config, false); refused >= 0; refused = tree.StoreList(config, false)) {
            const QString code = tree.rowOf(refused)->code();
            // Stops the loop if the tree refuses a value it was just given, which would otherwise
            // repeat forever.
            ASSERT_FALSE(corrected.contains(code)) << "the tree refuses its own correction of " << code.toStdString();
            corrected.append(code);
            tree.setData(tree.index(refused, ParamListModel::ColVal),
                         defaults.index(refused, ParamListModel::ColVal).data());
        }
        EXPECT_EQ(corrected, c.corrected);
        ASSERT_FALSE(corrected.isEmpty());
        EXPECT_EQ(prompter.texts(), QStringList{badValue(c.named)});

        // Saving with fixed true and a password proves the corrected store is now complete.
        ASSERT_TRUE(config.SaveToFile(path(), true, "pw", prompter));
        TConfig loaded;
        QString password;
        bool fixed = false;
        ASSERT_TRUE(loaded.LoadFromFile(path(), password, fixed, prompter));
        // Still only the one message from the first refused save: loading added none.
        EXPECT_EQ(prompter.texts().size(), 1);
        EXPECT_EQ(dump(loaded), dump(config, true));
        // Removed, because the next case expects no file before its first save.
        QFile::remove(path());
    }
}

// Only blanks and control characters are trimmed anywhere: a no-break space is part of the value through the
// tree, a file and a device's write and read.
TEST_F(ConfigFileTest, NoBreakSpaceSurvivesTheTreeTheFileAndTheDevice) {
    const QString value = QString("12") + QChar(0x00A0);
    TConfig config = secondGeneration();
    // Walks a copy of the lines, so SetValue changing the store does not touch the list being
    // iterated. Every number and choice gets "0" so the tree accepts the whole store.
    for (const TConfigLine& line : QList<TConfigLine>(config.Lines())) {
        if (const TParamDesc* row = config.FindParam(line.code, 0); row->Kind == pkNumber || row->Kind == pkChoice)
            config.SetValue(line.code, "0", alEditable);
    }
    ASSERT_TRUE(config.SetValue("I01", "12AB", alEditable));
    ASSERT_TRUE(config.SetValue("G03", value, alEditable));
    ParamListModel tree;
    tree.FillList(config);
    // -1 means the tree stored every row, G03's no-break space included.
    EXPECT_EQ(tree.StoreList(config, false), -1);
    EXPECT_EQ(config.GetValue("G03"), value);

    RecordingPrompter prompter;
    ASSERT_TRUE(config.SaveToFile(path(), false, "", prompter));
    TConfig loaded;
    QString password;
    bool fixed = false;
    ASSERT_TRUE(loaded.LoadFromFile(path(), password, fixed, prompter));
    EXPECT_EQ(loaded.GetValue("G03"), value);

    QStringList commands;
    loaded.GetWriteList(commands);
    TConfig device = secondGeneration();
    for (const QString& command : commands)
        ASSERT_TRUE(device.ApplyReply(command.section(u'=', 0, 0), command.section(u'=', 1))) << command.toStdString();
    EXPECT_EQ(device.GetValue("G03"), value);
}

TEST_F(ConfigFileTest, LoadBackCheckSeesEveryDifference) {
    TConfig config = secondGeneration();
    ASSERT_TRUE(config.SetValue("M20", "12", alNoChange));
    ASSERT_TRUE(config.SetValue("G03", QString("12") + QChar(0x00A0), alEditable)); // a no-break space is kept
    // FileData builds the bytes SaveToFile would write; CheckLoadsBack throws KavorError when
    // those bytes would not load back into this very store with this fixed flag and password.
    const QByteArray data = config.FileData(true, "pw");
    EXPECT_NO_THROW(config.CheckLoadsBack(data, true, "pw"));

    TConfig otherValue = config;
    ASSERT_TRUE(otherValue.SetValue("G03", "12", alEditable));
    TConfig otherLevel = config;
    ASSERT_TRUE(otherLevel.SetAccess("M20", alNoRead));
    TConfig otherGeneration = firstGeneration();
    QByteArray damaged = data;
    // Flips one bit of byte 110 of the saved data.
    damaged[110] = char(damaged.at(110) ^ 0x20);
    const QString badData = QString::fromUtf8("Недопустимые данные");
    const struct {
        const char* name;
        const TConfig* config;
        QByteArray data;
        bool fixed;
        QString password;
        QString message;
    } cases[] = {
        {"value", &otherValue, data, true, "pw", badValue("APN сервер")},
        {"level", &otherLevel, data, true, "pw", badValue("Период тестовых сообщений (ч)")},
        {"generation", &otherGeneration, data, true, "pw", badData},
        {"fixed flag", &config, data, false, "pw", badData},
        {"password", &config, data, true, "pW", badData},
        {"damaged data", &config, damaged, true, "pw", badData},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.config->CheckLoadsBack(c.data, c.fixed, c.password);
            ADD_FAILURE() << "no difference seen";
        } catch (const KavorError& e) {
            EXPECT_EQ(e.text(), c.message);
        }
    }
}

TEST_F(ConfigFileTest, RefusedFilesLeaveTheStoreAsItWas) {
    // These lines would apply cleanly before the bad one is reached, so an unchanged store shows
    // that loading is all or nothing.
    const QByteArray goodLines = "1M06-1=1\r\n2M06-2=0\r\n"; // taken before the failing line is met
    const QByteArray valid = scrambled(currentRecord(1, goodLines));
    QByteArray tampered = valid;
    // Flipping the last byte of the scrambled file triggers the damaged-file message rather than
    // the format one.
    tampered[tampered.size() - 1] = char(tampered.at(tampered.size() - 1) ^ 0x01);
    QByteArray unterminated = currentRecord(1, goodLines);
    // Drops the body's terminating zero before scrambling.
    unterminated.chop(1);
    QByteArray olderShort = olderRecord(50);
    // One byte short of the 50 level bytes the count promises.
    olderShort.chop(1);

    const struct {
        const char* name;
        QByteArray file;
        QString message;
    } cases[] = {
        {"two bytes", "\x01\x02", BadFormat},
        {"three bytes", "\x01\x02\x03", BadFormat},
        {"check byte changed", tampered, QString::fromUtf8("Файл конфигурации поврежден")},
        {"fifty bytes", scrambled(QByteArray(49, 'x')), BadFormat},
        {"level digit 3", scrambled(currentRecord(1, goodLines + "3M20=5\r\n")), BadFormat},
        {"level not a digit", scrambled(currentRecord(1, goodLines + "xM20=5\r\n")), BadFormat},
        {"no =", scrambled(currentRecord(1, goodLines + "0M20\r\n")), BadFormat},
        {"empty line", scrambled(currentRecord(1, goodLines + "\r\n0M20=5\r\n")), BadFormat},
        {"unknown code", scrambled(currentRecord(1, goodLines + "0Z99=1\r\n")), BadFormat},
        {"code in other case", scrambled(currentRecord(1, goodLines + "0m20=1\r\n")), BadFormat},
        {"other generation's code", scrambled(currentRecord(1, goodLines + "0$01=1\r\n")), BadFormat},
        {"value out of range", scrambled(currentRecord(1, goodLines + "0M20=100\r\n")), BadFormat},
        {"blank in a code that has none", scrambled(currentRecord(1, goodLines + "0M20 = 1\r\n")), BadFormat},
        {"body without its zero", scrambled(unterminated), BadFormat},
        {"older format cut short", scrambled(olderShort), BadFormat},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeRaw(c.file);
        TConfig config = firstGeneration();
        // A value at alNoChange in the store, so any change a refused load made would show in the
        // dump.
        ASSERT_TRUE(config.SetValue("$01", "3", alNoChange));
        expectLoadRefused(config, c.message);
    }
}

TEST_F(ConfigFileTest, MissingOrOversizedFilesAreRefused) {
    TConfig config = firstGeneration();
    // A missing file reports the system's own text for ENOENT.
    expectLoadRefused(config, QString::fromLocal8Bit(std::strerror(ENOENT)), "missing.kcf");

    // Larger than 1 MiB: refused from its size, before it is read. A valid record that size is not needed.
    {
        QFile big(path("big.kcf"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // The file is resized, not written, so its content is zeros; only its size is meant to
        // cause the refusal.
        ASSERT_TRUE(big.resize(1024 * 1024 + 1));
    }
    expectLoadRefused(config, BadFormat, "big.kcf");
}

TEST_F(ConfigFileTest, FileOfExactlyOneMebibyteIsStillRead) {
    // The largest accepted size: a current-format record whose body is padded after its terminating zero.
    QByteArray record = currentRecord(1, "0M20=5\r\n");
    // Padded to 1 MiB minus 1, so that scrambling's extra byte makes the file exactly 1 MiB. The
    // zeros after the body's terminator are ignored.
    record.append(QByteArray(1024 * 1024 - 1 - record.size(), '\0'));
    writeRaw(scrambled(record));
    TConfig config = firstGeneration();
    QString password;
    bool fixed = false;
    RecordingPrompter prompter;
    ASSERT_TRUE(config.LoadFromFile(path(), password, fixed, prompter));
    EXPECT_EQ(config.GetValue("M20"), QString("5"));
}

TEST_F(ConfigFileTest, RefusedSavesNameWhatToFixAndKeepTheExistingFile) {
    const QByteArray existing = "the user's good file";
    TConfig withBadLevel = secondGeneration();
    ASSERT_TRUE(withBadLevel.SetAccess("M20", 3));
    TConfig withNegativeLevel = firstGeneration();
    ASSERT_TRUE(withNegativeLevel.SetAccess("$01", -1));
    // A device reply is stored as it came: values the file could not take back.
    TConfig withZeroInValue = secondGeneration();
    // ApplyReply keeps these values as they came: a zero in a text, a text too long for its field,
    // a number the file's range refuses.
    ASSERT_TRUE(withZeroInValue.ApplyReply("G03", QString("ab") + QChar(0) + "cd"));
    TConfig withLongText = secondGeneration();
    ASSERT_TRUE(withLongText.ApplyReply("G01", "12345678"));
    TConfig withLargeNumber = secondGeneration();
    ASSERT_TRUE(withLargeNumber.ApplyReply("M20", "100"));
    // Only the first refused value is named: M04's caption, not M20's.
    TConfig withBadAddress = secondGeneration(); // the second of two bad values is not the one named
    ASSERT_TRUE(withBadAddress.ApplyReply("M04", "70000"));
    ASSERT_TRUE(withBadAddress.ApplyReply("M20", "100"));
    const TConfig plain = secondGeneration();

    const struct {
        const char* name;
        const TConfig* config;
        QString password;
        QString message;
    } cases[] = {
        {"level 3", &withBadLevel, "",
         QString::fromUtf8("Недопустимый уровень доступа параметра 'Период тестовых сообщений (ч)'")},
        {"level -1", &withNegativeLevel, "",
         QString::fromUtf8("Недопустимый уровень доступа параметра 'Попыток связи по ГТС'")},
        {"zero byte in a value", &withZeroInValue, "", badValue("APN сервер")},
        {"text too long for its field", &withLongText, "", badValue("APN логин")},
        {"number out of range", &withLargeNumber, "", badValue("Период тестовых сообщений (ч)")},
        {"the first of two", &withBadAddress, "", badValue("Передавать по телефону")},
        {"password outside the code page", &plain, QString::fromUtf8("ключ日本"),
         QString::fromUtf8("Пароль не может содержать символ '日'")},
        {"password with a character beyond the basic plane", &plain, QString::fromUtf8("ab😀"),
         QString::fromUtf8("Пароль не может содержать символ '😀'")},
        {"password of 16 characters", &plain, "1234567890123456",
         QString::fromUtf8("Пароль не может быть длиннее 15 символов")},
        {"password with a zero", &plain, QString("ab") + QChar(0),
         QString::fromUtf8("Пароль не может содержать управляющие символы")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is rewritten before each case, so every refused save must leave it byte for
        // byte as it was.
        writeRaw(existing);
        RecordingPrompter prompter;
        EXPECT_FALSE(c.config->SaveToFile(path(), false, c.password, prompter));
        EXPECT_EQ(prompter.texts(), QStringList{c.message});
        EXPECT_EQ(readRaw(), existing);
    }
}

TEST_F(ConfigFileTest, SaveIntoAMissingFolderShowsTheSystemsMessage) {
    RecordingPrompter prompter;
    EXPECT_FALSE(secondGeneration().SaveToFile(path("no/such/folder.kcf"), false, "", prompter));
    // The message names the file and gives the system's text for ENOENT.
    EXPECT_EQ(prompter.texts(),
              QStringList{aboutFile(QString::fromLocal8Bit(std::strerror(ENOENT)), "no/such/folder.kcf")});
    EXPECT_FALSE(QFile::exists(path("no/such/folder.kcf")));
}

// Opens the FIFO for writing once the deadline has passed, which frees a reader blocked on it: a test that
// would hang fails instead.
class FifoUnblocker {
public:
    explicit FifoUnblocker(const QString& fifo)
        : m_thread([this, name = QFile::encodeName(fifo)] {
              const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
              while (!m_done && std::chrono::steady_clock::now() < deadline)
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              if (m_done)
                  return;
              if (const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK); fd >= 0)
                  ::close(fd);
          }) {}
    // m_done makes the thread return at its next check; join ensures it never outlives the test's
    // temporary folder.
    ~FifoUnblocker() {
        m_done = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

TEST_F(ConfigFileTest, OnlyRegularFilesAreOpenedOrSavedOnto) {
    const QString notAFile = QString::fromUtf8("Это не обычный файл");
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo.kcf")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("folder.kcf"));
    // A node like /dev/null's; making one takes privileges a test may not have.
    const bool haveNode = ::mknod(QFile::encodeName(path("node.kcf")).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    const struct {
        const char* name;
        mode_t type;
        QString message;
    } cases[] = {
        {"fifo.kcf", S_IFIFO, notAFile},
        {"node.kcf", S_IFCHR, notAFile},
        {"folder.kcf", S_IFDIR, QString::fromLocal8Bit(std::strerror(EISDIR))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.type == S_IFCHR && !haveNode) {
            std::cout << "no device node could be made here: the device node case is left out\n";
            continue;
        }
        TConfig config = firstGeneration();
        {
            // Only the load is guarded, because opening a FIFO for reading can block until a
            // writer appears.
            const FifoUnblocker unblocker(path(c.name));
            // A FIFO and a device node give the "not a regular file" message, and a folder gives
            // the system's EISDIR text.
            expectLoadRefused(config, c.message, c.name);
        }
        RecordingPrompter prompter;
        EXPECT_FALSE(config.SaveToFile(path(c.name), false, "", prompter));
        EXPECT_EQ(prompter.texts(), QStringList{aboutFile(c.message, c.name)});
        struct stat info {};
        // The node must still be of its old type after the refused save, so the save did not
        // replace it with a regular file.
        ASSERT_EQ(::stat(QFile::encodeName(path(c.name)).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & S_IFMT, c.type);
    }
}

// Lowers the largest file size the process may write, so that writing fails halfway as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the
        // process.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the old limit and handler, so later tests write without the limit.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

TEST_F(ConfigFileTest, FailedWriteKeepsTheExistingFileAndLeavesNothingBehind) {
    const QByteArray existing = "the user's good file";
    writeRaw(existing);
    RecordingPrompter prompter;
    bool saved = true;
    {
        // 64 bytes is far less than a record, so the save fails partway through its write.
        const FileSizeLimit limit(64);
        saved = firstGeneration().SaveToFile(path(), false, "", prompter);
    }
    EXPECT_FALSE(saved);
    // The message names the file and gives the system's EFBIG text.
    EXPECT_EQ(prompter.texts(), QStringList{aboutFile(QString::fromLocal8Bit(std::strerror(EFBIG)))});
    EXPECT_EQ(readRaw(), existing);
    // Hidden entries are listed too, so no temporary or partial file may remain beside the
    // existing one.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"test.kcf"});
}

} // namespace
