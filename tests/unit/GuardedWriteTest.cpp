#include "backup/BackupStore.h"
#include "backup/ConfigChanges.h"
#include "config/TConfig.h"
#include "platform/QtSerialPort.h"
#include "usblink/GuardedWrite.h"
#include "usblink/TUSBLink.h"

#include "Kavor2Emulator.h"
#include "QtPrinters.h"
#include "RecordingOperationView.h"
#include "RecordingPrompter.h"
#include "TempSettings.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

namespace {

const QString Question = QStringLiteral("Предупреждение: Записать в устройство текущий набор параметров?");

// The device's configuration as its state holds it, decoded the way a read decodes every reply.
TConfig heldBy(const Kavor2Emulator& device) {
    TConfig config = ConfigChanges::ReadTarget();
    QStringList codes;
    config.GetReadCodes(codes);
    for (const QString& code : codes)
        EXPECT_TRUE(config.ApplyReply(code, device.value(code))) << code.toStdString();
    return config;
}

// Whether the device got the restart command: it is sent without a reply, so it may still be on its way.
bool restarted(const Kavor2Emulator& device) {
    const QDeadlineTimer deadline(5000);
    while (!device.commandLog().contains("#S") && !deadline.hasExpired())
        QThread::msleep(5);
    return device.commandLog().constLast() == "#S";
}

QStringList fileLines(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).split("\r\n", Qt::SkipEmptyParts)
                                          : QStringList();
}

class GuardedWriteOnEmulator : public ::testing::Test {
protected:
    void SetUp() override {
        TempSettings::clear();
        TUSBLink::FoundPort.clear();
    }

    Kavor2Emulator& device(const QStringList& faults = {}) {
        Kavor2Options options;
        options.faults = faults;
        m_device = std::make_unique<Kavor2Emulator>(options);
        return *m_device;
    }

    // Writes `config` to the device through a connected link, with backups into `folder`.
    bool write(const TConfig& config, GuardedWrite::Options options = {}, const QString& folder = QString()) {
        TUSBLink link(std::make_unique<QtSerialPort>(), view, prompter, {QStringLiteral("Авто"), m_device->portPath()});
        EXPECT_TRUE(link.Connect(1));
        const BackupStore store(folder.isEmpty() ? backupFolder() : folder);
        GuardedWrite guarded(link, prompter, store, options);
        const bool written = guarded.Run(config);
        backupPath = guarded.BackupPath();
        return written;
    }

    QString backupFolder() const { return m_dir.filePath(QStringLiteral("backups")); }

    // The device's own configuration with the changes given in the tree's form.
    TConfig changed(const std::vector<std::pair<const char*, const char*>>& values) {
        TConfig config = heldBy(*m_device);
        for (const auto& [code, value] : values)
            EXPECT_TRUE(config.SetValue(code, value, 0)) << code;
        return config;
    }

    TempSettings m_settings;
    QTemporaryDir m_dir;
    std::unique_ptr<Kavor2Emulator> m_device;
    RecordingOperationView view;
    RecordingPrompter prompter;
    QString backupPath;
};

TEST_F(GuardedWriteOnEmulator, KeepsWhatTheDeviceHeldListsTheChangesWritesChecksAndRestarts) {
    Kavor2Emulator& d = device();
    d.setValue("M20", "24");
    d.setValue("G03", "интернет");
    d.setValue("S01", "192,168,0,1");
    const TConfig before = heldBy(d);
    // A level-2 parameter of the file does not hide the device's value from the backup.
    TConfig config = changed({{"M20", "012"}, {"M03", "1"}, {"G03", "internet.ru"}});
    ASSERT_TRUE(config.SetAccess("M06-1", alNoRead));
    prompter.expectQuestion(true);

    EXPECT_TRUE(write(config));

    EXPECT_EQ(prompter.texts(), QStringList());
    EXPECT_EQ(prompter.questions, QStringList{Question});
    EXPECT_EQ(prompter.questionDetails, QStringList{"Период тестовых сообщений (ч): 24 → 12\n"
                                                    "Идентиф. транслируемых сообщений: Принятый из УОО → Собственный\n"
                                                    "APN сервер: интернет → internet.ru"});
    // Sent as the file has it, read back as the same number: no difference.
    EXPECT_EQ(d.value("M20"), "012");
    EXPECT_TRUE(restarted(d));

    // The backup is named by the device's MAC address and loads as what the device held, levels 0, unfixed.
    EXPECT_TRUE(
        QFileInfo(backupPath)
            .fileName()
            .contains(QRegularExpression(R"(^\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d Kavor-II 00-73-11-40-00-01\.kcf$)")))
        << backupPath.toStdString();
    TConfig backup;
    QString password;
    bool fixed = true;
    ASSERT_TRUE(backup.LoadFromFile(backupPath, password, fixed, prompter));
    EXPECT_FALSE(fixed);
    for (const TConfigLine& line : before.Lines()) {
        int level = -1;
        EXPECT_EQ(backup.GetValue(line.code, &level), before.GetValue(line.code)) << line.code.toStdString();
        EXPECT_EQ(level, 0) << line.code.toStdString();
    }
}

TEST_F(GuardedWriteOnEmulator, TheChangeListNamesWhatDiffersAndOnlyThat) {
    const struct {
        const char* name;
        std::vector<std::pair<const char*, const char*>> values;
        QString details;
    } cases[] = {
        {"nothing", {}, "Устройство уже содержит эти значения."},
        // The same value in another form the device takes the same is no change.
        {"equivalent form", {{"M20", "00"}}, "Устройство уже содержит эти значения."},
        {"three parameters",
         {{"M20", "12"}, {"S02", "10.1.2.3"}, {"I01", "9F0C"}},
         "Период тестовых сообщений (ч): 0 → 12\nСобственный идентификатор: 1234 → 9F0C\n"
         "Сервер Ethernet 2: (пусто) → 10.1.2.3"},
    };
    for (const auto& c : cases) {
        device();
        prompter = RecordingPrompter();
        // Declined: nothing is written, the backup stays.
        EXPECT_FALSE(write(changed(c.values)));
        EXPECT_EQ(prompter.questionDetails, QStringList{c.details}) << c.name;
        EXPECT_TRUE(m_device->commandLog().filter(QRegularExpression("^#[WS]")).isEmpty()) << c.name;
        EXPECT_TRUE(QFile::exists(backupPath)) << c.name;
    }
}

TEST_F(GuardedWriteOnEmulator, ADeviceThatDoesNotKeepAValueFailsTheWriteWithoutARestart) {
    for (const QString fault : {"ignore-write=M20", "change-read=M20"}) {
        Kavor2Emulator& d = device({fault});
        prompter = RecordingPrompter();
        prompter.expectQuestion(true);
        EXPECT_FALSE(write(changed({{"M20", "12"}})));
        EXPECT_EQ(prompter.texts(), QStringList{"Ошибка проверки записи: параметр 'Период тестовых сообщений (ч)'"})
            << fault.toStdString();
        EXPECT_FALSE(d.commandLog().contains("#S")) << fault.toStdString();
        EXPECT_TRUE(QFile::exists(backupPath)) << fault.toStdString();

        // Unchecked, the same device passes for written.
        prompter = RecordingPrompter();
        prompter.expectQuestion(true);
        EXPECT_TRUE(write(changed({{"M20", "12"}}), {true, false}));
        EXPECT_TRUE(restarted(d)) << fault.toStdString();
    }
}

TEST_F(GuardedWriteOnEmulator, SeveralDifferencesAreCounted) {
    device({"ignore-write=M20", "ignore-write=G03"});
    prompter.expectQuestion(true);
    EXPECT_FALSE(write(changed({{"M20", "12"}, {"G03", "internet.ru"}})));
    EXPECT_EQ(prompter.texts(),
              QStringList{"Ошибка проверки записи: параметр 'Период тестовых сообщений (ч)' (всего расхождений: 2)"});
}

TEST_F(GuardedWriteOnEmulator, AConfigurationThatDoesNotDecodeIsKeptAsTheRepliesReceived) {
    Kavor2Emulator& d = device();
    const TConfig config = changed({});
    // One value more than the parameter has: the read cannot take it, the backup still must.
    d.setValue("M02", "1,2");
    prompter.expectQuestion(false);
    EXPECT_FALSE(write(config));
    ASSERT_TRUE(backupPath.endsWith(" Kavor-II 00-73-11-40-00-01.txt")) << backupPath.toStdString();
    const QStringList lines = fileLines(backupPath);
    QStringList codes;
    ConfigChanges::ReadTarget().GetReadCodes(codes);
    ASSERT_EQ(lines.size(), codes.size() + 1);
    EXPECT_EQ(lines.filter("#RM02 1,2"), QStringList{"#RM02 1,2"});
    EXPECT_EQ(lines.constLast(), "#RI03 64,0,1");
}

TEST_F(GuardedWriteOnEmulator, ABackupThatCannotBeWrittenStopsTheWriteBeforeAnyCommandChangesTheDevice) {
    Kavor2Emulator& d = device();
    // A folder below a regular file can never be made.
    QFile blocker(m_dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString folder = blocker.fileName() + "/backups";

    EXPECT_FALSE(write(changed({{"M20", "12"}}), {}, folder));

    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_TRUE(prompter.texts().first().startsWith(folder + "/")) << prompter.texts().first().toStdString();
    EXPECT_TRUE(prompter.texts().first().contains("Не удалось записать резервную копию"));
    EXPECT_EQ(prompter.questions, QStringList());
    EXPECT_TRUE(d.commandLog().filter(QRegularExpression("^#[WS]")).isEmpty())
        << d.commandLog().join(' ').toStdString();

    // Without a backup the same write goes ahead.
    prompter = RecordingPrompter();
    prompter.expectQuestion(true);
    EXPECT_TRUE(write(changed({{"M20", "12"}}), {false, true}, folder));
    EXPECT_EQ(backupPath, QString());
}

} // namespace
