// The external programming tools: their command lines and phrases as text, the chip identification and the
// failures read from their output, the private temporary files, and runs of real processes (the fake tools,
// a program that cannot start, a tool that never ends) through the operations.

#include "config/TConfig.h"
#include "platform/KavorError.h"
#include "platform/QtProcessRunner.h"
#include "platform/TempFile.h"
#include "programming/ChipIdentification.h"
#include "programming/DeviceProgramming.h"
#include "programming/ExternalToolProgrammer.h"
#include "programming/KavorChip.h"
#include "programming/TProgrParam.h"
#include "programming/ToolCommands.h"
#include "programming/ToolOutput.h"

#include "EmulatedAvrChip.h"
#include "FakeToolState.h"
#include "QtPrinters.h"
#include "RecordingOperationView.h"
#include "RecordingPrompter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <variant>

#include <signal.h>
#include <sys/stat.h>

namespace {

// Paths of the fake tools, given by build macros. The real runs below start them as processes.
const QString Stk500 = QStringLiteral(FAKE_STK500_PATH);
const QString Atprogram = QStringLiteral(FAKE_ATPROGRAM_PATH);
// The exact texts raised for a programmer that cannot be reached, for failing to enter programming
// mode and for an unknown signature. They are compared to the character.
const QString NotFound = QStringLiteral("Программатор AVR ISP не найден");
const QString NoProgrammingMode =
    QStringLiteral("Не могу включить режим программирования, возможно устройство отключено");
const QString UnknownChip = QStringLiteral("Неизвестный тип кристалла");

// Dereferences FindKavorChip's result without a check, so the cases use only the three chip types
// it is called with here.
const KavorChip& chipOf(TChipType type) {
    return *FindKavorChip(type);
}

// ---- Command lines ----

struct Expected {
    // The defaults let a row give just the command line, add the success phrases, or, as for
    // avrdude, pass an empty phrase list with cleanExit true.
    Expected(QString line, QStringList phrases = {}, bool clean = false)
        : commandLine(std::move(line)), successPhrases(std::move(phrases)), cleanExit(clean) {}

    QString commandLine;
    QStringList successPhrases;
    bool cleanExit;
};

struct CommandCase {
    const char* name;
    QString toolPath;
    QString speed;
    TChipType chip;
    // Returns a list because some operations take several commands: atprogram erases before
    // reading the EEPROM, and it writes fuses and lock bits separately.
    std::function<QList<ToolCommand>(const ToolCommands&, const KavorChip&)> compose;
    QList<Expected> expected;
};

void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

// Files as the operations name them; blanks in the folder show that the quotes hold the path together.
const QString Eeprom = QStringLiteral("/tmp/Kavor Setup-1/EETemp.hex");
const QString Flash = QStringLiteral("/tmp/Kavor Setup-1/FF.hex");
const QString AvrdudeOptions = QStringLiteral("-c avrispmkii -P usb -B 4");

// Adapts a composer of a single command to the list form that CommandCase expects.
std::function<QList<ToolCommand>(const ToolCommands&, const KavorChip&)>
one(std::function<ToolCommand(const ToolCommands&, const KavorChip&)> compose) {
    return [compose](const ToolCommands& c, const KavorChip& chip) { return QList<ToolCommand>{compose(c, chip)}; };
}
const auto readSignature = one([](const ToolCommands& c, const KavorChip&) { return c.readSignature(); });
// readEEPROM already yields a list, so it needs no wrapping.
const auto readEeprom = [](const ToolCommands& c, const KavorChip& chip) { return c.readEEPROM(chip, Eeprom); };
const auto flashVerified =
    one([](const ToolCommands& c, const KavorChip& chip) { return c.programFlash(chip, Flash, true); });
const auto flashUnverified =
    one([](const ToolCommands& c, const KavorChip& chip) { return c.programFlash(chip, Flash, false); });
const auto eepromVerified =
    one([](const ToolCommands& c, const KavorChip& chip) { return c.programEEPROM(chip, Eeprom, true); });
const auto eepromUnverified =
    one([](const ToolCommands& c, const KavorChip& chip) { return c.programEEPROM(chip, Eeprom, false); });
const auto fusesProtected = [](const ToolCommands& c, const KavorChip& chip) { return c.writeFuses(chip, true); };
// The fuse order differs by tool, as the ATmega8 rows show: avrdude writes lfuse 0xAF and hfuse
// 0x97, STK500 gets the high byte first as -f97AF, and atprogram gets the low byte first as AF97.
// The protected variants add the lock byte FC.
const auto fusesOpen = [](const ToolCommands& c, const KavorChip& chip) { return c.writeFuses(chip, false); };

class CommandLines : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandLines, AreComposedToTheCharacter) {
    const CommandCase& c = GetParam();
    const std::optional<ToolFlavour> flavour = ToolFlavourOf(c.toolPath);
    ASSERT_TRUE(flavour.has_value());
    // The speed and the avrdude options are given once to the commands object, which then composes
    // every line for that tool.
    const ToolCommands commands(*flavour, c.speed, AvrdudeOptions);
    const QList<ToolCommand> composed = c.compose(commands, chipOf(c.chip));
    // The ASSERT stops the test before the loop would index past the shorter list.
    ASSERT_EQ(composed.size(), c.expected.size());
    for (qsizetype i = 0; i < composed.size(); ++i) {
        EXPECT_EQ(commands.commandLine(c.toolPath, composed[i].arguments), c.expected[i].commandLine);
        EXPECT_EQ(composed[i].successPhrases, c.expected[i].successPhrases);
        EXPECT_EQ(composed[i].cleanExit, c.expected[i].cleanExit);
    }
}

const QString StkPath = QStringLiteral("C:\\Program Files (x86)\\Atmel\\AVR Tools\\STK500\\Stk500.EXE");
const QString AtPath = QStringLiteral("C:\\Atmel\\ATPROGRAM.exe");
const QString DudePath = QStringLiteral("/usr/local/bin/AvrDude");
// The expected prefixes keep each tool's exact spacing: STK500 has two blanks before -cUSB and one
// after it, atprogram one blank after the quoted path, and avrdude the options joined by a blank.
const QString Stk = u'"' + StkPath + QStringLiteral("\"  -cUSB ");
const QString At = u'"' + AtPath + QStringLiteral("\" ");
const QString Dude = u'"' + DudePath + QStringLiteral("\" -c avrispmkii -P usb -B 4");

// The signature read always names ATmega8, whatever chip is set. STK500 never takes the speed,
// while atprogram adds -cl only when the speed is not empty. Verification adds -vf, -ve or
// --verify, whereas avrdude adds -V when verification is dropped. The avrdude rows expect no
// phrases and a clean exit instead.
INSTANTIATE_TEST_SUITE_P(
    Tools, CommandLines,
    ::testing::Values(
        CommandCase{"stk500ReadSignature", StkPath, "2mhz", ctMEGA328P, readSignature, {{Stk + "-s -dATmega8"}}},
        CommandCase{"stk500ReadEeprom",
                    StkPath,
                    "",
                    ctMEGA168,
                    readEeprom,
                    {{Stk + "-dATmega168 -e -oe\"" + Eeprom + "\" -re", {"EEPROM read"}}}},
        CommandCase{"stk500FlashVerified",
                    StkPath,
                    "2mhz",
                    ctMEGA328P,
                    flashVerified,
                    {{Stk + "-dATmega328P -if\"" + Flash + "\" -pf -e -vf",
                      {"FLASH programmed", "FLASH verified successfully"}}}},
        CommandCase{"stk500FlashUnverified",
                    StkPath,
                    "2mhz",
                    ctMEGA8,
                    flashUnverified,
                    {{Stk + "-dATmega8 -if\"" + Flash + "\" -pf -e", {"FLASH programmed"}}}},
        CommandCase{"stk500EepromVerified",
                    StkPath,
                    "",
                    ctMEGA168,
                    eepromVerified,
                    {{Stk + "-dATmega168 -ie\"" + Eeprom + "\" -pe -ve",
                      {"EEPROM programmed", "EEPROM verified successfully"}}}},
        CommandCase{"stk500EepromUnverified",
                    StkPath,
                    "",
                    ctMEGA328P,
                    eepromUnverified,
                    {{Stk + "-dATmega328P -ie\"" + Eeprom + "\" -pe", {"EEPROM programmed"}}}},
        CommandCase{"stk500FusesProtected",
                    StkPath,
                    "2mhz",
                    ctMEGA328P,
                    fusesProtected,
                    {{Stk + "-dATmega328P -fC7EF -EFD -lFC", {"Fuse bits programmed", "Lock bits programmed"}}}},
        // The ATmega8 has no extended fuse, yet STK500 is handed one.
        CommandCase{"stk500FusesOpenAtmega8",
                    StkPath,
                    "",
                    ctMEGA8,
                    fusesOpen,
                    {{Stk + "-dATmega8 -f97AF -EFF", {"Fuse bits programmed"}}}},
        CommandCase{"atprogramReadSignatureWithClock",
                    AtPath,
                    "2mhz",
                    ctMEGA168,
                    readSignature,
                    {{At + "-t avrispmk2 -d ATmega8 -i ISP  -cl 2mhz  -f read -sg"}}},
        CommandCase{"atprogramReadSignatureWithoutClock",
                    AtPath,
                    "",
                    ctMEGA168,
                    readSignature,
                    {{At + "-t avrispmk2 -d ATmega8 -i ISP  -f read -sg"}}},
        CommandCase{"atprogramReadEeprom",
                    AtPath,
                    "2mhz",
                    ctMEGA168,
                    readEeprom,
                    {{At + "-t avrispmk2 -i ISP -d ATmega168 -cl 2mhz  -f chiperase"},
                     {At + "-t avrispmk2 -i ISP -d ATmega168 -cl 2mhz  -f read -ee -f \"" + Eeprom + "\"",
                      {"Output written to"}}}},
        CommandCase{"atprogramFlashVerified",
                    AtPath,
                    "",
                    ctMEGA328P,
                    flashVerified,
                    {{At + "-t avrispmk2 -i ISP -d ATmega328P -f program -fl -c -f \"" + Flash + "\" --verify",
                      {"Programming and verification completed successfully"}}}},
        CommandCase{"atprogramFlashUnverified",
                    AtPath,
                    "4mhz",
                    ctMEGA8,
                    flashUnverified,
                    {{At + "-t avrispmk2 -i ISP -d ATmega8 -cl 4mhz  -f program -fl -c -f \"" + Flash + "\"",
                      {"Programming completed successfully"}}}},
        CommandCase{"atprogramEepromVerified",
                    AtPath,
                    "2mhz",
                    ctMEGA168,
                    eepromVerified,
                    {{At + "-t avrispmk2 -i ISP -d ATmega168 -cl 2mhz  -f program -ee -f \"" + Eeprom + "\" --verify",
                      {"Programming and verification completed successfully"}}}},
        CommandCase{"atprogramEepromUnverified",
                    AtPath,
                    "",
                    ctMEGA328P,
                    eepromUnverified,
                    {{At + "-t avrispmk2 -i ISP -d ATmega328P -f program -ee -f \"" + Eeprom + "\"",
                      {"Programming completed successfully"}}}},
        CommandCase{"atprogramFusesProtected",
                    AtPath,
                    "2mhz",
                    ctMEGA328P,
                    fusesProtected,
                    {{At + "-t avrispmk2 -d ATmega328P -i ISP  -cl 2mhz write -fs --values EFC7FD",
                      {"Write completed successfully"}},
                     {At + "-t avrispmk2 -d ATmega328P -i ISP  -cl 2mhz write -lb --values FC",
                      {"Write completed successfully"}}}},
        CommandCase{
            "atprogramFusesOpenAtmega8",
            AtPath,
            "",
            ctMEGA8,
            fusesOpen,
            {{At + "-t avrispmk2 -d ATmega8 -i ISP write -fs --values AF97", {"Write completed successfully"}}}},
        CommandCase{"avrdudeReadSignature", DudePath, "2mhz", ctMEGA328P, readSignature, {{Dude + " -p ATmega8"}}},
        CommandCase{"avrdudeReadEeprom",
                    DudePath,
                    "",
                    ctMEGA168,
                    readEeprom,
                    {{Dude + " -p ATmega168 -e -U eeprom:r:\"" + Eeprom + "\":i", {}, true}}},
        CommandCase{"avrdudeFlashVerified",
                    DudePath,
                    "",
                    ctMEGA328P,
                    flashVerified,
                    {{Dude + " -p ATmega328P -U flash:w:\"" + Flash + "\":i", {}, true}}},
        CommandCase{"avrdudeFlashUnverified",
                    DudePath,
                    "",
                    ctMEGA328P,
                    flashUnverified,
                    {{Dude + " -p ATmega328P -U flash:w:\"" + Flash + "\":i -V", {}, true}}},
        CommandCase{"avrdudeEepromUnverified",
                    DudePath,
                    "",
                    ctMEGA8,
                    eepromUnverified,
                    {{Dude + " -p ATmega8 -U eeprom:w:\"" + Eeprom + "\":i -V", {}, true}}},
        CommandCase{"avrdudeFusesProtectedAtmega8",
                    DudePath,
                    "",
                    ctMEGA8,
                    fusesProtected,
                    {{Dude + " -p ATmega8 -U lfuse:w:0xAF:m -U hfuse:w:0x97:m -U lock:w:0xFC:m", {}, true}}},
        CommandCase{"avrdudeFusesOpen",
                    QStringLiteral("D:\\avrdude\\AVRDUDE.EXE"),
                    "",
                    ctMEGA168,
                    fusesOpen,
                    {{"\"D:\\avrdude\\AVRDUDE.EXE\" -c avrispmkii -P usb -B 4 -p ATmega168 -U lfuse:w:0xEF:m -U "
                      "hfuse:w:0xC5:m -U efuse:w:0xFF:m",
                      {},
                      true}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The flavour depends only on the file name, compared without regard to case. stk500 and atprogram
// need the .exe ending, while avrdude may have it or not. A folder named like a tool, another
// ending or an empty path gives no flavour.
TEST(ToolFlavourOf, GoesByTheFileNameInAnyCase) {
    const std::pair<const char*, std::optional<ToolFlavour>> cases[] = {
        {"C:\\Tools\\stk500.exe", ToolFlavour::Stk500},
        {"/opt/atmel/AtProgram.Exe", ToolFlavour::Atprogram},
        {"atprogram.exe", ToolFlavour::Atprogram},
        {"/usr/bin/avrdude", ToolFlavour::Avrdude},
        {"C:\\WinAVR\\bin\\AvrDude.exe", ToolFlavour::Avrdude},
        {"/usr/bin/stk500", std::nullopt},
        {"/stk500.exe/tool.exe", std::nullopt},
        {"/usr/bin/avrdude.sh", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [path, flavour] : cases)
        EXPECT_EQ(ToolFlavourOf(QString::fromLatin1(path)), flavour) << path;
}

// ---- What the output says ----

TEST(ToolOutput, SplitsLinesAsTheToolEndedThem) {
    // \r\n, \n and a lone \r each end a line. The two high bytes come out as the Cyrillic letters
    // in the expectation, so the output is not read as UTF-8.
    const ToolOutput output(QByteArray("one\r\ntwo\nthree\rfour \xC4\xE0\r\n\r\n"));
    EXPECT_EQ(output.lines(), QStringList({"one", "two", "three", "four Да", ""}));
    // text() is lines() joined with \n, which is why the final empty line becomes the trailing
    // break.
    EXPECT_EQ(output.text(), QStringLiteral("one\ntwo\nthree\nfour Да\n"));
    EXPECT_EQ(ToolOutput(QByteArray()).lines(), QStringList());
    // A last line without a break still counts as a line; empty input has none.
    EXPECT_EQ(ToolOutput(QByteArray("last line without a break")).lines(), QStringList({"last line without a break"}));
}

struct IdentificationCase {
    const char* name;
    // Returns the chip it finds, or throws KavorError with the text the test compares.
    const KavorChip& (*parse)(const QStringList&);
    QStringList output;
    // The chip, or the message raised.
    std::variant<TChipType, QString> result;
};

void PrintTo(const IdentificationCase& c, std::ostream* os) {
    *os << c.name;
}

// atprogram names a chip from an Unexpected signature refusal, or from a :03000000 record carrying
// three signature bytes, with or without its checksum byte. Once a refusal appears, an earlier
// record does not count. A shortened record is an unknown chip, and empty output raises an empty
// message. avrdude takes the last device signature line, so a blank first reading is replaced;
// when every reading is 0xffffff there is no chip.
class Identification : public ::testing::TestWithParam<IdentificationCase> {};

TEST_P(Identification, NamesTheChipOrSaysWhyNot) {
    const IdentificationCase& c = GetParam();
    // Both branches check that the outcome is of the expected kind. A returned chip fails with its
    // device name when a message was expected, and a thrown error fails with its text when a chip
    // was expected.
    try {
        const KavorChip& chip = c.parse(c.output);
        ASSERT_TRUE(std::holds_alternative<TChipType>(c.result)) << chip.deviceName;
        EXPECT_EQ(chip.type, std::get<TChipType>(c.result));
    } catch (const KavorError& e) {
        ASSERT_TRUE(std::holds_alternative<QString>(c.result)) << e.text().toStdString();
        EXPECT_EQ(e.text(), std::get<QString>(c.result));
    }
}

// In these rows, 1E 93 07 maps to ctMEGA8, 1E 94 06 to ctMEGA168 and 1E 95 0F to ctMEGA328P.
// STK500's line is matched regardless of case and outer blanks, but with single blanks inside, and
// the first match counts. All ones or all zeros mean no chip. When no such line appears, the whole
// output, joined by line breaks, is the message.
INSTANTIATE_TEST_SUITE_P(
    Outputs, Identification,
    ::testing::Values(
        IdentificationCase{
            "stk500", ChipFromStk500Output, {"Reading signature .. OK", "Signature is 0x1E 0x94 0x06"}, ctMEGA168},
        IdentificationCase{
            "stk500LowerCaseAndBlanks", ChipFromStk500Output, {"  Signature is   0x1e 0x95 0x0f \t"}, ctMEGA328P},
        IdentificationCase{"stk500FirstLineCounts",
                           ChipFromStk500Output,
                           {"Signature is 0x1E 0x93 0x07", "Signature is 0x1E 0x95 0x0F"},
                           ctMEGA8},
        IdentificationCase{
            "stk500UnknownSignature", ChipFromStk500Output, {"Signature is 0x1E 0x95 0x14"}, UnknownChip},
        IdentificationCase{
            "stk500BlanksInsideDiffer", ChipFromStk500Output, {"Signature is 0x1E  0x94 0x06"}, UnknownChip},
        // No chip behind the programmer: the data line reads all ones or all zeros.
        IdentificationCase{"stk500NoChip", ChipFromStk500Output, {"Signature is 0xFF 0xFF 0xFF"}, NoChipText()},
        IdentificationCase{"stk500NoChipZeros", ChipFromStk500Output, {"Signature is 0x00 0x00 0x00"}, NoChipText()},
        IdentificationCase{"stk500NoSignature",
                           ChipFromStk500Output,
                           {"Could not read", "signature is lower case"},
                           QStringLiteral("Could not read\nsignature is lower case")},
        IdentificationCase{"atprogramAnotherChip",
                           ChipFromAtprogramOutput,
                           {"[ERROR] Unexpected signature 0x001e950f (expected 0x001e9307)."},
                           ctMEGA328P},
        // After "Unexpected signature" only the number counts, whatever record came before.
        IdentificationCase{"atprogramRefusalWins",
                           ChipFromAtprogramOutput,
                           {":030000001E9307", "Unexpected signature", "at 0x00", "1e9406"},
                           QStringLiteral("Неизвестный тип кристалла")},
        IdentificationCase{"atprogramRefusalWithoutNumber",
                           ChipFromAtprogramOutput,
                           {"Unexpected signature 0x1e950f"},
                           QStringLiteral("Unexpected signature 0x1e950f")},
        IdentificationCase{"atprogramRecord", ChipFromAtprogramOutput, {":030000001E93074B", ":00000001FF"}, ctMEGA8},
        IdentificationCase{"atprogramRecordLowerCase", ChipFromAtprogramOutput, {":030000001e9307"}, ctMEGA8},
        IdentificationCase{"atprogramTruncatedRecord", ChipFromAtprogramOutput, {":030000001E93"}, UnknownChip},
        IdentificationCase{"atprogramNothing", ChipFromAtprogramOutput, {}, QString()},
        IdentificationCase{"avrdude",
                           ChipFromAvrdudeOutput,
                           {"avrdude: AVR device initialized and ready to accept instructions",
                            "avrdude: device signature = 0x1e950f (probably m328p)",
                            "avrdude error: expected signature for ATmega8 is 1E 93 07"},
                           ctMEGA328P},
        // A blank chip answer is read again; the last reading is the chip's.
        IdentificationCase{"avrdudeReadAgain",
                           ChipFromAvrdudeOutput,
                           {"avrdude: Device signature = 0xffffff (retrying)", "avrdude: Device signature = 0x1E9406"},
                           ctMEGA168},
        IdentificationCase{"avrdudeUnknown",
                           ChipFromAvrdudeOutput,
                           {"avrdude: device signature = 0x1e9514 (probably m328)"},
                           UnknownChip},
        IdentificationCase{"avrdudeNoChip",
                           ChipFromAvrdudeOutput,
                           {"avrdude: Device signature = 0xffffff (retrying)", "avrdude: Device signature = 0xffffff"},
                           NoChipText()},
        IdentificationCase{"avrdudeNoSignature",
                           ChipFromAvrdudeOutput,
                           {"avrdude error: unknown option"},
                           QStringLiteral("avrdude error: unknown option")}),
    [](const auto& info) { return std::string(info.param.name); });

// Each flavour has its own phrase list, checked in priority order rather than in the order of the
// output, so a missing programmer outranks a missing programming mode. STK500 and atprogram
// phrases must match in exact case, while avrdude phrases match in any case. A phrase from one
// flavour means nothing to another, and when no phrase is found the message is empty.
TEST(ToolFailure, FollowsThePhrasesInTheirOrder) {
    struct Case {
        ToolFlavour flavour;
        const char* output;
        QString message;
    };
    const Case cases[] = {
        {ToolFlavour::Stk500, "Could not connect to AVRISP mkII on USB", NotFound},
        {ToolFlavour::Atprogram, "[ERROR] Could not find tool of type avrispmk2", NotFound},
        {ToolFlavour::Stk500, "Could not enter programming mode", NoProgrammingMode},
        // A success phrase does not outweigh a failure.
        {ToolFlavour::Atprogram, "Write completed successfully\nCould not connect to", NotFound},
        {ToolFlavour::Stk500, "Could not enter programming mode\nCould not connect to", NotFound},
        // The designed tools' phrases are taken as written, bracket and case.
        {ToolFlavour::Atprogram, "Could not find tool", QString()},
        {ToolFlavour::Stk500, "could not connect to", QString()},
        {ToolFlavour::Stk500, "FLASH programmed", QString()},
        {ToolFlavour::Avrdude, "avrdude error: unable to open programmer avrispmkii on port usb", NotFound},
        {ToolFlavour::Avrdude, "avrdude OS error: cannot open port /dev/ttyUSB7: No such file or directory", NotFound},
        {ToolFlavour::Avrdude, "avrdude: ser_open(): can't open device \"/dev/ttyUSB0\"", NotFound},
        {ToolFlavour::Avrdude, "usbdev_open(): did not find any USB device \"usb\" (0x03eb:0x2104)", NotFound},
        {ToolFlavour::Avrdude, "avrdude: stk500v2_getsync(): timeout communicating with programmer", NotFound},
        // A silent programmer also yields an invalid signature: the programmer is named.
        {ToolFlavour::Avrdude, "Invalid device signature\navrdude error: programmer is not responding", NotFound},
        {ToolFlavour::Avrdude, "avrdude: initialization failed, rc=-1", NoProgrammingMode},
        {ToolFlavour::Avrdude, "bad AVRISPmkII connection status: Target not detected", NoProgrammingMode},
        {ToolFlavour::Avrdude, "Device is not responding to program enable. Check connection.", NoProgrammingMode},
        {ToolFlavour::Avrdude, "avrdude error: Yikes!  Invalid device signature.", NoProgrammingMode},
        {ToolFlavour::Avrdude, "AVRDUDE: INITIALIZATION FAILED", NoProgrammingMode},
        {ToolFlavour::Avrdude, "avrdude: 2 bytes of flash written", QString()},
        {ToolFlavour::Avrdude, "Could not connect to", QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToolFailure(c.flavour, QString::fromUtf8(c.output)), c.message) << c.output;
}

// ---- Temporary files ----

int modeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

TEST(TempFilePath, GivesAFreeNameInAFolderOfTheUsersOwn) {
    const QString path = TempFilePath(QStringLiteral("EETemp.hex"));
    const QFileInfo file(path);
    EXPECT_EQ(file.fileName(), QStringLiteral("EETemp.hex"));
    // The file's folder sits directly in the system temporary folder and is accessible only to its
    // owner (mode 0700). Other names in the same process land in that same folder.
    EXPECT_EQ(QFileInfo(file.absolutePath()).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    EXPECT_EQ(modeOf(file.absolutePath()), 0700);
    EXPECT_EQ(TempFilePath(QStringLiteral("FF.hex")), file.absolutePath() + QStringLiteral("/FF.hex"));

    // What an earlier run left goes: a file, and a link without what it points to.
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("victim"));
    QFile(victim).open(QIODevice::WriteOnly);
    for (const bool link : {false, true}) {
        // The first round plants a plain file at the name, the second a symbolic link to victim.
        // Each time, TempFilePath must return the same path with nothing left there.
        ASSERT_TRUE(link ? QFile::link(victim, path) : QFile(path).open(QIODevice::WriteOnly));
        EXPECT_EQ(TempFilePath(QStringLiteral("EETemp.hex")), path);
        EXPECT_FALSE(QFileInfo(path).exists() || QFileInfo(path).isSymLink()) << link;
    }
    // Removing the link leaves its target in place.
    EXPECT_TRUE(QFileInfo::exists(victim));

    {
        // A TempFile removes its file when it goes out of scope.
        const TempFile step(QStringLiteral("EETemp.hex"));
        QFile(step.path()).open(QIODevice::WriteOnly);
    }
    EXPECT_FALSE(QFileInfo::exists(path));

    // Something that is no file stays, and the name cannot be used.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/inside")));
    try {
        TempFilePath(QStringLiteral("EETemp.hex"));
        ADD_FAILURE() << "no error";
    } catch (const KavorError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Ошибка удаления файла ") + path);
    }
    // Removes the folder so that later tests can use the name again.
    QDir(path).removeRecursively();
}

// Accepts any standard error of a death test and keeps it.
class KeepsOutput : public ::testing::MatcherInterface<const std::string&> {
public:
    // Holds a reference to the caller's string, which must outlive the matcher.
    explicit KeepsOutput(std::string& kept) : m_kept(kept) {}
    // Always matches, so the death test checks only the exit code while the output stays available
    // for parsing.
    bool MatchAndExplain(const std::string& output, ::testing::MatchResultListener*) const override {
        m_kept = output;
        return true;
    }
    void DescribeTo(std::ostream* os) const override { *os << "any output"; }

private:
    std::string& m_kept;
};

TEST(TempFilePathDeathTest, TheFolderGoesWithTheProgram) {
    // A program of its own (not a fork sharing this one's folder) makes the folder and ends.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string output;
    EXPECT_EXIT(
        {
            std::fprintf(stderr, "path=%s\n", qPrintable(TempFilePath(QStringLiteral("KavorTemp.txt"))));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), ::testing::Matcher<const std::string&>(new KeepsOutput(output)));
    // Takes the text after path= up to the end of its line.
    const QString said = QString::fromStdString(output).section(QStringLiteral("path="), 1).section(u'\n', 0, 0);
    ASSERT_FALSE(said.isEmpty()) << output;
    const QString folder = QFileInfo(said).absolutePath();
    // Each process gets its own folder: the child's differs from this process's folder, lies under
    // the temporary folder, and is gone once the child has exited.
    EXPECT_NE(folder, QFileInfo(TempFilePath(QStringLiteral("KavorTemp.txt"))).absolutePath());
    EXPECT_TRUE(folder.startsWith(QDir::tempPath())) << folder.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder)) << folder.toStdString();
}

// ---- Real runs ----

// The fake tools' chip and steering, the process's private folder checked for leftovers.
class ToolRuns : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_state = m_dir.filePath(QStringLiteral("chip"));
        // The fake tools read an emulated ATmega328P from this state file, which they find through
        // the environment variable.
        FakeToolState::save(m_state, EmulatedAvrChip(QStringLiteral("m328p")));
        qputenv("KAVOR_FAKE_TOOL_STATE", QFile::encodeName(m_state));
        // Calling TempFilePath here also yields the private folder whose contents leftovers()
        // inspects.
        m_privateFolder = QFileInfo(TempFilePath(QStringLiteral("KavorTemp.txt"))).absolutePath();
    }
    void TearDown() override {
        // Both variables are cleared so that a fault set by one test does not steer the next.
        qunsetenv("KAVOR_FAKE_TOOL_STATE");
        qunsetenv("KAVOR_FAKE_TOOL_FAULT");
    }

    TProgrParam tool(const QString& path) const {
        TProgrParam param;
        param.TypeProgr = 1;
        param.STKPath = path;
        return param;
    }
    // Every run of the fake tools, one line each: its process id, then its arguments.
    QStringList runs() const {
        QFile log(m_state + QStringLiteral(".log"));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                             : QStringList();
    }
    // Anything in the private folder after a run counts as a leftover.
    QStringList leftovers() const { return QDir(m_privateFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }

    // Builds blocks from the default configuration with three values set, then runs a full write
    // through DeviceProgramming, optionally with another programmer source. It returns
    // WriteDevice's result.
    bool write(const TProgrParam& given, DeviceProgramming::ProgrammerSource programmer = {}) {
        TConfig config;
        config.LoadDefaultImage();
        // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that
        // returns bool. A rejected value is reported, and the write still runs.
        for (const auto& [code, value] : {std::pair{"$11", "84951234567"}, {"$25", "89161234567"}, {"$07", "0"}})
            EXPECT_TRUE(config.SetValue(QString::fromLatin1(code), QString::fromLatin1(value), 0));
        quint8 mainBlock[MainBlockSize] = {};
        quint8 extBlock[ExtBlockSize] = {};
        quint8 simByte = 0;
        EXPECT_TRUE(config.ToImage(mainBlock, extBlock, &simByte));
        TProgrParam param = given;
        DeviceProgramming programming(m_view, m_prompter, {}, std::move(programmer));
        return programming.WriteDevice(param, mainBlock, extBlock, simByte);
    }

    QTemporaryDir m_dir;
    QString m_state;
    QString m_privateFolder;
    RecordingOperationView m_view;
    RecordingPrompter m_prompter;
};

// fault steers the fake tool as kind@step, with several joined by commas. message is the only text
// the prompter should show.
struct FailureCase {
    const char* name;
    QString tool;
    QString fault;
    // May be empty, as in the silent rows.
    QString message;
    // The runs made before the failure stopped the write. atprogram failing at the flash makes 1 +
    // 2 + 1 = 4 runs, and failing at the lock makes 1 + 2 + 1 + 1 + 2 = 7. A tool that cannot
    // start, or is not recognised, runs 0 times.
    int runs;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class ToolFailures : public ToolRuns, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ToolFailures, EndTheWriteWithTheirMessageAndLeaveNothingBehind) {
    const FailureCase& c = GetParam();
    qputenv("KAVOR_FAKE_TOOL_FAULT", c.fault.toUtf8());
    EXPECT_FALSE(write(tool(c.tool)));
    // Exactly one error box with the expected caption must have been raised.
    ASSERT_EQ(m_prompter.messages.size(), 1);
    EXPECT_EQ(m_prompter.messages[0].caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(m_prompter.messages[0].text, c.message);
    EXPECT_EQ(runs().size(), c.runs) << runs().join('\n').toStdString();
    EXPECT_EQ(leftovers(), QStringList());
    // The operation view must end hidden, with no progress shown, even after a failure.
    EXPECT_FALSE(m_view.shown);
    EXPECT_FALSE(m_view.progressVisible);
}

// Commands of a write: the signature read (1), the EEPROM read (1; atprogram 2), flash (1), EEPROM (1),
// fuses (1; atprogram with the lock 2).
INSTANTIATE_TEST_SUITE_P(
    Faults, ToolFailures,
    ::testing::Values(
        FailureCase{"stk500NotConnected", Stk500, "noprogrammer", NotFound, 1},
        FailureCase{"atprogramToolNotFound", Atprogram, "noprogrammer", NotFound, 1},
        FailureCase{"stk500NoProgrammingMode", Stk500, "noprogmode@readeeprom", NoProgrammingMode, 2},
        FailureCase{"atprogramNoProgrammingMode", Atprogram, "noprogmode@flash", NoProgrammingMode, 4},
        FailureCase{"stk500UnknownChip", Stk500, "signature=1E9514", UnknownChip, 1},
        FailureCase{"atprogramUnknownChip", Atprogram, "signature=1E9514", UnknownChip, 1},
        FailureCase{"stk500SilentSignatureRead", Stk500, "silent@signature", QString(), 1},
        // The erase has no phrase to miss: the EEPROM read that follows fails.
        FailureCase{"atprogramSilentEepromRead", Atprogram, "silent@erase,silent@readeeprom", QString(), 3},
        FailureCase{"stk500NoEepromRead", Stk500, "nosuccess@readeeprom", "Operation readeeprom failed", 2},
        FailureCase{"atprogramNoEepromRead", Atprogram, "nosuccess@readeeprom", "Operation readeeprom failed", 3},
        FailureCase{"stk500FlashNotProgrammed", Stk500, "nosuccess@flash", "Operation flash failed", 3},
        FailureCase{"atprogramEepromNotProgrammed", Atprogram, "nosuccess@eeprom", "Operation eeprom failed", 5},
        FailureCase{"stk500FusesNotProgrammed", Stk500, "nosuccess@fuses", "Operation fuses failed", 5},
        FailureCase{"atprogramLockNotWritten", Atprogram, "nosuccess@lock", "Operation lock failed", 7},
        FailureCase{"cannotStart", QStringLiteral("/nonexistent/folder/STK500.exe"), "",
                    "Ошибка запуска программатора: No such file or directory", 0},
        FailureCase{"unknownTool", QStringLiteral(FAKE_STK500_PATH ".sh"), "",
                    "Неизвестная программа для программирования", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The output file's loading gives up sooner than in production, where a tool's lingering handle gets a minute.
std::unique_ptr<Programmer> quickToGiveUp(const TProgrParam& param, OperationView& view, int deadlineMs) {
    // The same ExternalToolProgrammer over a QtProcessRunner, but with the deadline passed in and
    // the other two timing values fixed at 3 and 10.
    return std::make_unique<ExternalToolProgrammer>(param, view, std::make_unique<QtProcessRunner>(view),
                                                    ExternalToolProgrammer::Timing{deadlineMs, 3, 10});
}

TEST_F(ToolRuns, AnOutputFileThatCannotBeLoadedIsNamed) {
    // The fake STK500 writes no output file for the signature read, so loading fails and the
    // message names the file with native separators.
    qputenv("KAVOR_FAKE_TOOL_FAULT", "nooutput@signature");
    EXPECT_FALSE(
        write(tool(Stk500), [](const TProgrParam& p, OperationView& v) { return quickToGiveUp(p, v, 60000); }));
    EXPECT_EQ(m_prompter.texts(),
              QStringList({"Файл " + QDir::toNativeSeparators(m_privateFolder + "/KavorTemp.txt") + " недоступен"}));
}

TEST_F(ToolRuns, AToolThatNeverEndsIsEndedAndItsOutputJudged) {
    qputenv("KAVOR_FAKE_TOOL_FAULT", "hang@flash");
    // A 500 ms deadline ends the hanging flash step quickly.
    EXPECT_FALSE(
        write(tool(Atprogram), [](const TProgrParam& p, OperationView& v) { return quickToGiveUp(p, v, 500); }));
    // The flash's success phrase is missing from what the tool printed before it was ended.
    EXPECT_EQ(m_prompter.texts(), QStringList({"Connecting to the programmer..."}));
    EXPECT_EQ(m_view.steps.last(), QStringLiteral("Запись Flash..."));
    // The window was kept alive while the tool ran, every 15 ms or so.
    EXPECT_GT(m_view.keepAliveCalls, 10);
    EXPECT_EQ(leftovers(), QStringList());
    const QStringList all = runs();
    // Four runs: the signature read, atprogram's two EEPROM commands and the flash.
    ASSERT_EQ(all.size(), 4);
    // Each log line begins with the process id, followed by a colon. kill with signal 0 only tests
    // whether that process still exists.
    const pid_t pid = all.last().section(u':', 0, 0).toInt();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(::kill(pid, 0), -1) << "the tool still runs";
}

TEST_F(ToolRuns, AnAvrdudeStepFailsByItsExitCode) {
    // A stand-in for avrdude that finds the chip, then fails the next step without a word of it.
    const QString path = m_dir.filePath(QStringLiteral("avrdude"));
    QFile script(path);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script prints a signature on every run and exits with 1 whenever an argument contains
    // -U. The signature read therefore passes, and the EEPROM read, the first avrdude step with
    // -U, fails by its exit code alone; the printed output becomes the message.
    script.write("#!/bin/sh\necho 'avrdude: device signature = 0x1e950f'\ncase \"$*\" in *-U*) exit 1;; esac\n");
    script.close();
    // Owner-only rights, including execute, so the shell can start the script.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(write(tool(path)));
    EXPECT_EQ(m_prompter.texts(), QStringList({"avrdude: device signature = 0x1e950f"}));
    EXPECT_EQ(m_view.steps.last(), QStringLiteral("Читаю EEPROM..."));
}

TEST_F(ToolRuns, ALeftoverOutputFileIsDeletedBeforeTheToolWrites) {
    // A link planted under the output file's name would have the tool write through it.
    const QString victim = m_dir.filePath(QStringLiteral("victim"));
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Could not connect to\n");
    }
    const QString output = TempFilePath(QStringLiteral("KavorTemp.txt"));
    // The victim holds a failure phrase, so reading it through the link would make the signature
    // read fail.
    ASSERT_TRUE(QFile::link(victim, output));
    RecordingOperationView view;
    ExternalToolProgrammer programmer(tool(Stk500), view, std::make_unique<QtProcessRunner>(view));
    // identifyChip runs the fake STK500 directly, without going through a DeviceProgramming write.
    EXPECT_EQ(programmer.identifyChip().type, ctMEGA328P);
    EXPECT_EQ(programmer.toolOutput().lines(), QStringList({"Signature is 0x1E 0x95 0x0F"}));
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The victim is unchanged, so the tool wrote a fresh file rather than writing through the
    // link.
    EXPECT_EQ(file.readAll(), QByteArray("Could not connect to\n"));
    EXPECT_EQ(leftovers(), QStringList());

    // One that cannot be deleted stops the step before the tool runs.
    ASSERT_TRUE(QDir().mkpath(output + QStringLiteral("/inside")));
    try {
        // RunProgrammer must throw before the tool is launched, which the run count below
        // confirms.
        programmer.RunProgrammer(QStringLiteral("-s -dATmega8"));
        ADD_FAILURE() << "no error";
    } catch (const KavorError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Ошибка удаления файла ") + output);
    }
    QDir(output).removeRecursively();
    // Only identifyChip's run appears in the log.
    EXPECT_EQ(runs().size(), 1);
}

} // namespace
