#include "series/AvrSeries.h"

#include "avrloader/IntelHex.h"
#include "backup/BackupStore.h"
#include "config/TConfig.h"
#include "platform/KavorError.h"
#include "programming/EepromImage.h"
#include "programming/KavorChip.h"

#include "Avr910Emulator.h"
#include "QtPrinters.h"
#include "RecordLines.h"
#include "RecordingOperationView.h"
#include "WritableConfiguration.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <array>
#include <functional>

namespace {

constexpr int FormatVersionAddress = 250;

// A firmware of one flash page: the series is about what happens around each device's write, and a whole
// image would cost every write its some ten seconds of protocol pauses.
QStringList shortFirmware(const KavorChip&) {
    std::array<quint8, 128> page{};
    for (int i = 0; i < int(page.size()); ++i)
        page[i] = quint8(i);
    QStringList lines;
    BinToHex(lines, page.data(), int(page.size()), 0);
    return lines;
}

// The serial programmer with its chip on a pseudo-terminal; the person at it swaps the device after each
// write unless a test does that itself.
class AvrSeriesOnProgrammer : public ::testing::Test {
protected:
    AvrSeriesOnProgrammer() {
        Avr910Options options;
        // Half the EEPROM of the ATmega328P, and so half the pauses of its write.
        options.chip = "m168";
        options.swapAfterWrites = 1;
        programmer = std::make_unique<Avr910Emulator>(options);
        param.Port = programmer->portPath();
    }

    // Runs a series of the writable configuration with identifier 1234 until it ends.
    void run(AvrSeries::Options options, const std::function<bool()>& nextDevice) {
        TConfig config = WritableConfiguration();
        ASSERT_TRUE(config.SetValue("I01", "1234", 0));
        const std::optional<DeviceProgramming::ConfigurationImage> image = imageOf(config);
        ASSERT_TRUE(image.has_value());
        ProductionRecord record(recordPath());
        series = std::make_unique<AvrSeries>(param, view, backups, record, options, nextDevice, shortFirmware);
        series->deviceRecorded = [this](const ProductionEntry& entry) {
            recorded.append(entry);
            if (afterRecorded)
                afterRecorded();
        };
        series->noChip = [this](const QString& message) { noChipMessages.append(message); };
        series->Run(*image, "объект.kcf");
    }

    static std::optional<DeviceProgramming::ConfigurationImage> imageOf(const TConfig& config) {
        DeviceProgramming::ConfigurationImage image;
        if (!config.ToImage(image.mainBlock.data(), image.extBlock.data(), &image.simByte))
            return std::nullopt;
        image.version = ImageLayoutVersion;
        return image;
    }

    // Makes the programmer's chip a device that holds `config`: its EEPROM, the format version its firmware
    // stores at its first start and the fuses that keep the EEPROM through the erase before a write.
    void holdInChip(const TConfig& config) {
        std::optional<DeviceProgramming::ConfigurationImage> image = imageOf(config);
        ASSERT_TRUE(image.has_value());
        const std::array<quint8, ExtBlockSize> noExtension{};
        EepromImage eeprom;
        eeprom.assemble(true, image->mainBlock.data(), image->extBlock.data(), image->simByte, false,
                        noExtension.data());
        programmer->withChip([&](EmulatedAvrChip& chip) {
            chip.eeprom().replace(0, EepromImage::ReadSize,
                                  QByteArray(reinterpret_cast<const char*>(eeprom.data()), EepromImage::ReadSize));
            chip.eeprom()[FormatVersionAddress] = char(ImageLayoutVersion);
            chip.instruction(0xAC, 0xA8, 0x00, FindKavorChip(ctMEGA168)->highFuse);
        });
    }

    qsizetype commands(const QString& command) const { return programmer->commandLog().count(command); }
    QString recordPath() const { return m_dir.filePath("серия.csv"); }

    QTemporaryDir m_dir;
    std::unique_ptr<Avr910Emulator> programmer;
    TProgrParam param;
    RecordingOperationView view;
    BackupStore backups{m_dir.filePath("backups")};
    std::unique_ptr<AvrSeries> series;
    QList<ProductionEntry> recorded;
    std::function<void()> afterRecorded;
    QStringList noChipMessages;
};

TEST_F(AvrSeriesOnProgrammer, WritesThreeDevicesOneAfterAnotherAndRecordsEach) {
    TConfig held = WritableConfiguration();
    ASSERT_TRUE(held.SetValue("I01", "4321", 0));
    holdInChip(held);
    int asked = 0;
    run({true, 3}, [&] {
        ++asked;
        return true;
    });

    EXPECT_EQ(series->Done(), 3);
    EXPECT_EQ(series->Failed(), 0);
    EXPECT_EQ(asked, 3);
    // Each device was erased and had its page of firmware written.
    EXPECT_EQ(commands("e"), 3);
    EXPECT_EQ(commands("m"), 3);

    const QStringList lines = RecordLines(recordPath());
    ASSERT_EQ(lines.size(), 4) << lines.join('\n').toStdString();
    QStringList before;
    QStringList backupKinds;
    for (const QString& line : lines.mid(1)) {
        EXPECT_EQ(RecordField(line, 1), "Kavor");
        EXPECT_EQ(RecordField(line, 2), param.Port);
        EXPECT_EQ(RecordField(line, 3), "Mega168");
        EXPECT_EQ(RecordField(line, 5), "");
        EXPECT_EQ(RecordField(line, 6), "объект.kcf");
        EXPECT_EQ(RecordField(line, 8), "ok");
        before.append(RecordField(line, 4));
        const QFileInfo backup(RecordField(line, 7));
        EXPECT_TRUE(backup.isFile()) << line.toStdString();
        EXPECT_EQ(backup.absolutePath(), QFileInfo(backups.folder()).absoluteFilePath());
        backupKinds.append(backup.fileName().section(' ', 2));
    }
    // The first device held a configuration; the two after it came fresh, with a blank EEPROM.
    EXPECT_EQ(before, QStringList({"4321", "", ""}));
    EXPECT_EQ(backupKinds, QStringList({"ident 4321.kcf", "unknown.eep", "unknown.eep"}));
    ASSERT_EQ(recorded.size(), 3);
    EXPECT_EQ(recorded[0].backupFile, RecordField(lines[1], 7));
}

TEST_F(AvrSeriesOnProgrammer, AFailedDeviceIsRecordedWithItsMessageAndTheSeriesGoesOn) {
    int firmwareTaken = 0;
    const DeviceProgramming::FirmwareSource firmware = [&](const KavorChip& chip) {
        if (++firmwareTaken == 1)
            throw KavorError(QStringLiteral("Данные прошивки повреждены"));
        return shortFirmware(chip);
    };
    TConfig config = WritableConfiguration();
    const std::optional<DeviceProgramming::ConfigurationImage> image = imageOf(config);
    ASSERT_TRUE(image.has_value());
    ProductionRecord record(recordPath());
    AvrSeries failing(
        param, view, backups, record, {false, 2}, [] { return true; }, firmware);
    failing.Run(*image, "объект.kcf");

    EXPECT_EQ(failing.Done(), 1);
    EXPECT_EQ(failing.Failed(), 1);
    const QStringList lines = RecordLines(recordPath());
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    QStringList results;
    for (const QString& line : lines.mid(1)) {
        results.append(RecordField(line, 8));
        EXPECT_EQ(RecordField(line, 3), "Mega168");
        // No backup asked for.
        EXPECT_EQ(RecordField(line, 7), "");
    }
    EXPECT_EQ(results, QStringList({"Данные прошивки повреждены", "ok"}));
    // The failing device was refused before its erase; the next one was written.
    EXPECT_EQ(commands("e"), 1);
}

TEST_F(AvrSeriesOnProgrammer, NoChipKeepsWaitingAndTheChipPutInIsWritten) {
    programmer->setTargetPresent(false);
    int asked = 0;
    run({true, 1}, [&] {
        // The person puts the chip in after the second look found none.
        if (++asked == 3)
            programmer->setTargetPresent(true);
        return true;
    });

    EXPECT_EQ(asked, 3);
    EXPECT_EQ(noChipMessages, QStringList({NoChipText(), NoChipText()}));
    EXPECT_EQ(series->Done(), 1);
    EXPECT_EQ(series->Failed(), 0);
    const QStringList lines = RecordLines(recordPath());
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_EQ(RecordField(lines[1], 8), "ok");
    // Nothing but the signature reads reached the programmer while there was no chip.
    EXPECT_EQ(commands("e"), 1);
    EXPECT_EQ(backups.list().size(), 1);
}

// How the person ends a series that was given no count.
struct EndCase {
    const char* name;
    // The call of nextDevice that stops the series, and whether it still says a device is in.
    int stopAtAsk;
    bool stopAnswer;
    // The device whose record line stops the series.
    int stopAtRecorded;
    int devices;
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

class AvrSeriesEnd : public AvrSeriesOnProgrammer, public ::testing::WithParamInterface<EndCase> {};

TEST_P(AvrSeriesEnd, ComesBetweenDevicesAndEveryDeviceBeganIsRecorded) {
    const EndCase& c = GetParam();
    int asked = 0;
    afterRecorded = [&] {
        if (recorded.size() == c.stopAtRecorded)
            series->Stop();
    };
    run({false, 0}, [&] {
        if (++asked != c.stopAtAsk)
            return true;
        if (c.stopAnswer)
            series->Stop();
        return c.stopAnswer;
    });

    EXPECT_EQ(series->Done(), c.devices);
    EXPECT_EQ(recorded.size(), c.devices);
    EXPECT_EQ(RecordLines(recordPath()).size(), 1 + c.devices);
    EXPECT_EQ(commands("e"), c.devices);
}

INSTANTIATE_TEST_SUITE_P(Ends, AvrSeriesEnd,
                         ::testing::Values(EndCase{"noDeviceAtAll", 1, false, 0, 0},
                                           EndCase{"declinedAtTheSecond", 2, false, 0, 1},
                                           EndCase{"stopWhileAsked", 2, true, 0, 1},
                                           EndCase{"stopOnceRecorded", 0, false, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AvrSeriesOnProgrammer, ABackupFolderThatCannotBeWrittenEndsTheSeriesBeforeAnyDevice) {
    QFile blocker(m_dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    const BackupStore unwritable(blocker.fileName() + "/backups");
    ProductionRecord record(recordPath());
    int asked = 0;
    AvrSeries blocked(
        param, view, unwritable, record, {true, 1}, [&] { return ++asked > 0; }, shortFirmware);
    try {
        blocked.Run(*imageOf(WritableConfiguration()), "объект.kcf");
        ADD_FAILURE() << "the series ran";
    } catch (const KavorError& e) {
        EXPECT_TRUE(e.text().startsWith(unwritable.folder())) << e.text().toStdString();
    }
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(programmer->commandLog(), QStringList());
    EXPECT_EQ(RecordLines(recordPath()).size(), 1);
}

} // namespace
