// kavorctl's device, avr and firmware commands, run as the built program against the standalone emulators
// on pseudo-terminals, through the same serial code the desktop program uses.
#include "FakeToolState.h"
#include "KavorctlFixture.h"
#include "RecordLines.h"

#include "programming/FirmwareImage.h"
#include "programming/KavorChip.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#include <csignal>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A standalone emulator for the life of a test; it prints the path of its port on its first line.
class Emulator {
public:
    Emulator(const QString& program, const QStringList& arguments) {
        m_process.start(program, arguments);
        const QDeadlineTimer deadline(10000);
        while (!m_process.canReadLine() && !deadline.hasExpired() && m_process.state() != QProcess::NotRunning)
            m_process.waitForReadyRead(100);
        m_port = QString::fromUtf8(m_process.readLine()).trimmed();
        EXPECT_FALSE(m_port.isEmpty()) << m_process.readAllStandardError().toStdString();
    }
    ~Emulator() {
        m_process.terminate();
        m_process.waitForFinished(10000);
    }
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    const QString& port() const { return m_port; }

private:
    QProcess m_process;
    QString m_port;
};

QStringList fileLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

const QString Version = QStringLiteral("Kavor-II:  версия v2.07\n");
const QString WriteQuestion = QStringLiteral("Записать в устройство текущий набор параметров? Да (--yes)\n");
const QString Unchanged = QStringLiteral("Устройство уже содержит эти значения.\n");

class KavorctlDevice : public KavorctlFixture {
protected:
    // A second-generation device; what it received is listed in the log, one line each.
    Emulator& device(const QStringList& faults = {}) {
        QStringList arguments{"--log", path("device.log")};
        for (const QString& fault : faults)
            arguments << "--fault" << fault;
        m_device = std::make_unique<Emulator>(KAVOR2_EMULATOR_PATH, arguments);
        return *m_device;
    }
    QStringList deviceLog() const { return fileLines(path("device.log")); }

    // A device command on the emulator's port; the second must succeed with nothing but its result.
    Outcome onDevice(const QStringList& arguments) { return kavorctl(deviceCommand(arguments)); }
    QString okOnDevice(const QStringList& arguments) { return ok(deviceCommand(arguments)); }
    QStringList deviceCommand(const QStringList& arguments) const {
        return QStringList{"device", "--port", m_device->port()} + arguments;
    }

    QVariant setting(const QString& name) const { return QSettings(settingsPath(), QSettings::IniFormat).value(name); }
    void setSetting(const QString& name, const QVariant& value) const {
        QSettings(settingsPath(), QSettings::IniFormat).setValue(name, value);
    }

    std::unique_ptr<Emulator> m_device;
};

// Devices replugged at one link: a series writes each one as it comes, with the next MAC address, one line
// per device on standard output and in the record. The emulator unplugs after the lines one series write
// takes, counted on a first device.
TEST_F(KavorctlDevice, SeriesWritesEachNewDeviceWithTheNextMacAndRecordsIt) {
    device();
    ASSERT_EQ(onDevice({"read", "-o", "site.kcf"}).status, 0);
    const qsizetype linesBefore = deviceLog().size();
    const Outcome first = kavorctl({"series", "site.kcf", "--port", m_device->port(), "--yes", "--count", "1", "--mac",
                                    "next", "--record", "series.csv"});
    ASSERT_EQ(first.status, 0) << first.err.toStdString();
    EXPECT_EQ(first.out, "1\t00:73:11:40:00:02\tok\n");
    const qsizetype linesPerDevice = deviceLog().size() - linesBefore;

    const Emulator bench(KAVOR2_EMULATOR_PATH, {"--link", path("ttyACM-bench"), "--replug-after",
                                                QString::number(linesPerDevice), "--replug-pause-ms", "300"});
    const Outcome run = kavorctl({"series", "site.kcf", "--port", bench.port(), "--yes", "--count", "3", "--mac",
                                  "next", "--record", "series.csv"});

    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "1\t00:73:11:40:00:03\tok\n2\t00:73:11:40:00:04\tok\n3\t00:73:11:40:00:05\tok\n");
    EXPECT_TRUE(run.err.endsWith("Готово: 3, ошибок: 0\n")) << run.err.toStdString();
    EXPECT_EQ(setting("LastMACAddr").toInt(), 0x400005);
    const QStringList record = RecordLines(path("series.csv"));
    ASSERT_EQ(record.size(), 5) << record.join('\n').toStdString();
    // Each replugged device had its own serial number before it was written.
    QStringList before;
    for (const QString& line : record.mid(2))
        before.append(line.section(u';', 4, 4));
    EXPECT_EQ(before, QStringList({"00:73:11:41:00:01", "00:73:11:41:00:02", "00:73:11:41:00:03"}));
}

// Ctrl+C in the middle of a device's write: the device is written to its end (restarted) and recorded, the
// series ends there with its status, and no next device is waited for.
TEST_F(KavorctlDevice, CtrlCEndsTheSeriesOnceTheDeviceInHandIsRecorded) {
    device();
    ASSERT_EQ(onDevice({"read", "-o", "site.kcf"}).status, 0);
    const Emulator bench(KAVOR2_EMULATOR_PATH, {"--link", path("ttyACM-ctrlc"), "--latency-ms", "10", "--log",
                                                path("bench.log"), "--replug-after", "1000"});
    QProcess series;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", path("config"));
    environment.insert("XDG_DATA_HOME", path("data"));
    series.setProcessEnvironment(environment);
    series.setWorkingDirectory(path(""));
    series.start(KAVORCTL_PATH, {"series", "site.kcf", "--port", bench.port(), "--yes", "--record", "series.csv"});
    const QDeadlineTimer writing(20000);
    while (fileLines(path("bench.log")).size() < 5 && !writing.hasExpired())
        series.waitForFinished(10);
    ASSERT_EQ(series.state(), QProcess::Running);
    ::kill(pid_t(series.processId()), SIGINT);

    ASSERT_TRUE(series.waitForFinished(20000));
    EXPECT_EQ(series.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(series.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(series.readAllStandardOutput()), "1\t\tok\n");
    EXPECT_EQ(fileLines(path("bench.log")).constLast(), "#S");
    EXPECT_EQ(RecordLines(path("series.csv")).size(), 2);
}

// At a link of its own: a terminal's own number goes back to the system and may serve another test at once.
TEST_F(KavorctlDevice, WaitEndsWhenThePortAppearsOrGoesAndFailsAtItsTimeout) {
    const QString port = path("ttyACM-wait");
    auto bench = std::make_unique<Emulator>(KAVOR2_EMULATOR_PATH, QStringList{"--link", port});
    EXPECT_EQ(ok({"device", "--port", port, "wait", "--timeout", "5"}), "");
    const Outcome stillThere = kavorctl({"device", "--port", port, "wait", "--gone", "--timeout", "0.3"});
    EXPECT_EQ(stillThere.status, 1);
    EXPECT_EQ(stillThere.err, "Время ожидания истекло\n");

    bench.reset();
    EXPECT_EQ(ok({"device", "--port", port, "wait", "--gone", "--timeout", "5"}), "");
    EXPECT_EQ(kavorctl({"device", "--port", port, "wait", "--timeout", "0.3"}).status, 1);
    EXPECT_EQ(kavorctl({"device", "wait"}).status, 2);
}

TEST_F(KavorctlDevice, WriteRecordsItsResultAndAFailedWriteSpendsNoMac) {
    device();
    ASSERT_EQ(onDevice({"read", "-o", "site.kcf"}).status, 0);
    const Outcome written = onDevice({"write", "site.kcf", "--yes", "--mac", "next", "--record", "record.csv"});
    EXPECT_EQ(written.status, 0) << written.err.toStdString();
    device({"err=M20"});
    const Outcome refused = onDevice({"write", "site.kcf", "--yes", "--mac", "next", "--record", "record.csv"});
    EXPECT_EQ(refused.status, 1);

    const QStringList record = RecordLines(path("record.csv"));
    ASSERT_EQ(record.size(), 3) << record.join('\n').toStdString();
    EXPECT_EQ(record.at(1).section(u';', 5, 5), "00:73:11:40:00:02");
    EXPECT_TRUE(record.at(1).endsWith(";ok")) << record.at(1).toStdString();
    EXPECT_EQ(record.at(2).section(u';', 5, 5), "");
    EXPECT_TRUE(record.at(2).section(u';', 8).startsWith("Ошибка")) << record.at(2).toStdString();
    EXPECT_EQ(setting("LastMACAddr").toInt(), 0x400002);
}

// A port this user may not open (its node made inaccessible; root runs kavorctl as nobody, since root may
// open anything): both generations say so after their designed prefixes, and how to put it right, naming
// the node's owner group.
TEST_F(KavorctlDevice, PortWithoutPermissionSaysWhichGroupToJoin) {
    const QString port = device().port();
    ASSERT_EQ(::chmod(QFile::encodeName(port).constData(), 0), 0);
    if (::geteuid() == 0) {
        m_childModifier = [] {
            constexpr uid_t nobody = 65534;
            if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
                ::_exit(127);
        };
    }
    const QString group = QFileInfo(port).group();
    ASSERT_FALSE(group.isEmpty());
    const QString advice = "Нет доступа к порту. Добавьте пользователя в группу " + group + " (sudo usermod -aG " +
                           group + " $USER) и войдите в систему заново.";
    const struct {
        QStringList arguments;
        QString lastMessage;
    } cases[] = {
        {{"device", "--port", port, "version"}, port + ": " + advice},
        {{"avr", "--programmer", "serial", "--port", port, "read", "-o", path("read.kcf"), "--yes"},
         "Открытие " + port + " - " + advice},
    };
    for (const auto& c : cases) {
        const Outcome run = kavorctl(c.arguments);
        EXPECT_EQ(run.status, 1) << c.arguments.join(' ').toStdString();
        const QStringList messages = run.err.split('\n', Qt::SkipEmptyParts);
        EXPECT_EQ(messages.isEmpty() ? QString() : messages.constLast(), c.lastMessage);
    }
}

TEST_F(KavorctlDevice, ReadWriteReadGivesTheSameFileAndTheDeviceKeepsWhatWasWritten) {
    device();
    Outcome run = onDevice({"read", "-o", "read.kcf"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, Version);
    EXPECT_EQ(run.out, QString());
    // Every parameter comes from the device, at level 0.
    const QStringList shown = ok({"show", "read.kcf"}).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(shown.size(), 3 + 51);
    EXPECT_EQ(shown.filter(QRegularExpression("^0\t")).size(), 51);
    EXPECT_TRUE(shown.contains("0\tI01\t1234\tСобственный идентификатор"));

    run = onDevice({"write", "read.kcf", "--yes"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(QRegularExpression("^" +
                                   QRegularExpression::escape(Unchanged + WriteQuestion + "Резервная копия: " +
                                                              path("data/Norvask/KavorSetup/backups/")) +
                                   R"(\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d Kavor-II 00-73-11-40-00-01\.kcf\n)" +
                                   QRegularExpression::escape(Version) + "$")
                    .match(run.err)
                    .hasMatch())
        << run.err.toStdString();
    // The device restarts after a good write, to take up the new values.
    EXPECT_EQ(deviceLog().constLast(), "#S");
    EXPECT_EQ(onDevice({"read", "-o", "again.kcf"}).status, 0);
    EXPECT_EQ(bytes("again.kcf"), bytes("read.kcf"));

    // Values of every kind reach the device and come back as they were written.
    QFile::copy(path("read.kcf"), path("site.kcf"));
    EXPECT_EQ(ok({"set", "site.kcf", "M06-1=Да", "M06-3=1", "M20=12", "P20=84951234567", "S03=10.0.0.1", "I01=12AB",
                  "G01=логин\u00A0", "G03=internet.ru", "M23-2=1", "N04=Получать от DHCP"}),
              QString());
    EXPECT_EQ(onDevice({"write", "site.kcf", "--yes"}).status, 0);
    EXPECT_EQ(onDevice({"read", "-o", "back.kcf"}).status, 0);
    EXPECT_EQ(ok({"diff", "site.kcf", "back.kcf"}), QString());
    EXPECT_EQ(bytes("back.kcf"), bytes("site.kcf"));
}

TEST_F(KavorctlDevice, ReadLikeAFileTakesItsLevelsAndKeepsWhatLevelTwoGuards) {
    device();
    EXPECT_EQ(onDevice({"read", "-o", "like.kcf"}).status, 0);
    EXPECT_EQ(ok({"set", "like.kcf", "M20=7:2", "P20=84951234567:1", "S03=10.0.0.9"}), QString());
    EXPECT_EQ(ok({"fix", "like.kcf", "--password", "pw"}), QString());

    EXPECT_EQ(onDevice({"read", "--like", "like.kcf", "-o", "read.kcf"}).status, 0);
    const QString text = ok({"export", "read.kcf"});
    EXPECT_TRUE(text.startsWith("generation 2\nfixed 1\npassword pw\n")) << text.toStdString();
    for (const char* line : {"\n2M20=7\n", "\n1P20= \n", "\n0S03= \n"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line;

    // A file fixed with a password is replaced by a read only with it, or by the same fixed configuration.
    const QByteArray fixed = bytes("like.kcf");
    const Outcome refused = onDevice({"read", "-o", "like.kcf"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "like.kcf\nКонфигурация в файле зафиксирована паролем; заменить ее можно только с ключом "
                           "--password\n");
    EXPECT_EQ(bytes("like.kcf"), fixed);
    EXPECT_EQ(onDevice({"read", "--like", "like.kcf", "-o", "like.kcf"}).status, 0);
    EXPECT_EQ(bytes("like.kcf"), bytes("read.kcf"));
    EXPECT_EQ(onDevice({"read", "-o", "like.kcf", "--password", "pw"}).status, 0);
    EXPECT_TRUE(ok({"export", "like.kcf"}).startsWith("generation 2\nfixed 0\n0M06-1=0\n"));

    // A configuration of the other generation is no pattern for this device, and no file for it.
    EXPECT_EQ(ok({"new", "--generation", "1", "-o", "one.kcf"}), QString());
    for (const QStringList& arguments :
         {QStringList{"read", "--like", "one.kcf", "-o", "x.kcf"}, QStringList{"write", "one.kcf", "--yes"}}) {
        const Outcome run = onDevice(arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "one.kcf\nКонфигурация в файле не для устройства \"Kavor-II\"\n");
    }
    EXPECT_FALSE(QFile::exists(path("x.kcf")));
    EXPECT_FALSE(deviceLog().contains("#S"));
}

TEST_F(KavorctlDevice, VersionJournalAndMacAddressCommandsPrintTheirResultAlone) {
    device();
    EXPECT_EQ(okOnDevice({"version"}), "2.07\n");
    EXPECT_EQ(okOnDevice({"journal"}), "12.03.24 08:15 Включение питания\n12.03.24 08:16 Взятие под охрану\n"
                                       "12.03.24 19:42 Тревога: вход 1\n12.03.24 19:50 Снятие с охраны\n");
    EXPECT_EQ(okOnDevice({"reboot"}), QString());
    EXPECT_EQ(deviceLog().constLast(), "#S");

    // "next" proposes the address after the last one written, and only a higher one is remembered.
    const struct {
        const char* given;
        const char* written;
        int lastSerial;
    } writes[] = {
        {"next", "00:73:11:40:00:02", 0x400002},
        {"next", "00:73:11:40:00:03", 0x400003},
        {"00:73:11:00:00:05", "00:73:11:00:00:05", 0x400003},
        {" 00:73:11:ab:cd:ef", "00:73:11:AB:CD:EF", 0xABCDEF},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.given);
        EXPECT_EQ(okOnDevice({"mac-write", w.given}), QString(w.written) + "\n");
        EXPECT_EQ(okOnDevice({"mac-read"}), QString(w.written) + "\n");
        EXPECT_EQ(setting("LastMACAddr").toInt(), w.lastSerial);
    }

    // An address refused is never sent.
    const int linesBefore = int(deviceLog().size());
    for (const auto& [given, message] : {std::pair{"00:73:11:40:00", "Ошибка ввода MAC-адреса"},
                                         std::pair{"01:73:11:00:00:01", "Недопустимое значение MAC-адреса"}}) {
        const Outcome run = onDevice({"mac-write", given});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, QString::fromUtf8(message) + "\n");
        EXPECT_EQ(run.out, QString());
    }
    EXPECT_EQ(deviceLog().size(), linesBefore);
}

TEST_F(KavorctlDevice, AutomaticPortFindsTheDeviceWhereItWasFoundBefore) {
    const Outcome none = kavorctl({"device", "version"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "Kavor-II не найден\n");

    device();
    setSetting("FindKavors", QString("/nonexistent/ttyACM0\r\n" + m_device->port() + "\r\n"));
    EXPECT_EQ(ok({"device", "version"}), "2.07\n");
    EXPECT_EQ(ok({"device", "--port", "auto", "mac-read"}), "00:73:11:40:00:01\n");
}

// The backups of one device, as `kavorctl backups --device` lists them: generation, device and path.
QStringList listedBackups(const QString& listing) {
    QStringList rows;
    for (const QString& line : listing.split(u'\n', Qt::SkipEmptyParts))
        rows.append(line.section(u'\t', 1));
    return rows;
}

TEST_F(KavorctlDevice, DiffShowsTheChangesWriteKeepsABackupAndBackupsListsIt) {
    device();
    ASSERT_EQ(onDevice({"read", "-o", "held.kcf"}).status, 0);
    QFile::copy(path("held.kcf"), path("site.kcf"));
    ASSERT_EQ(ok({"set", "site.kcf", "M20=12", "S02=10.1.2.3", "I01=9F0C"}), QString());
    const QString changes = "Период тестовых сообщений (ч): 0 → 12\nСобственный идентификатор: 1234 → 9F0C\n"
                            "Сервер Ethernet 2: (пусто) → 10.1.2.3\n";

    // A diff reads and writes nothing, whatever it finds.
    EXPECT_EQ(okOnDevice({"diff", "site.kcf"}), changes);
    EXPECT_EQ(okOnDevice({"diff", "held.kcf"}), Unchanged);
    EXPECT_EQ(deviceLog().filter(QRegularExpression("^#[WS]")), QStringList());
    EXPECT_EQ(ok({"backups"}), QString());

    // Without --yes the changes are shown, the device is kept and nothing written.
    Outcome run = onDevice({"write", "site.kcf"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.startsWith(changes + "Записать в устройство текущий набор параметров? Нет"))
        << run.err.toStdString();
    EXPECT_EQ(deviceLog().filter(QRegularExpression("^#[WS]")), QStringList());
    const QString backup = ok({"backups"}).section(u'\t', 3).trimmed();
    EXPECT_TRUE(QFile::exists(backup)) << backup.toStdString();
    EXPECT_EQ(ok({"diff", "held.kcf", backup}), QString());

    run = onDevice({"write", "site.kcf", "--yes", "--no-backup"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, changes + WriteQuestion + Version);
    EXPECT_EQ(onDevice({"write", "held.kcf", "--yes"}).status, 0);
    const QString listing = ok({"backups", "--device", "00:73:11:40:00:01"});
    EXPECT_EQ(listedBackups(listing).size(), 2) << listing.toStdString();
    // The newest first: what the device held before the last write, the site's configuration.
    EXPECT_EQ(ok({"diff", "site.kcf", listing.section(u'\n', 0, 0).section(u'\t', 3)}), QString());
    EXPECT_EQ(listedBackups(listing).constLast(), "Kavor-II\t00-73-11-40-00-01\t" + backup);
    EXPECT_EQ(ok({"backups", "--device", "ident 1234"}), QString());
}

TEST_F(KavorctlDevice, AWriteThatCannotKeepItsBackupOrIsNotKeptByTheDeviceFails) {
    device({"ignore-write=M20"});
    ASSERT_EQ(onDevice({"read", "-o", "held.kcf"}).status, 0);
    QFile::copy(path("held.kcf"), path("site.kcf"));
    ASSERT_EQ(ok({"set", "site.kcf", "M20=12"}), QString());

    // The data folder cannot be made: the write stops before its first command that changes the device.
    write("data", "a file where the folder should be");
    Outcome run = onDevice({"write", "site.kcf", "--yes"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.startsWith(path("data/Norvask/KavorSetup/backups/"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("Не удалось записать резервную копию")) << run.err.toStdString();
    EXPECT_EQ(deviceLog().filter(QRegularExpression("^#[WS]")), QStringList());

    run = onDevice({"write", "site.kcf", "--yes", "--no-backup"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("Ошибка проверки записи: параметр 'Период тестовых сообщений (ч)'\n"))
        << run.err.toStdString();
    EXPECT_FALSE(deviceLog().contains("#S"));
    // Unchecked, the device passes for written and restarts.
    run = onDevice({"write", "site.kcf", "--yes", "--no-backup", "--no-verify"});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(deviceLog().constLast(), "#S");
}

// Every failure ends with the program's message and status 1, a read leaves no file and a write that
// failed leaves the device running as it was.
TEST_F(KavorctlDevice, FaultsEndWithTheProgramsMessageAndStatusOne) {
    device();
    ASSERT_EQ(onDevice({"read", "-o", "good.kcf"}).status, 0);
    QFile::copy(path("good.kcf"), path("changed.kcf"));
    ASSERT_EQ(ok({"set", "changed.kcf", "M20=12"}), QString());
    const QString Changed = "Период тестовых сообщений (ч): 0 → 12\n";
    const struct {
        QStringList faults;
        QStringList arguments;
        QString message;
        bool rebooted;
    } cases[] = {
        {{"err=M20"}, {"read", "-o", "x.kcf"}, "Ошибка #ERR выполнения команды #RM20\n", false},
        // The write reads the device first: a parameter it cannot read stops it before the question.
        {{"err=M20"}, {"write", "good.kcf", "--yes"}, "Ошибка #ERR выполнения команды #RM20\n" + Version, false},
        {{"ignore-write=M20"},
         {"write", "changed.kcf", "--yes", "--no-backup"},
         Changed + WriteQuestion + "Ошибка проверки записи: параметр 'Период тестовых сообщений (ч)'\n" + Version,
         false},
        {{"err=V"}, {"read", "-o", "x.kcf"}, "Ошибка #ERR чтения версии\n", false},
        // A version answered with another text is reported, and the device is written all the same.
        {{"err=V"},
         {"write", "good.kcf", "--yes", "--no-backup"},
         "Ошибка #ERR чтения версии\nУстройство уже содержит эти значения.\n" + WriteQuestion,
         true},
        {{"err=MAC"}, {"mac-write", "next"}, "Ошибка #ERR записи MAC-адреса\n", false},
        {{"macreply=64,0"}, {"mac-read"}, "Ошибка в результате чтения MAC-адреса\n", false},
        {{"silent"}, {"journal"}, "Ошибка  чтения журнала\n", false},
        {{"hangup=2"}, {"read", "-o", "x.kcf"}, "Устройство отключено\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.faults + c.arguments).join(' ').toStdString());
        device(c.faults);
        const Outcome run = onDevice(c.arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(run.out, QString());
        EXPECT_EQ(deviceLog().contains("#S"), c.rebooted);
    }
    EXPECT_FALSE(QFile::exists(path("x.kcf")));
    EXPECT_FALSE(setting("LastMACAddr").isValid());

    const Outcome missing = kavorctl({"device", "--port", path("nothing"), "version"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.err.startsWith(path("nothing") + ": ")) << missing.err.toStdString();
}

// A file keeps values not set, a device takes none for a number, a choice or the identifier: the write names
// the first and counts the others before any question, and nothing reaches the device.
TEST_F(KavorctlDevice, WriteRefusesValuesNotSetBeforeSendingAnything) {
    device();
    ASSERT_EQ(onDevice({"read", "-o", "good.kcf"}).status, 0);
    EXPECT_EQ(ok({"set", "good.kcf", "M20=", "M12=", "S01="}), QString());
    device();
    const Outcome run = onDevice({"write", "good.kcf", "--yes"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, QString("Недопустимое значение параметра 'Период тестовых сообщений (ч)' и ещё 1 "
                               "незаполненный параметр\n"));
    EXPECT_EQ(deviceLog(), QStringList());
}

// A link that fails at the version step ends the read or write with that one message; nothing more is sent.
TEST_F(KavorctlDevice, ALinkFailingAtTheVersionEndsTheCommandWithItsOneMessage) {
    device();
    ASSERT_EQ(onDevice({"read", "-o", "good.kcf"}).status, 0);
    const QList<QStringList> commands{{"read", "-o", "x.kcf"}, {"write", "good.kcf", "--yes"}};
    const struct {
        QStringList faults;
        QString message;
    } cases[] = {
        {{"silent"}, "Ошибка  чтения версии\n"},
        {{"hangup=1"}, "Устройство отключено\n"},
    };
    for (const auto& c : cases) {
        for (const QStringList& arguments : commands) {
            SCOPED_TRACE((c.faults + arguments).join(' ').toStdString());
            device(c.faults);
            const Outcome run = onDevice(arguments);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, c.message);
            EXPECT_EQ(deviceLog(), QStringList({"#V"}));
        }
    }
    EXPECT_FALSE(QFile::exists(path("x.kcf")));

    const QString missing = path("nothing");
    for (const QStringList& arguments : commands) {
        const Outcome run = kavorctl(QStringList{"device", "--port", missing} + arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err.count(missing + ": "), 1) << run.err.toStdString();
    }
}

const QString WriteDone = QStringLiteral("Записать текущую конфигурацию в коммуникатор? Да (--yes)\n"
                                         "Запись завершена\n"
                                         "Kavor: Версия 7.0,  Mega328P\n");
const QString ReadDone = QStringLiteral("Микросхема будет стерта, продолжить? Да (--yes)\n"
                                        "Чтение конфигурации завершено\nВерсия 7.0\nMega328P\n");

class KavorctlAvr : public KavorctlFixture {
protected:
    Outcome onProgrammer(const QString& port, const QStringList& arguments, const QByteArray& input = {}) {
        return kavorctl(QStringList{"avr", "--programmer", "serial", "--port", port} + arguments, input);
    }
    Outcome throughTool(const QStringList& tool, const QStringList& arguments) {
        return kavorctl(QStringList{"avr", "--programmer", "isp"} + tool + arguments);
    }

    // A new first-generation configuration with what the checks before writing ask for.
    void writableConfiguration(const QString& name) {
        EXPECT_EQ(ok({"new", "--generation", "1", "-o", name}), QString());
        EXPECT_EQ(ok({"set", name, "$01=3", "$25=89161234567", "$11=84951234567", "$28=internet.ru", "S03=10.0.0.1",
                      "$21=1"}),
                  QString());
    }

    // The fake tools' chip, a blank ATmega328P, and where each run of them is logged.
    void blankFakeChip() {
        FakeToolState::save(fakeState(), EmulatedAvrChip("m328p"));
        QFile::remove(fakeState() + ".log");
        setEnvironment("KAVOR_FAKE_TOOL_STATE", fakeState());
    }
    QString fakeState() const { return path("chip"); }
    QStringList fakeRuns() const { return fileLines(fakeState() + ".log"); }
};

// The write takes some 10 to 20 seconds of pauses the programmer protocol mandates: one write and one read.
// The chip kinds are each written and read through the same operations in the programming tests.
TEST_F(KavorctlAvr, WriteThenReadGivesTheSameConfigurationAndNothingHappensUnasked) {
    // The device's firmware stores its format version at its first start after the write.
    Emulator programmer(AVR910_EMULATOR_PATH,
                        {"--chip", "m328p", "--firmware-version", "70", "--log", path("programmer.log")});
    const auto erases = [this] { return fileLines(path("programmer.log")).filter(QRegularExpression("^e")).size(); };

    // A blank chip holds no configuration: no file of doubtful values is written.
    Outcome run = onProgrammer(programmer.port(), {"read", "-o", "blank.kcf", "--yes"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Микросхема будет стерта, продолжить? Да (--yes)\nОшибка контрольной суммы\n");
    EXPECT_FALSE(QFile::exists(path("blank.kcf")));
    const qsizetype erasesBefore = erases();

    EXPECT_EQ(ok({"new", "--generation", "1", "-o", "defaults.kcf"}), QString());
    // The checks before writing refuse the built-in defaults, which name no phone, before any erase.
    run = onProgrammer(programmer.port(), {"write", "defaults.kcf", "--yes"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Записать текущую конфигурацию в коммуникатор? Да (--yes)\n"
                       "Включена связь по ГТС, но не указан ни один телефонный номер ГТС\n");
    writableConfiguration("one.kcf");
    // Neither question is answered yes without --yes.
    for (const QStringList& arguments : {QStringList{"write", "one.kcf"}, QStringList{"read", "-o", "x.kcf"}}) {
        run = onProgrammer(programmer.port(), arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.endsWith(" Нет: ответ «да» дает ключ --yes\nОперация прервана\n")) << run.err.toStdString();
    }
    EXPECT_EQ(erases(), erasesBefore);
    EXPECT_FALSE(QFile::exists(path("x.kcf")));

    run = onProgrammer(programmer.port(), {"write", "one.kcf", "--yes", "--new-sim"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, WriteDone);
    EXPECT_EQ(run.out, QString());
    run = onProgrammer(programmer.port(), {"read", "-o", "back.kcf", "--yes"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, ReadDone);
    EXPECT_EQ(ok({"diff", "one.kcf", "back.kcf"}), QString());
    EXPECT_EQ(bytes("back.kcf"), bytes("one.kcf"));
}

TEST_F(KavorctlAvr, AWriteKeepsWhatTheChipHeldAndDoesNotStartWhenItCannot) {
    Emulator programmer(AVR910_EMULATOR_PATH, {"--chip", "m328p", "--log", path("programmer.log")});
    writableConfiguration("one.kcf");

    write("data", "a file where the folder should be");
    Outcome run = onProgrammer(programmer.port(), {"write", "one.kcf", "--yes"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains(path("data/Norvask/KavorSetup/backups"))) << run.err.toStdString();
    // Nothing but the question went before: not even the chip's signature was read.
    EXPECT_EQ(fileLines(path("programmer.log")), QStringList());

    QFile::remove(path("data"));
    EXPECT_EQ(onProgrammer(programmer.port(), {"write", "one.kcf", "--yes"}).status, 0);
    EXPECT_EQ(listedBackups(ok({"backups"})).size(), 1);
    EXPECT_TRUE(listedBackups(ok({"backups"})).constFirst().startsWith("Kavor\tunknown\t"));
    EXPECT_TRUE(listedBackups(ok({"backups"})).constFirst().endsWith(".eep"));
    EXPECT_EQ(onProgrammer(programmer.port(), {"write", "one.kcf", "--yes", "--no-backup"}).status, 0);
    EXPECT_EQ(listedBackups(ok({"backups"})).size(), 1);
}

// The AVR ISP MkII through each of its tools: the fakes keep their chip in a state file between runs, the
// real avrdude drives the programmer emulator.
TEST_F(KavorctlAvr, WriteThenReadThroughEachToolGivesTheSameConfiguration) {
    writableConfiguration("one.kcf");
    // The device's firmware stores its format version at its first start after the write: the emulator
    // plays that itself, the test does it for the fakes' chip.
    Emulator programmer(AVR910_EMULATOR_PATH, {"--chip", "m328p", "--firmware-version", "70"});
    const QString avrdude = QStandardPaths::findExecutable("avrdude");
    ASSERT_FALSE(avrdude.isEmpty()) << "avrdude is missing; scripts/test installs it";
    ASSERT_TRUE(QDir(path(".")).mkdir("tools"));
    ASSERT_TRUE(QFile::link(FAKE_ATPROGRAM_PATH, path("tools/atprogram.exe")));
    const struct {
        const char* name;
        QStringList tool;
        bool fake;
    } tools[] = {
        {"STK500", {"--tool", FAKE_STK500_PATH}, true},
        // A path relative to the current folder, the clock left at its default.
        {"atprogram", {"--tool", "tools/atprogram.exe"}, true},
        {"avrdude",
         {"--tool", avrdude, "--tool-args", "-c avr910 -P " + programmer.port() + " -x devcode=0x74"},
         false},
    };
    for (const auto& t : tools) {
        SCOPED_TRACE(t.name);
        if (t.fake)
            blankFakeChip();
        Outcome run = throughTool(t.tool, {"write", "one.kcf", "--yes", "--new-sim"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, WriteDone);
        EXPECT_EQ(run.out, QString());
        if (t.fake) {
            EmulatedAvrChip chip = FakeToolState::load(fakeState());
            chip.startFirmware(70);
            FakeToolState::save(fakeState(), chip);
        }
        const QString back = QString("back-%1.kcf").arg(t.name);
        run = throughTool(t.tool, {"read", "-o", back, "--yes"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, ReadDone);
        EXPECT_EQ(run.out, QString());
        EXPECT_EQ(bytes(back), bytes("one.kcf"));
    }
    // atprogram was given the setup panel's default clock on every run.
    const QStringList runs = fakeRuns();
    EXPECT_FALSE(runs.isEmpty());
    EXPECT_EQ(runs.filter("[-cl] [2mhz]").size(), runs.size()) << runs.join('\n').toStdString();
}

TEST_F(KavorctlAvr, FailuresBeforeTheChipEndWithTheirMessage) {
    EXPECT_EQ(ok({"new", "--generation", "2", "-o", "two.kcf"}), QString());
    writableConfiguration("one.kcf");
    blankFakeChip();
    // A tool that would run, but under a name that is none of the tools'.
    ASSERT_TRUE(QFile::link(FAKE_STK500_PATH, path("programmer.exe")));
    const struct {
        QStringList arguments;
        QString fakeToolFault;
        QString message;
    } cases[] = {
        // Refused before the question and before any tool runs.
        {{"--programmer", "isp", "--tool", path("programmer.exe"), "write", "one.kcf", "--yes"},
         {},
         "Неизвестная программа для программирования\n"},
        {{"--programmer", "isp", "--tool", FAKE_ATPROGRAM_PATH, "--speed", "8mhz", "read", "-o", "x.kcf", "--yes"},
         "noprogrammer",
         "Программатор AVR ISP не найден\n"},
        // avrdude, found in PATH, with the default options looks for an AVR ISP MkII on USB, and there is none.
        {{"--programmer", "isp", "--tool", "avrdude", "read", "-o", "x.kcf", "--yes"},
         {},
         "Программатор AVR ISP не найден\n"},
        {{"--programmer", "isp", "--tool", FAKE_STK500_PATH, "write", "one.kcf", "--yes"},
         "noprogmode",
         "Записать текущую конфигурацию в коммуникатор? Да (--yes)\n"
         "Не могу включить режим программирования, возможно устройство отключено\n"},
        {{"--programmer", "serial", "--port", "ttyUSB0", "write", "two.kcf", "--yes"},
         {},
         "two.kcf\nКонфигурация в файле не для устройства \"Kavor\"\n"},
        {{"--programmer", "serial", "--port", path("nothing"), "read", "-o", "x.kcf", "--yes"},
         {},
         "Открытие " + path("nothing") + " - "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        setEnvironment("KAVOR_FAKE_TOOL_FAULT", c.fakeToolFault);
        const Outcome run = kavorctl(QStringList{"avr"} + c.arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.startsWith(c.message)) << run.err.toStdString();
        EXPECT_EQ(run.out, QString());
    }
    EXPECT_FALSE(QFile::exists(path("x.kcf")));
    // Each fault ended the operation at its first run of the tool, atprogram's with the clock asked for; the
    // unknown tool never ran.
    const QStringList runs = fakeRuns();
    ASSERT_EQ(runs.size(), 2);
    EXPECT_TRUE(runs[0].contains("[-cl] [8mhz]")) << runs[0].toStdString();
}

const QString SeriesQuestion =
    QStringLiteral("Записать в каждое подключаемое устройство текущий набор параметров? Да (--yes)\n");

// The workplace swaps the device after each write; the ATmega8's smaller flash keeps the writes short.
TEST_F(KavorctlAvr, SeriesWritesADeviceForEachInputLineUntilTheCountOrTheEndOfInput) {
    Emulator programmer(AVR910_EMULATOR_PATH,
                        {"--chip", "m8", "--swap-after-writes", "1", "--log", path("programmer.log")});
    writableConfiguration("one.kcf");
    EXPECT_EQ(ok({"set", "one.kcf", "$07=0"}), QString());
    const QStringList series{"series", "one.kcf", "--yes", "--record", "series.csv"};

    // A line more than the count: the count ends the series.
    Outcome run = onProgrammer(programmer.port(), series + QStringList{"--count", "3"}, "\n\n\n\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "1\t\tok\n2\t\tok\n3\t\tok\n");
    EXPECT_EQ(run.err, SeriesQuestion + "Готово: 1, ошибок: 0\nГотово: 2, ошибок: 0\nГотово: 3, ошибок: 0\n");
    const QStringList lines = RecordLines(path("series.csv"));
    ASSERT_EQ(lines.size(), 4) << lines.join('\n').toStdString();
    for (const QString& line : lines.mid(1)) {
        EXPECT_EQ(RecordField(line, 1), "Kavor");
        EXPECT_EQ(RecordField(line, 2), programmer.port());
        EXPECT_EQ(RecordField(line, 3), "Mega8");
        EXPECT_EQ(RecordField(line, 6), "one.kcf");
        EXPECT_TRUE(QFileInfo(RecordField(line, 7)).isFile()) << line.toStdString();
        EXPECT_EQ(RecordField(line, 8), "ok");
    }
    EXPECT_EQ(listedBackups(ok({"backups"})).size(), 3);
    // Each device had its chip erased for the new firmware.
    EXPECT_EQ(fileLines(path("programmer.log")).filter(QRegularExpression("^e$")).size(), 3);

    // Without a count the end of input ends the series, here before any device.
    run = onProgrammer(programmer.port(), series, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, QString());
    EXPECT_EQ(run.err, SeriesQuestion);
    EXPECT_EQ(RecordLines(path("series.csv")).size(), 4);
}

TEST_F(KavorctlAvr, SeriesWaitsWhileTheProgrammerSeesNoChipAndRecordsNothingForIt) {
    Emulator programmer(AVR910_EMULATOR_PATH, {"--chip", "m8", "--fault", "notarget"});
    writableConfiguration("one.kcf");
    const Outcome run =
        onProgrammer(programmer.port(), {"series", "one.kcf", "--yes", "--record", "series.csv"}, "\n\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, QString());
    EXPECT_EQ(run.err, SeriesQuestion + NoChipText() + "\n" + NoChipText() + "\n");
    EXPECT_EQ(RecordLines(path("series.csv")).size(), 1);
}

TEST_F(KavorctlAvr, WriteRecordsItsLineAndARecordThatCannotBeOpenedStopsItFirst) {
    Emulator programmer(AVR910_EMULATOR_PATH, {"--chip", "m8", "--log", path("programmer.log")});
    writableConfiguration("one.kcf");
    EXPECT_EQ(ok({"set", "one.kcf", "$07=0", "I01=4321"}), QString());
    // Unprotected: an ATmega8, read without an erase, shows its configuration only so.
    const QStringList write{"write", "one.kcf", "--yes", "--no-protect", "--record", "write.csv"};

    ASSERT_TRUE(QDir(path(".")).mkdir("folder.csv"));
    Outcome run = onProgrammer(programmer.port(), {"write", "one.kcf", "--yes", "--record", "folder.csv"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.startsWith("folder.csv\n")) << run.err.toStdString();
    EXPECT_EQ(fileLines(path("programmer.log")), QStringList());

    // The second write finds the configuration the first one left; a configuration the chip refuses is
    // recorded with its message.
    EXPECT_EQ(onProgrammer(programmer.port(), write).err, QString(WriteDone).replace("Mega328P", "Mega8"));
    EXPECT_EQ(onProgrammer(programmer.port(), write).status, 0);
    EXPECT_EQ(ok({"set", "one.kcf", "$07=1"}), QString());
    run = onProgrammer(programmer.port(), write);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, QString());

    const QStringList lines = RecordLines(path("write.csv"));
    ASSERT_EQ(lines.size(), 4) << lines.join('\n').toStdString();
    QStringList before;
    QStringList results;
    for (const QString& line : lines.mid(1)) {
        EXPECT_EQ(RecordField(line, 2), programmer.port());
        EXPECT_EQ(RecordField(line, 3), "Mega8");
        before.append(RecordField(line, 4));
        results.append(RecordField(line, 8));
    }
    EXPECT_EQ(before, QStringList({"", "4321", ""}));
    EXPECT_EQ(results, QStringList({"ok", "ok", "Данное устройство не поддерживает протокол Kolvet"}));
    EXPECT_TRUE(RecordField(lines[2], 7).endsWith("Kavor ident 4321.kcf")) << lines[2].toStdString();
}

using KavorctlFirmware = KavorctlFixture;

TEST_F(KavorctlFirmware, PacksIntelHexAndRawImagesIntoTheCommittedResources) {
    for (const TChipType type : {ctMEGA8, ctMEGA168, ctMEGA328P}) {
        const KavorChip& chip = *FindKavorChip(type);
        SCOPED_TRACE(chip.deviceName);
        const QString name = chip.type == ctMEGA8 ? "m8" : chip.type == ctMEGA168 ? "m168" : "m328p";
        QFile resource(QString(KAVOR_FIRMWARE_DIR "/%1").arg(chip.firmwareId));
        ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
        const QByteArray committed = resource.readAll();
        write("raw.bin", UnpackFirmware(committed, chip));

        EXPECT_EQ(ok({"firmware", "pack", "--chip", name, KAVOR_FIRMWARE_DIR "/placeholder.hex", "-o", "hex.packed"}),
                  QString());
        EXPECT_EQ(bytes("hex.packed"), committed);
        EXPECT_EQ(ok({"firmware", "pack", "--chip", name, "raw.bin", "-o", "raw.packed"}), QString());
        EXPECT_EQ(bytes("raw.packed"), committed);
    }
}

TEST_F(KavorctlFirmware, RefusesWhatIsNoFirmwareOfTheChipAndKeepsTheOutput) {
    write("out", "keep");
    write("big.bin", QByteArray(8193, '\x01'));
    write("bad.hex", ":10000000FFFF\n");
    write("empty.hex", "\n");
    write("far.hex", ":02200000FECF11\n:00000001FF\n");
    const struct {
        const char* input;
        const char* message;
    } cases[] = {
        {"big.bin", "Образ прошивки больше flash памяти"},
        {"empty.hex", "Файл пуст"},
        {"nothing.hex", "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const Outcome run = kavorctl({"firmware", "pack", "--chip", "m8", c.input, "-o", "out"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, QString("%1\n%2\n").arg(c.input, QString::fromUtf8(c.message)));
        EXPECT_EQ(bytes("out"), QByteArray("keep"));
    }
    for (const char* input : {"bad.hex", "far.hex"}) {
        SCOPED_TRACE(input);
        const Outcome run = kavorctl({"firmware", "pack", "--chip", "m8", input, "-o", "out"});
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.startsWith(QString(input) + "\n")) << run.err.toStdString();
        EXPECT_EQ(bytes("out"), QByteArray("keep"));
    }
}

TEST_F(KavorctlFixture, DeviceCommandsUsedTheWrongWayEndWithStatusTwoAndAUsageLine) {
    const QString serial = "--programmer serial --port NAME|PATH";
    const struct {
        QStringList arguments;
        const char* message;
        QString usage;
    } cases[] = {
        {{"device"}, "Не хватает аргументов", "device [--port NAME|PATH|auto] reboot"},
        {{"device", "frob"}, "Неизвестная команда device frob", "device [--port NAME|PATH|auto] version"},
        {{"device", "--port=", "version"}, "Не указан порт", "device [--port NAME|PATH|auto] version"},
        {{"device", "read"}, "Не указан ключ -o", "read -o FILE.kcf"},
        {{"device", "write"}, "Не хватает аргументов", "write FILE.kcf [--no-backup] [--no-verify] [--yes]"},
        {{"device", "diff"}, "Не хватает аргументов", "diff FILE.kcf"},
        {{"device", "diff", "a.kcf", "--yes"}, "Ключ --yes здесь не применяется", "diff FILE.kcf"},
        {{"device", "version", "-o", "x.kcf"}, "Ключ -o здесь не применяется", "version"},
        {{"device", "reboot", "--yes"}, "Ключ --yes здесь не применяется", "reboot"},
        {{"device", "mac-write"}, "Не хватает аргументов", "mac-write MAC|next"},
        {{"device", "journal", "x"}, "Лишний аргумент x", "journal"},
        {{"avr", "read", "-o", "x.kcf"}, "Не указан ключ --programmer", serial},
        {{"avr", "--programmer", "usb", "read", "-o", "x.kcf"}, "Программатор: serial или isp", serial},
        {{"avr", "--programmer", "serial", "read", "-o", "x.kcf"}, "Не указан ключ --port", serial},
        {{"avr", "--programmer", "serial", "--port", "p", "--baud", "9600", "read", "-o", "x.kcf"},
         "Скорость программатора: 19200 или 115200",
         serial},
        {{"avr", "--programmer", "serial", "--port", "p", "--tool", "t", "read", "-o", "x.kcf"},
         "Ключ --tool применяется только с --programmer isp",
         serial},
        {{"avr", "--programmer", "isp", "--port", "p", "read", "-o", "x.kcf"},
         "Ключ --port применяется только с --programmer serial",
         "--programmer isp --tool PATH"},
        {{"avr", "--programmer", "isp", "read", "-o", "x.kcf"},
         "Не указан ключ --tool",
         "--programmer isp --tool PATH"},
        // An option the tool would never see.
        {{"avr", "--programmer", "isp", "--tool", "/usr/bin/avrdude", "--speed", "4mhz", "read", "-o", "x.kcf"},
         "Ключ --speed применяется только с atprogram.exe",
         "--programmer isp --tool PATH"},
        {{"avr", "--programmer", "isp", "--tool", "/opt/STK500.exe", "--tool-args", "-B 4", "write", "a.kcf"},
         "Ключ --tool-args применяется только с avrdude",
         "--programmer isp --tool PATH"},
        {{"avr", "--programmer", "serial", "--port", "p", "write", "a.kcf", "--like", "b.kcf"},
         "Ключ --like здесь не применяется",
         serial},
        {{"avr", "--programmer", "serial", "--port", "p", "read"}, "Не указан ключ -o", serial},
        {{"avr", "--programmer", "serial", "--port", "p", "erase"}, "Неизвестная команда avr erase", serial},
        {{"avr", "--programmer", "serial", "--port", "p", "series", "a.kcf", "--yes"},
         "Не указан ключ --record",
         "series FILE.kcf --record FILE.csv [--count N]"},
        {{"avr", "--programmer", "serial", "--port", "p", "series", "a.kcf", "--record", "s.csv", "--count", "0"},
         "--count: число устройств больше 0",
         serial},
        {{"avr", "--programmer", "serial", "--port", "p", "write", "a.kcf", "--count", "3"},
         "Ключ --count здесь не применяется",
         serial},
        {{"firmware", "unpack"}, "Неизвестная команда firmware unpack", "firmware pack --chip"},
        {{"firmware", "pack", "in.hex", "-o", "out"}, "Не указан ключ --chip", "firmware pack --chip"},
        {{"firmware", "pack", "--chip", "m328", "in.hex", "-o", "out"},
         "Микроконтроллер: m8, m168 или m328p",
         "firmware pack --chip"},
        {{"firmware", "pack", "--chip", "m8", "in.hex"}, "Не указан ключ -o", "firmware pack --chip"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Outcome run = kavorctl(c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.err.startsWith(QString::fromUtf8(c.message) + "\nИспользование:\n")) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.usage)) << run.err.toStdString();
        EXPECT_EQ(run.out, QString());
    }
    EXPECT_FALSE(QFile::exists(path("x.kcf")));
}

} // namespace
