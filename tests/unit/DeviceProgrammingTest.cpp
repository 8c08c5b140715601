/*
 * Drives DeviceProgramming and SerialProgrammer against an emulated AVR910 programmer on a
 * pseudo-terminal, the real avrdude talking to that emulator, or fake STK500 and atprogram tools
 * that keep the chip in a state file. The fixture's start picks the path and sets TProgrParam.
 * write and read run DeviceProgramming on raw blocks, and onChip lets a test inspect or prepare
 * the chip between runs. The tests check that a write and read-back round trip lays out EEPROM,
 * flash and fuses. They also check refusals that stop after the signature read, avrdude failure
 * messages, a declined or checksum-failing read, verification messages, a programmer lost
 * mid-write, and the EEPROM backup taken before the first write command.
 */
#include "avrloader/IntelHex.h"
#include "avrloader/TAVRLoader.h"
#include "backup/BackupStore.h"
#include "config/TConfig.h"
#include "programming/DeviceProgramming.h"
#include "programming/EepromBackup.h"
#include "programming/EepromImage.h"
#include "programming/FirmwareImage.h"
#include "programming/KavorChip.h"
#include "programming/SerialProgrammer.h"
#include "programming/TProgrParam.h"
#include "platform/KavorError.h"

#include "Avr910Emulator.h"
#include "FakeToolState.h"
#include "QtPrinters.h"
#include "RecordingOperationView.h"
#include "RecordingPrompter.h"
#include "WritableConfiguration.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <functional>
#include <type_traits>
#include <vector>

namespace {

// The emulator's whole command log when nothing but the chip's signature read happened. Refusals
// and a declined read must leave exactly this.
const QStringList SignatureReadOnly = {"T 67", "P", "B 00", "x", "s", "L", "y"};
// The serial programmer's write steps in order, with the EEPROM read before the flash write.
const QStringList WriteSteps = {
    "Определяю тип кристалла...", "Стираю...",        "Читаю EEPROM...",       "Запись Flash...",
    "Верификация Flash...",       "Запись EEPROM...", "Верификация EEPROM...", "Запись Fuse..."};
// The tools erase and verify inside their own commands.
const QStringList ToolWriteSteps = {"Определяю тип кристалла...", "Читаю EEPROM...", "Запись Flash...",
                                    "Запись EEPROM...", "Запись Fuse..."};
// SPIEN cannot be changed through serial programming and the chip description table has no place for it,
// so it stays as the chip left the factory: programmed.
constexpr quint8 SpienBit = 0x20;

// Buffers for one configuration image. The blocks are sized from MainBlockSize and ExtBlockSize;
// version is only filled by ReadDevice.
struct Blocks {
    std::array<quint8, MainBlockSize> main{};
    std::array<quint8, ExtBlockSize> ext{};
    quint8 sim = 0;
    quint8 version = 0;
};

// Copies a memory range into a vector so that EXPECT_EQ prints the differing bytes instead of a
// bare mismatch.
std::vector<quint8> bytes(const QByteArray& memory, int first, int count) {
    return std::vector<quint8>(memory.begin() + first, memory.begin() + first + count);
}

std::vector<quint8> bytes(const quint8* first, int count) {
    return std::vector<quint8>(first, first + count);
}

// The first address where the memories differ, -1 when they are the same.
qsizetype firstDifference(const QByteArray& actual, const QByteArray& expected) {
    // When the sizes differ, the shorter size counts as the first difference, for example 1024
    // against 1025 gives 1024.
    if (actual.size() != expected.size())
        return qMin(actual.size(), expected.size());
    // Passing only expected.begin() to std::mismatch is fine here because both sizes are already
    // known to be equal.
    const auto [at, other] = std::mismatch(actual.begin(), actual.end(), expected.begin());
    return at == actual.end() ? -1 : at - actual.begin();
}

// The descriptors of this process open on `path`.
int descriptorsOpenOn(const QString& path) {
    int count = 0;
    // The entries in /proc/self/fd point at resolved paths, so the target is canonicalised. It
    // falls back to the path as given when canonicalFilePath is empty because the file does not
    // exist.
    const QString target = QFileInfo(path).canonicalFilePath().isEmpty() ? path : QFileInfo(path).canonicalFilePath();
    // On Linux, each entry in /proc/self/fd is a symlink to the file that descriptor has open.
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files))
        count += fd.symLinkTarget() == target ? 1 : 0;
    return count;
}

// Each step of the serial programmer shows progress of its own while the bar is shown: a transfer from
// (its count, 0), never going back, to (count, count), its pauses included; a step nothing measures (the
// signature read, the erase, the fuses: mostly the protocol's pauses) a busy bar, (0, 0).
void expectEachStepShowsItsOwnProgress(const RecordingOperationView& view) {
    // The steps expected to show a busy bar, meaning a maximum of 0. Every other step must report
    // a nonzero count.
    const QStringList busySteps{"Определяю тип кристалла...", "Стираю...", "Запись Fuse..."};
    for (const QString& step : view.steps) {
        SCOPED_TRACE(step.toStdString());
        QList<RecordingOperationView::ProgressCall> calls;
        for (const RecordingOperationView::ProgressCall& call : view.progressLog) {
            if (call.step == step)
                calls.append(call);
        }
        // Every step the view recorded must have reported progress at least once, otherwise
        // first() below would be invalid.
        ASSERT_FALSE(calls.isEmpty());
        const int maximum = calls.first().maximum;
        // A maximum of 0 is required for exactly the busy steps, in both directions.
        EXPECT_EQ(maximum == 0, busySteps.contains(step)) << maximum;
        EXPECT_EQ(calls.first().position, 0);
        EXPECT_EQ(calls.last().position, maximum);
        for (qsizetype i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].visible, true) << "call " << i;
            EXPECT_EQ(calls[i].maximum, maximum) << "call " << i;
            // Positions within a step never decrease, while the first must be 0 and the last must
            // equal the maximum.
            if (i > 0)
                EXPECT_GE(calls[i].position, calls[i - 1].position) << "call " << i;
        }
    }
}

// How the chip is reached: the serial programmer, or the AVR ISP MkII through avrdude (both the programmer
// emulator on a pseudo-terminal) or through the fake STK500 and atprogram (a chip kept in a state file).
enum class Kind { Serial, Avrdude, Stk500, Atprogram };

class DeviceProgrammingOnEmulator : public ::testing::Test {
protected:
    // Clears the fake tools' state variable so a later test on the emulator does not inherit
    // another test's chip file.
    void TearDown() override { qunsetenv("KAVOR_FAKE_TOOL_STATE"); }

    // For the fake tools, the chip goes into a state file named by KAVOR_FAKE_TOOL_STATE and the
    // tool path is set. Otherwise an emulator with the given faults is started, and for Avrdude
    // the real avrdude is pointed at the emulator's port.
    void start(const QString& chip, const QStringList& faults = {}, Kind kind = Kind::Serial) {
        m_kind = kind;
        if (kind == Kind::Stk500 || kind == Kind::Atprogram) {
            ASSERT_TRUE(m_dir.isValid());
            m_state = m_dir.filePath(QStringLiteral("chip"));
            // Saves a fresh emulated chip in the state file, which the fake tools read and write
            // on each run.
            FakeToolState::save(m_state, EmulatedAvrChip(chip));
            qputenv("KAVOR_FAKE_TOOL_STATE", QFile::encodeName(m_state));
            // The same TypeProgr value the avrdude path uses below, with STKPath naming the
            // program to run.
            m_param.TypeProgr = 1;
            m_param.STKPath = QString::fromUtf8(kind == Kind::Stk500 ? FAKE_STK500_PATH : FAKE_ATPROGRAM_PATH);
            return;
        }
        Avr910Options options;
        options.chip = chip;
        options.faults = faults;
        m_emulator = std::make_unique<Avr910Emulator>(options);
        m_param.Port = m_emulator->portPath();
        if (kind == Kind::Avrdude) {
            m_param.TypeProgr = 1;
            m_param.STKPath = QStandardPaths::findExecutable(QStringLiteral("avrdude"));
            // Without avrdude on PATH, the Avrdude cases fail here instead of further down.
            ASSERT_FALSE(m_param.STKPath.isEmpty()) << "avrdude is missing; scripts/test installs it";
            m_param.AvrdudeArgs =
                QStringLiteral("-c avr910 -P ") + m_emulator->portPath() + QStringLiteral(" -x devcode=0x74");
        }
    }

    // Fills the blocks from the configuration first, so the caller can compare them with what
    // reached the EEPROM.
    bool write(const TConfig& config, Blocks& b) {
        EXPECT_TRUE(config.ToImage(b.main.data(), b.ext.data(), &b.sim));
        DeviceProgramming programming(m_view, m_prompter);
        return programming.WriteDevice(m_param, b.main.data(), b.ext.data(), b.sim);
    }

    bool read(Blocks& b) {
        DeviceProgramming programming(m_view, m_prompter);
        return programming.ReadDevice(m_param, b.main.data(), b.ext.data(), b.version, b.sim);
    }

    // Runs `use` on the chip, between two runs of the fake tools or while the emulator cannot touch it.
    template <typename Use> auto onChip(Use use) {
        if (m_emulator)
            return m_emulator->withChip(use);
        EmulatedAvrChip chip = FakeToolState::load(m_state);
        if constexpr (std::is_void_v<decltype(use(chip))>) {
            use(chip);
            FakeToolState::save(m_state, chip);
        } else {
            auto result = use(chip);
            FakeToolState::save(m_state, chip);
            return result;
        }
    }
    // Chip erases the emulated programmer was asked for; the tools' erases show only in what they leave.
    int erases() const { return int(m_emulator->commandLog().count(QStringLiteral("e"))); }
    // Does nothing for the fake tools, which keep no command log.
    void clearCommandLog() {
        if (m_emulator)
            m_emulator->clearCommandLog();
    }
    QByteArray eeprom() {
        return onChip([](EmulatedAvrChip& c) { return c.eeprom(); });
    }
    QByteArray flash() {
        return onChip([](EmulatedAvrChip& c) { return c.flash(); });
    }

    Kind m_kind = Kind::Serial;
    std::unique_ptr<Avr910Emulator> m_emulator;
    QTemporaryDir m_dir;
    // Path of the fake tools' chip file, set only for the Stk500 and Atprogram kinds.
    QString m_state;
    RecordingOperationView m_view;
    RecordingPrompter m_prompter;
    TProgrParam m_param;
};

// A programmer kind and a chip, named "Avrdude_ATmega328P" in the test list.
struct RoundTrip {
    Kind kind;
    TChipType chip;
};

// kinds must follow the order of the Kind enum because it is indexed by the enum's value.
std::string nameOf(const RoundTrip& r) {
    const char* kinds[] = {"Serial", "Avrdude", "STK500", "Atprogram"};
    return std::string(kinds[int(r.kind)]) + "_" + FindKavorChip(r.chip)->deviceName;
}

void PrintTo(const RoundTrip& r, std::ostream* os) {
    *os << nameOf(r);
}

// The cross product with the kind as the outer loop, for example three kinds and three chips give
// nine cases.
std::vector<RoundTrip> roundTrips(std::initializer_list<Kind> kinds, std::initializer_list<TChipType> chips) {
    std::vector<RoundTrip> all;
    for (const Kind kind : kinds)
        for (const TChipType chip : chips)
            all.push_back({kind, chip});
    return all;
}

class WriteAndReadBack : public DeviceProgrammingOnEmulator, public ::testing::WithParamInterface<RoundTrip> {};

// A device written twice, the second time over its own protection, then read back.
TEST_P(WriteAndReadBack, LaysOutTheDeviceAndReadsTheSameConfiguration) {
    const auto [kind, type] = GetParam();
    const KavorChip& chip = *FindKavorChip(type);
    // The ATmega8 has no extension block, so its IMSI and extension checks take the else branches
    // below.
    const bool hasExtension = chip.type != ctMEGA8;
    const bool serial = kind == Kind::Serial;
    start(TAVRLoader::GetSectionName(chip.type), {}, kind);
    // The IMSI is padded with zeros to the 28 bytes it takes in EEPROM. It sits at 171, which is
    // offset 2 of the extension block at 169.
    const QByteArray imsi = QByteArrayLiteral("250991234567890").leftJustified(28, '\0');
    // The device was configured before and holds its SIM card's IMSI.
    onChip([&](EmulatedAvrChip& c) {
        // Zeroes the first 258 bytes, sets byte 250 to 70 (the version read back at the end), and
        // sets the high fuse from the chip table, the same preparation the checksum test uses for
        // a device whose EEPROM survives the erase.
        c.eeprom().replace(0, 258, QByteArray(258, '\0'));
        c.eeprom()[250] = char(70);
        c.eeprom().replace(171, 28, imsi);
        c.setFuseByte(1, chip.highFuse);
    });
    QFile resource(FirmwareResourcePath(chip.firmwareId));
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    // The firmware the write is expected to leave in flash, unpacked for this chip from its
    // resource.
    const QByteArray firmware = UnpackFirmware(resource.readAll(), chip);
    TConfig config = WritableConfiguration();
    Blocks written;

    // The second write goes over the protection of the first and leaves the chip open, as an ATmega8, read
    // without an erase, could not be read otherwise.
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first ? "first write" : "second write, over the protection");
        // A fresh view and an empty command log for each pass, so steps, shows and erases count
        // this write only.
        m_view = RecordingOperationView();
        clearCommandLog();
        m_param.NewSIM = first;
        m_param.Protect = first;
        Blocks b;
        ASSERT_TRUE(write(config, b)) << m_prompter.texts().join(" | ").toStdString();
        EXPECT_EQ(m_prompter.messages.size(), 0);
        EXPECT_EQ(m_prompter.questions.size(), 0);
        EXPECT_EQ(DeviceProgramming::DetectedChip(), chip.type);
        // The fake tools erase and verify inside their own commands, so they show fewer steps than
        // the serial programmer.
        EXPECT_EQ(m_view.steps, serial ? WriteSteps : ToolWriteSteps);
        EXPECT_EQ(m_view.timesShown, 1);
        // The view was shown once and hidden again, with the progress bar hidden at the end.
        EXPECT_FALSE(m_view.shown);
        EXPECT_FALSE(m_view.progressVisible);
        EXPECT_GT(m_view.keepAliveCalls, 0);
        if (serial) {
            expectEachStepShowsItsOwnProgress(m_view);
            // One erase: while reading on the ATmega168 and ATmega328P, before the flash on the ATmega8.
            EXPECT_EQ(erases(), 1);
        } else {
            // The tools show no progress.
            EXPECT_EQ(m_view.progressCalls, 0);
        }
        if (kind == Kind::Avrdude) {
            // Erased for reading, and again before the flash.
            EXPECT_EQ(erases(), 2);
        }

        const QByteArray memory = eeprom();
        // The main block carries two checksums: byte 76 covers bytes 0 to 75, and byte 166 covers
        // bytes 0 to 165.
        EXPECT_EQ(b.main[76], BlockChecksum(b.main.data(), b.main.data() + 76));
        EXPECT_EQ(b.main[166], BlockChecksum(b.main.data(), b.main.data() + 166));
        // The main block is stored from EEPROM address 2, and the extension block from 169.
        EXPECT_EQ(bytes(memory, 2, MainBlockSize), bytes(b.main.data(), MainBlockSize));
        if (hasExtension) {
            EXPECT_EQ(bytes(b.ext.data() + 2, 28), bytes(reinterpret_cast<const quint8*>(imsi.constData()), 28));
            EXPECT_EQ(b.ext[36], BlockChecksum(b.ext.data(), b.ext.data() + 36));
            EXPECT_EQ(bytes(memory, 169, ExtBlockSize), bytes(b.ext.data(), ExtBlockSize));
        } else {
            // On the ATmega8 the main block holds a copy of the 14 bytes at 77 at offset 37.
            EXPECT_EQ(bytes(b.main.data() + 37, 14), bytes(b.main.data() + 77, 14));
            // The extension area keeps the zeros laid down beforehand, so nothing was written
            // there.
            EXPECT_EQ(bytes(memory, 169, ExtBlockSize), std::vector<quint8>(ExtBlockSize, 0));
        }
        const quint8 marker = first ? 0x55 : 0x00;
        // Bytes 249 to 257: byte 250 is written as 0, byte 251 holds the SIM byte, and bytes 252
        // and 253 hold 0x55 only on the first pass, when NewSIM and Protect were set.
        EXPECT_EQ(bytes(memory, 249, 9), std::vector<quint8>({0xFF, 0, b.sim, marker, marker, 0, 0, 0x80, 0xB0}));
        // Everything past byte 258 reads 0, although the rest of a fresh emulated EEPROM starts as
        // 0xFF.
        EXPECT_EQ(bytes(memory, 258, chip.eepromSize - 258), std::vector<quint8>(chip.eepromSize - 258, 0));
        EXPECT_EQ(firstDifference(flash(), firmware), -1);
        const std::vector<quint8> fuses = onChip([](EmulatedAvrChip& c) {
            return std::vector<quint8>{c.fuseByte(0), c.fuseByte(1), c.fuseByte(2), c.fuseByte(3)};
        });
        // The tools write the fuse bytes as they are, SPIEN with them.
        const quint8 highFuse = serial ? quint8(chip.highFuse | SpienBit) : chip.highFuse;
        EXPECT_EQ(fuses, std::vector<quint8>(
                             {chip.lowFuse, highFuse, chip.extendedFuse, first ? ProtectedLockByte : quint8(0xFF)}));
        // The device's firmware starts and writes its format version where the configurator left 0.
        onChip([](EmulatedAvrChip& c) { c.eeprom()[250] = char(70); });
        // Kept so the ATmega8 branch can decode exactly what was last written.
        written = b;
    }

    clearCommandLog();
    m_view = RecordingOperationView();
    // Reading warns that the chip will be erased, and this answer lets it go on.
    m_prompter.expectQuestion(true);
    Blocks b;
    ASSERT_TRUE(read(b)) << m_prompter.texts().join(" | ").toStdString();
    EXPECT_EQ(m_prompter.questions, QStringList({"Внимание: Микросхема будет стерта, продолжить?"}));
    EXPECT_EQ(m_prompter.messages.size(), 0) << m_prompter.texts().join(" | ").toStdString();
    EXPECT_EQ(m_view.steps, serial ? QStringList({"Определяю тип кристалла...", "Стираю...", "Читаю EEPROM..."})
                                   : QStringList({"Определяю тип кристалла...", "Читаю EEPROM..."}));
    EXPECT_FALSE(m_view.progressVisible);
    if (serial)
        expectEachStepShowsItsOwnProgress(m_view);
    // Reading erases the chip, firmware included; the serial programmer leaves an ATmega8 as it is.
    const bool erased = hasExtension || !serial;
    if (m_emulator) {
        EXPECT_EQ(erases(), erased ? 1 : 0);
    }
    // An erased flash reads back as all 0xFF; otherwise the firmware is still there.
    EXPECT_EQ(firstDifference(flash(), erased ? QByteArray(chip.flashSize, char(0xFF)) : firmware), -1);
    // Chips with an extension block return byte 250's 70 as the version, and the ATmega8 returns
    // 0.
    EXPECT_EQ(b.version, hasExtension ? 70 : 0);
    TConfig readBack;
    readBack.LoadDefaultImage();
    readBack.FromImage(true, b.main.data(), b.version, &b.sim, b.ext.data());
    TConfig expected = config;
    if (hasExtension) {
        // What is read differs from what was written only by the IMSI, which the device holds.
        EXPECT_EQ(readBack.GetValue(QStringLiteral("$23")), QString::fromLatin1(imsi).remove(QChar(0)));
        // Copies the IMSI into the expected configuration so that the comparison loop below passes
        // on every line.
        ASSERT_TRUE(expected.SetValue(QStringLiteral("$23"), readBack.GetValue(QStringLiteral("$23")), 0));
    } else {
        // An ATmega8 carries the main block of the oldest layout and no extension block: what reads back is
        // what the written blocks give in that layout.
        const std::array<quint8, ExtBlockSize> noExtension{};
        // The expected ATmega8 configuration is rebuilt from the written blocks, decoded as
        // version 0 with an all-zero extension block.
        expected = TConfig();
        expected.LoadDefaultImage();
        expected.FromImage(true, written.main.data(), 0, &written.sim, noExtension.data());
        // The fixed phone ($11) must still survive the ATmega8's older layout unchanged.
        EXPECT_EQ(readBack.GetValue(QStringLiteral("$11")), config.GetValue(QStringLiteral("$11")));
    }
    for (const TConfigLine& line : expected.Lines())
        EXPECT_EQ(readBack.GetValue(line.code), expected.GetValue(line.code)) << line.code.toStdString();
}

// Each of Serial, STK500 and atprogram runs on each of the three chips.
INSTANTIATE_TEST_SUITE_P(Chips, WriteAndReadBack,
                         ::testing::ValuesIn(roundTrips({Kind::Serial, Kind::Stk500, Kind::Atprogram},
                                                        {ctMEGA328P, ctMEGA168, ctMEGA8})),
                         [](const auto& info) { return nameOf(info.param); });
// avrdude, the real one, drives the programmer emulator as it would an AVR ISP MkII.
INSTANTIATE_TEST_SUITE_P(Avrdude, WriteAndReadBack, ::testing::ValuesIn(roundTrips({Kind::Avrdude}, {ctMEGA328P})),
                         [](const auto& info) { return nameOf(info.param); });

struct RefusalCase {
    const char* name;
    const char* chip;
    std::function<void(TConfig&)> change;
    QString message;
    TChipType detected;
};

// Names the case in the test list instead of dumping its bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class Refusal : public DeviceProgrammingOnEmulator, public ::testing::WithParamInterface<RefusalCase> {};

// The refusal must come right after the signature read: no message but the refusal, no progress
// window, and EEPROM and flash still all 0xFF.
TEST_P(Refusal, ComesBeforeAnythingButTheSignatureReadReachesTheDevice) {
    const RefusalCase& c = GetParam();
    start(QString::fromLatin1(c.chip));
    TConfig config = WritableConfiguration();
    c.change(config);
    Blocks b;
    EXPECT_FALSE(write(config, b));
    EXPECT_EQ(m_prompter.texts(), QStringList({c.message}));
    EXPECT_EQ(m_prompter.messages.value(0).caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(m_emulator->commandLog(), SignatureReadOnly);
    // Unknown signatures such as the "m328" case leave ctUnknown as the detected chip.
    EXPECT_EQ(DeviceProgramming::DetectedChip(), c.detected);
    EXPECT_FALSE(m_view.shown);
    EXPECT_EQ(firstDifference(eeprom(), QByteArray(eeprom().size(), char(0xFF))), -1);
    EXPECT_EQ(firstDifference(flash(), QByteArray(flash().size(), char(0xFF))), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, Refusal,
    ::testing::Values(RefusalCase{"noFixedPhone", "m8", [](TConfig& c) { c.SetValue("$11", "", 0); },
                                  "Не указан фиксированный телефон", ctMEGA8},
                      RefusalCase{"kolvet", "m8", [](TConfig& c) { c.SetValue("$07", "1", 0); },
                                  "Данное устройство не поддерживает протокол Kolvet", ctMEGA8},
                      RefusalCase{"noPstnPhone", "m168",
                                  [](TConfig& c) {
                                      c.SetValue("$11", "", 0);
                                      c.SetValue("$12", "", 0);
                                  },
                                  "Включена связь по ГТС, но не указан ни один телефонный номер ГТС", ctMEGA168},
                      RefusalCase{"noGsmPhone", "m328p",
                                  [](TConfig& c) {
                                      c.SetValue("$25", "", 0);
                                      c.SetValue("$26", "", 0);
                                  },
                                  "Включена связь по GSM, но не указан ни один телефонный номер GSM", ctMEGA328P},
                      RefusalCase{"noIdentifier", "m328p", [](TConfig& c) { c.SetValue("I01", "", 0); },
                                  "Не указан идентификатор", ctMEGA328P},
                      RefusalCase{"unknownChip", "m328", [](TConfig&) {}, "Неизвестный тип кристалла", ctUnknown}),
    [](const auto& info) { return std::string(info.param.name); });

struct AvrdudeCase {
    const char* name;
    const char* chip;
    QStringList faults;
    // Replaces the emulator's port in avrdude's options when set.
    QString options;
    // The message shown, or a part of it for avrdude's own output.
    QString message;
};

void PrintTo(const AvrdudeCase& c, std::ostream* os) {
    *os << c.name;
}

class AvrdudeOutcome : public DeviceProgrammingOnEmulator, public ::testing::WithParamInterface<AvrdudeCase> {};

// Each avrdude failure ends in one message, no detected chip, no erase and an EEPROM still all
// 0xFF.
TEST_P(AvrdudeOutcome, EndsWithTheMessageTheDesignedToolsGive) {
    const AvrdudeCase& c = GetParam();
    start(QString::fromLatin1(c.chip), c.faults, Kind::Avrdude);
    if (!c.options.isEmpty())
        m_param.AvrdudeArgs = c.options;
    Blocks b;
    EXPECT_FALSE(write(WritableConfiguration(), b));
    ASSERT_EQ(m_prompter.messages.size(), 1);
    EXPECT_TRUE(m_prompter.messages[0].text.contains(c.message)) << m_prompter.messages[0].text.toStdString();
    EXPECT_EQ(DeviceProgramming::DetectedChip(), ctUnknown);
    // Nothing beyond identification reached the chip.
    EXPECT_EQ(erases(), 0);
    EXPECT_EQ(firstDifference(eeprom(), QByteArray(eeprom().size(), char(0xFF))), -1);
}

// Covers a missing port, a silent target, an unknown signature, and an unknown programmer type
// whose avrdude output names it.
INSTANTIATE_TEST_SUITE_P(
    Failures, AvrdudeOutcome,
    ::testing::Values(AvrdudeCase{"programmerMissing",
                                  "m328p",
                                  {},
                                  "-c avr910 -P /nonexistent/port -x devcode=0x74",
                                  "Программатор AVR ISP не найден"},
                      AvrdudeCase{"targetSilent",
                                  "m328p",
                                  {"notarget"},
                                  "",
                                  "Не могу включить режим программирования, возможно устройство отключено"},
                      AvrdudeCase{"unknownChip", "m328", {}, "", "Неизвестный тип кристалла"},
                      // Any other failure shows what avrdude printed.
                      AvrdudeCase{
                          "unknownProgrammerType", "m328p", {}, "-c nosuchprogrammer -P usb", "nosuchprogrammer"}),
    [](const auto& info) { return std::string(info.param.name); });

// Answering no to the erase warning stops after the signature read and reports an error. The
// blocks keep the zeros they were built with.
TEST_F(DeviceProgrammingOnEmulator, ReadingDeclinedLeavesTheChipAndTheBlocksAlone) {
    start("m328p");
    m_prompter.expectQuestion(false);
    Blocks b;
    EXPECT_FALSE(read(b));
    EXPECT_EQ(m_prompter.questions, QStringList({"Внимание: Микросхема будет стерта, продолжить?"}));
    EXPECT_EQ(m_prompter.texts(), QStringList({"Операция прервана"}));
    EXPECT_EQ(m_prompter.messages.value(0).kind, MessageKind::Error);
    EXPECT_EQ(m_emulator->commandLog(), SignatureReadOnly);
    EXPECT_EQ(DeviceProgramming::DetectedChip(), ctMEGA328P);
    EXPECT_EQ(bytes(b.main.data(), MainBlockSize), std::vector<quint8>(MainBlockSize, 0));
}

// A mismatched checksum is an error on the ATmega328P and a warning on the ATmega8. The read still
// succeeds and returns the blocks as read.
TEST_F(DeviceProgrammingOnEmulator, AChecksumMismatchIsReportedAndTheBlocksStillReturned) {
    struct Case {
        const char* chip;
        TChipType type;
        MessageKind kind;
        const char* caption;
        const char* text;
    };
    for (const Case c :
         {Case{"m328p", ctMEGA328P, MessageKind::Error, "Ошибка", "Ошибка контрольной суммы"},
          Case{"m8", ctMEGA8, MessageKind::Warning, "Предупреждение", "Контрольная сумма не совпадает "}}) {
        SCOPED_TRACE(c.chip);
        start(QString::fromLatin1(c.chip));
        m_prompter = RecordingPrompter();
        // A device configured before (its EEPROM survives the erase), whose checksum bytes are 0 under blocks
        // of zeros that sum to 0x55.
        const quint8 highFuse = FindKavorChip(c.type)->highFuse;
        // The checksum bytes are 0 while the blocks sum to 0x55. Byte 251's 0x55 comes back as the
        // SIM byte and byte 250's 70 as the version.
        onChip([&](EmulatedAvrChip& chip) {
            chip.setFuseByte(1, highFuse);
            chip.eeprom().fill('\0');
            chip.eeprom()[250] = char(70);
            chip.eeprom()[251] = char(0x55);
        });
        m_prompter.expectQuestion(true);
        Blocks b;
        // Prefilling with 0xEE shows which bytes the read fills: on the ATmega8 only the first 77
        // main bytes, with the extension block untouched.
        b.ext.fill(0xEE);
        b.main.fill(0xEE);
        EXPECT_TRUE(read(b));
        ASSERT_EQ(m_prompter.messages.size(), 1);
        EXPECT_EQ(m_prompter.messages[0].kind, c.kind);
        EXPECT_EQ(m_prompter.messages[0].caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(m_prompter.messages[0].text, QString::fromUtf8(c.text));
        const bool hasExtension = c.type != ctMEGA8;
        const int length = hasExtension ? MainBlockSize : 77;
        EXPECT_EQ(bytes(b.main.data(), length), std::vector<quint8>(length, 0));
        EXPECT_EQ(bytes(b.ext.data(), ExtBlockSize), std::vector<quint8>(ExtBlockSize, hasExtension ? 0 : 0xEE));
        EXPECT_EQ(b.version, hasExtension ? 70 : 0);
        EXPECT_EQ(b.sim, 0x55);
    }
}

TEST_F(DeviceProgrammingOnEmulator, VerificationNamesTheFirstDifference) {
    start("m328p");
    QByteArray eepromData(1024, '\0');
    for (int i = 0; i < eepromData.size(); ++i)
        eepromData[i] = char(i * 3);
    onChip([&](EmulatedAvrChip& c) {
        c.eeprom() = eepromData;
        c.eeprom()[250] = char(70); // beyond the verified part: the device's firmware writes there
    });
    std::vector<quint8> expectedFlash(64, 0xFF);
    // The chip's flash is blank, so reading 0x1A gives FF where the expected image has 0C.
    expectedFlash[0x1A] = 0x0C;
    QStringList flashLines;
    BinToHex(flashLines, expectedFlash.data(), 64, 0);
    QStringList beyondFlash;
    // One byte more than the 32768-byte image the vanishing-programmer test uses to fill the
    // flash, which must be refused before any read.
    std::vector<quint8> large(32769, 0xFF);
    BinToHex(beyondFlash, large.data(), int(large.size()), 0);
    const auto* data = reinterpret_cast<const quint8*>(eepromData.constData());

    SerialProgrammer programmer(m_param, m_view);
    // The chip is identified first, the same first step a write starts with.
    programmer.identifyChip();
    const auto failureOf = [](const std::function<void()>& verification) {
        try {
            verification();
        } catch (const KavorError& e) {
            return e.text();
        }
        return QString();
    };
    // The EEPROM is written cleanly first; only then is byte 0x12 changed behind the programmer's
    // back.
    EXPECT_EQ(failureOf([&] { programmer.writeEEPROM(data, 1024, true); }), QString());
    onChip([](EmulatedAvrChip& c) { c.eeprom()[0x12] = char(0xA5); });
    const std::pair<std::function<void()>, QString> cases[] = {
        {[&] { programmer.VerifyFlash(flashLines); }, "Ошибка по адресу 0001A, считано FF, должно быть 0C"},
        {[&] { programmer.VerifyEEPROM(data, EepromImage::VerifiedSize); },
         "Ошибка по адресу 00012, считано A5, должно быть 36"},
        {[&] { programmer.VerifyFlash(beyondFlash); }, "Размер верифицируемых данных больше размера flash памяти"},
        {[&] { programmer.VerifyEEPROM(data, 1025); }, "Размер верифицируемых данных больше размера EEPROM"},
    };
    for (const auto& [verification, message] : cases)
        EXPECT_EQ(failureOf(verification), message);
}

TEST_F(DeviceProgrammingOnEmulator, AProgrammerVanishingDuringTheFlashWriteEndsWithItsMessageAndThePortClosed) {
    // The firmware fills the flash, so that the write lasts; the line drops in its middle.
    start("m328p", {QStringLiteral("hangup=c:8000")});
    const QString port = m_param.Port;
    const int openBefore = descriptorsOpenOn(port);
    std::vector<quint8> firmware(32768, 0x5A);
    // A firmware source that returns 32768 bytes of 0x5A for any chip, in place of the packaged
    // firmware.
    DeviceProgramming programming(m_view, m_prompter, [&](const KavorChip&) {
        QStringList lines;
        BinToHex(lines, firmware.data(), int(firmware.size()), 0);
        return lines;
    });
    TConfig config = WritableConfiguration();
    Blocks b;
    ASSERT_TRUE(config.ToImage(b.main.data(), b.ext.data(), &b.sim));
    EXPECT_FALSE(programming.WriteDevice(m_param, b.main.data(), b.ext.data(), b.sim));
    // The programmer's read failure; the system's text after it is the port layer's.
    ASSERT_EQ(m_prompter.messages.size(), 1);
    // The message starts with the programmer's read failure on the port, whatever the system text
    // that follows.
    EXPECT_TRUE(m_prompter.messages[0].text.startsWith(QStringLiteral("Чтение ") + port + QStringLiteral(" - ")))
        << m_prompter.messages[0].text.toStdString();
    EXPECT_EQ(m_view.steps.last(), QStringLiteral("Запись Flash..."));
    EXPECT_FALSE(m_view.progressVisible);
    EXPECT_FALSE(m_view.shown);
    // After the failure, no descriptor of this process stays open on the port.
    EXPECT_EQ(descriptorsOpenOn(port), 0) << "before: " << openBefore;
}

} // namespace

namespace {

// An emulator reporting firmware version 70 and a backup store in the temporary directory.
// writeKeeping records the command log at the moment the backup is kept and then runs the real
// keeper.
TEST_F(DeviceProgrammingOnEmulator, AWriteKeepsWhatTheDeviceHeldBeforeItsFirstWriteCommand) {
    Avr910Options options;
    options.firmwareVersion = 70;
    m_emulator = std::make_unique<Avr910Emulator>(options);
    m_param.Port = m_emulator->portPath();
    ASSERT_TRUE(m_dir.isValid());
    const BackupStore store(m_dir.filePath(QStringLiteral("backups")));
    QStringList logWhenKept;
    const auto writeKeeping = [&](const TConfig& config) {
        std::optional<DeviceProgramming::ConfigurationImage> image =
            DeviceProgramming::ImageToWrite(config, m_prompter);
        // Passing true enables backups, so the keeper checks the folder and stores each EEPROM
        // read before a write.
        const std::optional<DeviceProgramming::EepromKeeper> keeper = EepromBackupKeeper(store, true, m_prompter);
        EXPECT_TRUE(image && keeper);
        DeviceProgramming programming(m_view, m_prompter);
        return programming.WriteImage(m_param, *image, [&](const EepromImage& held, const KavorChip& chip) {
            logWhenKept = m_emulator->commandLog();
            (*keeper)(held, chip);
        });
    };
    TConfig a = WritableConfiguration();
    ASSERT_TRUE(a.SetValue(QStringLiteral("I01"), QStringLiteral("4321"), 0));
    ASSERT_TRUE(a.SetValue(QStringLiteral("$11"), QStringLiteral("84950000001"), 0));
    TConfig b = WritableConfiguration();
    ASSERT_TRUE(b.SetValue(QStringLiteral("I01"), QStringLiteral("5678"), 0));

    // A blank chip holds nothing to decode: its EEPROM is kept as it was read.
    ASSERT_TRUE(writeKeeping(a)) << m_prompter.texts().join('\n').toStdString();
    // Neither a page load or commit of the flash nor an EEPROM byte went out before the backup.
    EXPECT_EQ(logWhenKept.filter(QRegularExpression(QStringLiteral("^[cCmD] "))), QStringList());
    QList<BackupEntry> backups = store.list();
    ASSERT_EQ(backups.size(), 1);
    // A blank chip has no identifier, so its backup is filed as "unknown" and kept as a raw .eep
    // hex file.
    EXPECT_EQ(backups[0].generation, QStringLiteral("Kavor"));
    EXPECT_EQ(backups[0].device, QStringLiteral("unknown"));
    ASSERT_TRUE(backups[0].path.endsWith(QStringLiteral(".eep"))) << backups[0].path.toStdString();
    QFile eep(backups[0].path);
    ASSERT_TRUE(eep.open(QIODevice::ReadOnly));
    std::array<quint8, EepromImage::ReadSize> kept{};
    // The hex must decode to exactly ReadSize bytes, all 0xFF like the blank chip.
    EXPECT_EQ(HexToBin(QString::fromLatin1(eep.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts),
                       kept.data(), int(kept.size())),
              EepromImage::ReadSize);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), 0xFF), EepromImage::ReadSize);

    // The second write's backup is the first write's configuration, named by its identifier.
    ASSERT_TRUE(writeKeeping(b)) << m_prompter.texts().join('\n').toStdString();
    backups = store.list();
    ASSERT_EQ(backups.size(), 2);
    // The newest backup comes first in the list. It holds the first write's configuration, named
    // by that write's identifier 4321.
    EXPECT_EQ(backups[0].device, QStringLiteral("ident 4321"));
    TConfig loaded;
    QString password;
    bool fixed = true;
    // A decoded backup loads as a configuration file equal to configuration a on every line.
    ASSERT_TRUE(loaded.LoadFromFile(backups[0].path, password, fixed, m_prompter));
    for (const TConfigLine& line : a.Lines())
        EXPECT_EQ(loaded.GetValue(line.code), a.GetValue(line.code)) << line.code.toStdString();
    EXPECT_EQ(m_prompter.texts(), QStringList());
}

TEST(EepromBackupKeeper, AFolderThatCannotBeWrittenIsReportedBeforeTheDeviceIsTouched) {
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    // The folder lies under a regular file, so it cannot be created.
    const QString folder = blocker.fileName() + QStringLiteral("/backups");
    RecordingPrompter prompter;
    // The keeper refuses up front and names the folder at the start of its one message.
    EXPECT_FALSE(EepromBackupKeeper(BackupStore(folder), true, prompter).has_value());
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_TRUE(prompter.texts()[0].startsWith(folder)) << prompter.texts()[0].toStdString();
    // Switched off, nothing is checked and nothing is kept.
    prompter.messages.clear();
    // With backups switched off, the keeper is present but empty, and no message is shown.
    const std::optional<DeviceProgramming::EepromKeeper> none =
        EepromBackupKeeper(BackupStore(folder), false, prompter);
    ASSERT_TRUE(none.has_value());
    EXPECT_FALSE(bool(*none));
    EXPECT_EQ(prompter.texts(), QStringList());
}

} // namespace
