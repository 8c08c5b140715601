/*
 * Drives USBSeries, the production run that writes one site configuration to device after device,
 * against a replugging emulator on a fixed link path. Bench is the view the series reports to: on
 * each keepAlive it hands the current step text to the test's act callback, which plugs or unplugs
 * devices as the series asks, and it stops the series if it runs past a minute. The fixture builds
 * the series with a backup store and a CSV production record in a temporary directory. The tests
 * then check how many devices were done or failed, which MAC addresses were given, the LastMACAddr
 * setting and the record's fields.
 */
#include "series/USBSeries.h"

#include "backup/BackupStore.h"
#include "backup/ConfigChanges.h"
#include "config/TConfig.h"
#include "platform/OperationView.h"
#include "platform/Registry.h"
#include "platform/SerialPortInfoSource.h"
#include "usblink/TUSBLink.h"

#include "Kavor2Replugger.h"
#include "QtPrinters.h"
#include "RecordLines.h"
#include "TempSettings.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

namespace {

// The person at the bench: told by the step text what the series waits for, plugs and unplugs devices.
class Bench : public OperationView {
public:
    void setStepText(const QString& text) override { m_step = text; }
    void setProgressVisible(bool) override {}
    void setProgress(int, int) override {}
    void setShown(bool) override {}
    void keepAlive() override {
        // Checked before act so that a stuck series ends with a failure rather than hanging the
        // test; stopRequested keeps the failure from being added on every later call.
        if (m_deadline.hasExpired() && series != nullptr && !series->stopRequested()) {
            ADD_FAILURE() << "the series still runs at \"" << m_step.toStdString() << '"';
            series->Stop();
        }
        if (act)
            act(m_step);
    }

    // Called on each keepAlive with the current step; this is where the tests plug, unplug or
    // stop.
    std::function<void(const QString& step)> act;
    // Set by run before Run starts, since the deadline check has to stop this series.
    USBSeries* series = nullptr;

private:
    QString m_step;
    const QDeadlineTimer m_deadline{60000};
};

class ListedPorts : public SerialPortInfoSource {
public:
    QList<SerialPortDescription> availablePorts() const override { return ports; }
    QList<SerialPortDescription> ports;
};

// What a device holds, as a read decodes it, with one value of the site changed.
TConfig siteConfiguration(const Kavor2Emulator& device) {
    // Starts from the read target and fills every read code from the emulator, exactly as a read
    // would decode the replies.
    TConfig config = ConfigChanges::ReadTarget();
    QStringList codes;
    config.GetReadCodes(codes);
    for (const QString& code : codes)
        EXPECT_TRUE(config.ApplyReply(code, device.value(code))) << code.toStdString();
    EXPECT_TRUE(config.SetValue("M20", "12", 0));
    return config;
}

class USBSeriesOnEmulators : public ::testing::Test {
protected:
    void SetUp() override {
        TempSettings::clear();
        TUSBLink::FoundPort.clear();
    }

    // Runs a series on the link until it ends; the devices come as the bench plugs them.
    void run(USBSeries::Options options) {
        // A 20 ms poll keeps the waits between devices short.
        options.poll = std::chrono::milliseconds(20);
        const BackupStore backups(m_dir.filePath("backups"));
        ProductionRecord record(recordPath());
        series = std::make_unique<USBSeries>(ports, link, bench, backups, record, options);
        bench.series = series.get();
        // The configuration is built from the device plugged at this moment, so the emulator must
        // hold one before Run.
        series->Run(siteConfiguration(*devices.device()), "объект.kcf");
    }

    QString recordPath() const { return m_dir.filePath("серия.csv"); }

    TempSettings m_settings;
    QTemporaryDir m_dir;
    const QString link = m_dir.filePath("ttyACM-bench");
    Kavor2Replugger devices{Kavor2Options{}, link, Kavor2Replugger::Schedule{}};
    ListedPorts ports;
    Bench bench;
    std::unique_ptr<USBSeries> series;
};

TEST_F(USBSeriesOnEmulators, WritesEachDeviceWithTheNextMacAndARefusingDeviceLeavesItsMacToTheNext) {
    QStringList macsAtUnplug;
    bench.act = [&](const QString& step) {
        if (step == USBSeries::UnplugText() && devices.device() != nullptr) {
            macsAtUnplug.append(devices.device()->value("I03"));
            devices.unplug();
        } else if (step == USBSeries::WaitingText() && devices.device() == nullptr) {
            // The second device refuses the write of the parameter the configuration sets.
            devices.plug(devices.plugged() == 1 ? QStringList{"err=M20"} : QStringList{});
        }
    };

    USBSeries::Options options;
    options.assignMac = true;
    options.count = 6;
    run(options);

    EXPECT_EQ(series->Done(), 5);
    EXPECT_EQ(series->Failed(), 1);
    // The last device is still plugged when the series ends, so its address is taken here.
    macsAtUnplug.append(devices.device()->value("I03"));
    // The refusing device keeps what it had (its own serial number 2); the next device gets 00:73:11:40:00:03.
    EXPECT_EQ(macsAtUnplug, QStringList({"64,0,2", "65,0,2", "64,0,3", "64,0,4", "64,0,5", "64,0,6"}));
    // 0x400006 is the last address given: 64,0,6 in the device's decimal form.
    EXPECT_EQ(RegReadInt("LastMACAddr", 0), 0x400006);

    const QStringList lines = RecordLines(recordPath());
    // One header line plus one line per device, the refusing one included.
    ASSERT_EQ(lines.size(), 7) << lines.join('\n').toStdString();
    QStringList written;
    QStringList results;
    for (const QString& line : lines.mid(1)) {
        written.append(RecordField(line, 5));
        // Only the first six characters, so that an error's text beyond its word does not matter.
        results.append(RecordField(line, 8).left(6));
        EXPECT_EQ(RecordField(line, 1), "Kavor-II");
        EXPECT_EQ(RecordField(line, 2), link);
        EXPECT_EQ(RecordField(line, 3), "2.07");
        EXPECT_EQ(RecordField(line, 6), "объект.kcf");
    }
    EXPECT_EQ(written, QStringList({"00:73:11:40:00:02", "", "00:73:11:40:00:03", "00:73:11:40:00:04",
                                    "00:73:11:40:00:05", "00:73:11:40:00:06"}));
    EXPECT_EQ(results, QStringList({"ok", "Ошибка", "ok", "ok", "ok", "ok"}));
    // The device before: the address each device had when plugged.
    EXPECT_EQ(RecordField(lines.at(3), 4), "00:73:11:41:00:03");
    EXPECT_FALSE(RecordField(lines.at(1), 7).isEmpty()) << "backup of the first device";
}

TEST_F(USBSeriesOnEmulators, ADeviceLeftPluggedIsNotWrittenAgainAndStopEndsTheWait) {
    int looksWhilePlugged = 0;
    bench.act = [&](const QString& step) {
        // While the device stays plugged the series keeps showing the unplug step; after 30 looks
        // the test stops it.
        if (step == USBSeries::UnplugText() && ++looksWhilePlugged == 30)
            series->Stop();
    };
    run({});

    EXPECT_EQ(series->Done(), 1) << RecordLines(recordPath()).join('\n').toStdString();
    // One #V only: the device left plugged was not started on again.
    EXPECT_EQ(devices.device()->commandLog().count("#V"), 1);
    EXPECT_EQ(RecordLines(recordPath()).size(), 2);
}

// A device that takes its port away while it restarts after the write, and one plugged in again later,
// come back holding an address the series gave: neither is written again, and each is told to go.
TEST_F(USBSeriesOnEmulators, ADeviceComingBackWithTheAddressItWasGivenIsNotWrittenAgain) {
    QString firstGiven;
    QString lastGiven;
    QStringList leftAlone;
    bench.act = [&](const QString& step) {
        if (step == USBSeries::WaitingText() && devices.device() == nullptr) {
            devices.plug();
            // The second device plugged is the first back after its restart; the fourth, the first again.
            if (devices.plugged() == 2 || devices.plugged() == 4)
                devices.device()->setValue("I03", devices.plugged() == 2 ? lastGiven : firstGiven);
        }
        if (devices.device() == nullptr)
            return;
        if (step == USBSeries::UnplugText()) {
            lastGiven = devices.device()->value("I03");
            if (firstGiven.isEmpty())
                firstGiven = lastGiven;
            devices.unplug();
        } else if (step == USBSeries::AlreadyWrittenText()) {
            // Logs what a recognised device was sent; the expected log is only #RI03.
            leftAlone.append(devices.device()->value("I03") + ": " + devices.device()->commandLog().join(' '));
            devices.unplug();
        }
    };
    USBSeries::Options options;
    options.assignMac = true;
    options.count = 3;
    run(options);

    EXPECT_EQ(leftAlone, QStringList({"64,0,2: #RI03", "64,0,2: #RI03"}));
    EXPECT_EQ(series->Done(), 3);
    // Five plugs: three devices written and two recognised and told to go.
    EXPECT_EQ(devices.plugged(), 5);
    // Three devices written, addresses 2 to 4, so 0x400004 is the last given.
    EXPECT_EQ(RegReadInt("LastMACAddr", 0), 0x400004);
    EXPECT_EQ(RecordLines(recordPath()).size(), 4);
}

TEST_F(USBSeriesOnEmulators, StopDuringAWriteLetsThatDeviceFinishAndBeRecorded) {
    bench.act = [&](const QString& step) {
        if (step == USBSeries::UnplugText() && devices.device() != nullptr)
            devices.unplug();
        else if (step == USBSeries::WaitingText() && devices.device() == nullptr)
            devices.plug();
        else if (step != USBSeries::UnplugText() && step != USBSeries::WaitingText() && series->Done() == 1)
            series->Stop();
    };
    run({});

    EXPECT_EQ(series->Done(), 2);
    EXPECT_EQ(devices.plugged(), 2);
    // #S, the reboot, ends the second device's log: its write ran to the end despite Stop.
    EXPECT_EQ(devices.device()->commandLog().constLast(), "#S");
    EXPECT_EQ(RecordLines(recordPath()).size(), 3);
}

TEST(USBSeries, APortIsThereWhenListedByNameOrWhenItsPathLeadsToSomething) {
    QTemporaryDir dir;
    // Creates an empty file, so there is a real node for a path to lead to.
    QFile(dir.filePath("node")).open(QIODevice::WriteOnly);
    QFile::link(dir.filePath("gone"), dir.filePath("dangling"));
    QFile::link(dir.filePath("node"), dir.filePath("link"));
    ListedPorts ports;
    ports.ports = {{"ttyACM0", "", "", ""}, {"ttyUSB1", "", "", ""}};
    // A bare name counts when it is listed; a path counts when it exists after symlinks are
    // followed, so a dangling link is absent.
    const std::vector<std::pair<QString, bool>> cases{{"ttyACM0", true},
                                                      {"ttyUSB1", true},
                                                      {"ttyACM1", false},
                                                      {dir.filePath("node"), true},
                                                      {dir.filePath("link"), true},
                                                      {dir.filePath("dangling"), false},
                                                      {dir.filePath("none"), false}};
    for (const auto& [port, present] : cases)
        EXPECT_EQ(USBSeries::PortPresent(ports, port), present) << port.toStdString();
}

} // namespace
