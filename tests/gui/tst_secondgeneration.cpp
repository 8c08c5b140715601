/*
 * Runs the main window's read, write, backup, journal and MAC address commands against
 * Kavor2Emulator devices, each on its own port, and checks three things: what reaches each
 * device's command log, what the RecordingPrompter records, and what the list model shows. init
 * empties the settings, the static found port and the prompter before each test, and cleanup
 * destroys the window before the emulators. window() builds a fresh TFmMain that shares the
 * prompter, file chooser and folder, then types the emulator's port into the port box. Fault
 * strings passed to device() make an emulator fail in set ways, and whenModal answers modal
 * windows that a command opens while it waits on the device.
 */
#include "Kavor2Emulator.h"
#include "RecordingPrompter.h"
#include "ScriptedFileChooser.h"
#include "TempSettings.h"

#include "backup/BackupStore.h"
#include "config/ParamTable.h"
#include "editor/ParamListModel.h"
#include "mainwindow/ParamTreeView.h"
#include "mainwindow/TFmJournal.h"
#include "mainwindow/TFmMACAddr.h"
#include "mainwindow/TFmMain.h"
#include "platform/Registry.h"
#include "usblink/TUSBLink.h"
#include "usblink/ui/TFmUSBLink.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Scans the list model row by row for the first row whose parameter code equals code, and returns
// -1 when no row matches or every row has no descriptor.
int lineOf(TFmMain& fm, const QString& code) {
    for (int i = 0; i < fm.ListModel()->rowCount(); ++i)
        if (const TParamDesc* row = fm.ListModel()->rowOf(i); row && row->code() == code)
            return i;
    return -1;
}

// Reads the value column through the default display role, so it returns the text as shown (Да or
// Нет for the M06 sub-rows) and not the device's raw value.
QString shown(TFmMain& fm, const QString& code) {
    return fm.ListModel()->index(lineOf(fm, code), ParamListModel::ColVal).data().toString();
}

// Edits through setData, as the user would, so the model's own checks and its setting of the
// modified flag both apply; a refused value fails the test and returns from edit.
void edit(TFmMain& fm, const QString& code, const QString& value) {
    QVERIFY(fm.ListModel()->setData(fm.ListModel()->index(lineOf(fm, code), ParamListModel::ColVal), value));
}

// Runs `check` on the modal window of `Window` the next command opens, once it is up. It looks again and
// again: the command's device operation lets timers run before the window exists.
template <typename Window> void whenModal(const std::function<void(Window&)>& check) {
    // Parented to the application so it outlives this call; it checks every 10 ms and deletes
    // itself once it has found the window.
    auto* poll = new QTimer(qApp);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, check] {
        // qobject_cast gives null both when no modal widget is up and when a modal widget of
        // another type is up, so those ticks simply return.
        auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
        if (!window)
            return;
        // Stopped before check runs, so a check that closes the window cannot receive another
        // timeout; deleteLater waits until control is back in the event loop.
        poll->stop();
        poll->deleteLater();
        check(*window);
    });
    poll->start();
}

} // namespace

// The main window's commands on a second-generation device, against the device emulator on a
// pseudo-terminal chosen as the device port: read, write, the journal and the MAC address window.
class TestSecondGeneration : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void linkWindowLayout();
    void readFillsTheTreeAndKeepsWhatIsClosedForReading();
    void failedReadLeavesEverythingAsItWas();
    void readAsksBeforeReplacingUnsavedChanges_data();
    void readAsksBeforeReplacingUnsavedChanges();
    void writeRefusesValuesNotSetNamingTheFirst();
    void writeAsksWritesRebootsAndReadsBackTheChange();
    void refusedWriteDoesNotReboot();
    void linkFailingAtTheVersionEndsTheCommand_data();
    void linkFailingAtTheVersionEndsTheCommand();
    void linkWindowIsAboveTheMainWindowWhileItWorks();
    void theNewestBackupPutsTheDeviceBack();
    void windowStaysAliveDuringAnOperation();
    void journalWindowShowsTheRecords();
    void journalWindowOpensEmptyAfterAFailedRead();
    void macWindowRefusesBadAddressesWithoutSendingThem_data();
    void macWindowRefusesBadAddressesWithoutSendingThem();
    void macWindowWritesAndProposesTheNextAddress();
    void macWindowReadsTheDeviceAddress();

private:
    // A window of the second generation with the emulator's port chosen in the settings.
    TFmMain& window(Kavor2Emulator& device);
    // Each call adds an emulator that lives until cleanup, so a test can point the same window at
    // a second, faulty device while the first one is still reachable.
    Kavor2Emulator& device(const QStringList& faults = {});

    // Emptied at the start of each test by init.
    TempSettings m_settings;
    // Answers the window's file questions with whatever answer() queued, and records each request
    // it was given.
    ScriptedFileChooser m_files;
    // Its path is handed to every window; it lives as long as the test object, so files written
    // there carry over from one test to the next.
    QTemporaryDir m_folder;
    // Replaced in init and between cases, so texts() and questions hold only the current step's
    // prompts.
    RecordingPrompter m_prompter;
    // Declared before the window, whose commands talk to them.
    std::vector<std::unique_ptr<Kavor2Emulator>> m_devices;
    std::unique_ptr<TFmMain> m_fm;
};

// Runs before each test function, so each test starts with empty settings, no found port and no
// recorded prompts.
void TestSecondGeneration::init() {
    TempSettings::clear();
    // FoundPort is static and shared by all windows, so without this it would carry from one test
    // into the next.
    TUSBLink::FoundPort.clear();
    m_prompter = RecordingPrompter();
}

void TestSecondGeneration::cleanup() {
    // Reset explicitly in the same order that destruction of the members would give.
    m_fm.reset();
    m_devices.clear();
}

Kavor2Emulator& TestSecondGeneration::device(const QStringList& faults) {
    Kavor2Options options;
    options.faults = faults;
    m_devices.push_back(std::make_unique<Kavor2Emulator>(options));
    return *m_devices.back();
}

TFmMain& TestSecondGeneration::window(Kavor2Emulator& device) {
    // A new window replaces any earlier one; all windows share one prompter, so every question
    // lands in m_prompter.
    m_fm = std::make_unique<TFmMain>(m_prompter, m_files, m_folder.path());
    m_fm->CBUSBPort->setTypedPath(device.portPath());
    return *m_fm;
}

// Gives the link window an owner widget and checks its fixed layout: frameless, with a message
// label in 14-pixel type and no progress bar.
void TestSecondGeneration::linkWindowLayout() {
    QWidget owner;
    TFmUSBLink link(&owner);
    QCOMPARE(link.size(), QSize(344, 86));
    QCOMPARE(link.LbMain->geometry(), QRect(24, 16, 297, 49));
    QCOMPARE(link.LbMain->font().pixelSize(), 14);
    QVERIFY(link.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(!link.ProgressBar);
}

// M06 holds four flags, which the list splits into the sub-rows M06-1, M06-2 and so on; #A is
// never set here, so it shows the emulator's own value.
void TestSecondGeneration::readFillsTheTreeAndKeepsWhatIsClosedForReading() {
    Kavor2Emulator& d = device();
    d.setValue("M20", "24");
    d.setValue("M06", "1,0,1,1");
    d.setValue("G03", "интернет");
    d.setValue("P20", "111");
    d.setValue("#B", "-3.20");
    TFmMain& fm = window(d);
    // As a configuration file holds it: a phone closed for reading.
    QVERIFY(fm.Config.SetValue("P20", "84951234567", 2));
    // Rebuilds the list from Config, so the level 2 set above is in the list before the read.
    fm.FillList();

    fm.ActReadExecute();

    QCOMPARE(m_prompter.texts(), QStringList());
    QCOMPARE(shown(fm, "M20"), QStringLiteral("24"));
    QCOMPARE(shown(fm, "M06-1"), QStringLiteral("Да"));
    QCOMPARE(shown(fm, "M06-2"), QStringLiteral("Нет"));
    QCOMPARE(shown(fm, "G03"), QStringLiteral("интернет"));
    QCOMPARE(shown(fm, "#B"), QStringLiteral("-3.20"));
    QCOMPARE(shown(fm, "#A"), QStringLiteral("10.0.0.15"));
    // The device answers 111 for P20, but the file's value and its level 2 survive the read.
    QCOMPARE(shown(fm, "P20"), QStringLiteral("84951234567"));
    QCOMPARE(fm.ListModel()->levelOf(lineOf(fm, "P20")), 2);
    // A successful read leaves the window marked as modified.
    QCOMPARE(fm.Modified(), true);
    QCOMPARE(fm.StatusText(), QStringLiteral("Kavor-II:  версия v2.07"));
}

// err=M20 makes the emulator answer #ERR to the read of M20; values read before that point must
// not reach the window.
void TestSecondGeneration::failedReadLeavesEverythingAsItWas() {
    Kavor2Emulator& d = device({"err=M20"});
    d.setValue("M06", "1,1,1,1");
    TFmMain& fm = window(d);
    // Unmodified, with an older version in the status line, so any change a failed read made would
    // show up.
    edit(fm, "M06-1", "Нет");
    fm.SetModified(false);
    fm.SetStatusText(QStringLiteral("Kavor-II:  версия v2.05"));
    // A copy of the configuration lines, compared value by value after the read.
    const QList<TConfigLine> before = fm.Config.Lines();

    fm.ActReadExecute();

    QCOMPARE(m_prompter.texts(), QStringList({"Ошибка #ERR выполнения команды #RM20"}));
    QCOMPARE(shown(fm, "M06-1"), QStringLiteral("Нет"));
    QCOMPARE(fm.Modified(), false);
    QCOMPARE(fm.StatusText(), QStringLiteral("Kavor-II:  версия v2.05"));
    // The values read before the failure did not reach the configuration either.
    QCOMPARE(fm.Config.Lines().size(), before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        QCOMPARE(fm.Config.Lines()[i].value, before[i].value);
}

void TestSecondGeneration::writeAsksWritesRebootsAndReadsBackTheChange() {
    Kavor2Emulator& d = device();
    TFmMain& fm = window(d);
    fm.ActReadExecute();
    edit(fm, "M20", "12");
    edit(fm, "G03", "инет");
    // The modified flag and the log are both cleared, so the checks below see only what the writes
    // do.
    fm.SetModified(false);
    d.clearCommandLog();

    // "No" changes nothing: the device was only read, for its backup and the list of changes.
    fm.SetStatusText(QStringLiteral("before"));
    fm.ActWriteExecute();
    // Each changed parameter is listed as old → new, with the old value taken from the device: M20
    // is 0 there, G03 is empty.
    QCOMPARE(m_prompter.questions, QStringList({"Предупреждение: Записать в устройство текущий набор параметров?"}));
    QCOMPARE(m_prompter.questionDetails,
             QStringList({"Период тестовых сообщений (ч): 0 → 12\nAPN сервер: (пусто) → инет"}));
    // After No, no #W or #S command reached the device.
    QCOMPARE(d.commandLog().filter(QRegularExpression("^#[WS]")), QStringList());
    QCOMPARE(fm.StatusText(), QStringLiteral("before"));

    // A yes is queued for the next question.
    m_prompter.expectQuestion(true);
    fm.ActWriteExecute();
    QCOMPARE(m_prompter.texts(), QStringList());
    QCOMPARE(d.value("M20"), QStringLiteral("12"));
    QCOMPARE(d.value("G03"), QStringLiteral("инет"));
    const QStringList log = d.commandLog();
    // The write opens with #V and ends with #S: nothing is sent after the reboot.
    QCOMPARE(log.first(), QStringLiteral("#V"));
    QCOMPARE(log.last(), QStringLiteral("#S"));
    QCOMPARE(fm.StatusText(), QStringLiteral("Kavor-II:  версия v2.07"));
    QCOMPARE(fm.Modified(), false);

    // Changed on the device, read into a window that shows something else.
    edit(fm, "M20", "99");
    // The edit marks the window modified, so the read first asks about saving; No drops the 99 and
    // the read brings back the device's 12.
    m_prompter.expectQuestion(Prompter::Answer::No);
    fm.ActReadExecute();
    QCOMPARE(shown(fm, "M20"), QStringLiteral("12"));
    QCOMPARE(shown(fm, "G03"), QStringLiteral("инет"));
}

// One row per answer to the save question: Yes saves to the file and then reads, No reads without
// saving, Cancel stops before any command reaches the device.
void TestSecondGeneration::readAsksBeforeReplacingUnsavedChanges_data() {
    QTest::addColumn<int>("answer"); // a Prompter::Answer
    QTest::addColumn<bool>("read");
    QTest::addColumn<bool>("saved");
    QTest::newRow("yes: saved, then read") << int(Prompter::Answer::Yes) << true << true;
    QTest::newRow("no: read") << int(Prompter::Answer::No) << true << false;
    QTest::newRow("cancel: nothing") << int(Prompter::Answer::Cancel) << false << false;
}

void TestSecondGeneration::readAsksBeforeReplacingUnsavedChanges() {
    QFETCH(int, answer);
    QFETCH(bool, read);
    QFETCH(bool, saved);
    Kavor2Emulator& d = device();
    d.setValue("M20", "24");
    TFmMain& fm = window(d);
    // Away from the program's folder, where the next test's window would find it.
    QTemporaryDir files;
    // Set as the window's file name, so a Yes has a file to save into.
    const QString file = QDir(files.path()).filePath(QStringLiteral("current.kcf"));
    fm.SetConfName(file);
    edit(fm, "M20", "5");
    QCOMPARE(fm.Modified(), true);
    m_prompter.expectQuestion(Prompter::Answer(answer));

    fm.ActReadExecute();

    QCOMPARE(m_prompter.questions, QStringList{QStringLiteral("Предупреждение: Сохранить изменения в конфигурации?")});
    QCOMPARE(m_prompter.texts(), QStringList());
    QCOMPARE(shown(fm, "M20"), read ? QStringLiteral("24") : QStringLiteral("5"));
    // The command log is empty exactly when the read did not run.
    QCOMPARE(d.commandLog().isEmpty(), !read);
    QCOMPARE(QFile::exists(file), saved);
    if (saved) {
        // Loads the saved file afresh, to check that it holds the edited 5 and not the device's
        // 24.
        TConfig config;
        QString password;
        bool fixed = false;
        QVERIFY(config.LoadFromFile(file, password, fixed, m_prompter));
        QCOMPARE(config.GetValue(QStringLiteral("M20")), QStringLiteral("5"));
    }
}

void TestSecondGeneration::writeRefusesValuesNotSetNamingTheFirst() {
    // A new configuration: every number, the identifier and the alarm input's code not set.
    Kavor2Emulator& d = device();
    TFmMain& fm = window(d);
    fm.show();
    // Shown and exposed, so the list can take the current index that the refusal moves to.
    QVERIFY(QTest::qWaitForWindowExposed(&fm));
    edit(fm, "M20", "24");

    fm.ActWriteExecute();

    QCOMPARE(m_prompter.questions, QStringList());
    // The message names the first unset parameter and counts the other two; no question comes
    // before it.
    QCOMPARE(m_prompter.texts(), QStringList{QStringLiteral("Недопустимое значение параметра 'Собственный "
                                                            "идентификатор' и ещё 2 незаполненных параметра")});
    // The current cell moves to I01's value, the first of the unset parameters.
    QCOMPARE(fm.List->currentIndex(), fm.ListModel()->index(lineOf(fm, "I01"), ParamListModel::ColVal));
    QCOMPARE(d.commandLog(), QStringList());
}

void TestSecondGeneration::refusedWriteDoesNotReboot() {
    Kavor2Emulator& full = device();
    TFmMain& fm = window(full);
    fm.ActReadExecute(); // a complete configuration to write
    edit(fm, "M20", "12");
    // Each case gives the emulator fault, the only message expected, and whether the write got as
    // far as its question.
    const struct {
        QString fault;
        QString message;
        bool asked;
    } cases[] = {
        // A device that cannot be read for the backup is not written at all.
        {"err=M20", "Ошибка #ERR выполнения команды #RM20", false},
        {"ignore-write=M20", "Ошибка проверки записи: параметр 'Период тестовых сообщений (ч)'", true},
        {"change-read=M20", "Ошибка проверки записи: параметр 'Период тестовых сообщений (ч)'", true},
    };
    // ignore-write and change-read both let the write reach its question, after which the check of
    // the written M20 fails by name.
    for (const auto& c : cases) {
        Kavor2Emulator& refusing = device({c.fault});
        // The same window is pointed at a fresh emulator carrying one fault.
        fm.CBUSBPort->setTypedPath(refusing.portPath());
        // A fresh prompter, so texts and questions count only this case.
        m_prompter = RecordingPrompter();
        if (c.asked)
            m_prompter.expectQuestion(true);

        fm.ActWriteExecute();

        QCOMPARE(m_prompter.texts(), QStringList({c.message}));
        QCOMPARE(m_prompter.questions.size(), c.asked ? 1 : 0);
        // In no case does the failed write send #S.
        QCOMPARE(refusing.commandLog().contains(QStringLiteral("#S")), false);
        // The version was read before the write failed.
        QCOMPARE(fm.StatusText(), QStringLiteral("Kavor-II:  версия v2.07"));
    }
}

void TestSecondGeneration::theNewestBackupPutsTheDeviceBack() {
    Kavor2Emulator& d = device();
    d.setValue("M20", "24");
    d.setValue("G03", "site.ru");
    TFmMain& fm = window(d);
    fm.ActReadExecute();
    // The wrong configuration goes in.
    edit(fm, "M20", "1");
    edit(fm, "G03", "wrong");
    m_prompter.expectQuestion(true);
    fm.ActWriteExecute();
    QCOMPARE(d.value("M20"), QStringLiteral("1"));

    // Takes the first entry of the backup list; QList::value gives an empty path when the list is
    // empty, and the next check catches that.
    const QString newest = BackupStore(BackupStore::DefaultFolder()).list().value(0).path;
    QVERIFY(!newest.isEmpty());
    // Queued as the chooser's answer when ActBackups asks for a file.
    m_files.answer(newest);
    // Cleared so that loading the backup is not held up by a save question.
    fm.SetModified(false);
    fm.ActBackups->trigger();
    QCOMPARE(m_files.questions.size(), 1);
    QCOMPARE(m_files.questions[0].request.fileName, newest);
    QCOMPARE(m_files.questions[0].request.newestFirst, true);
    // A backup is loaded without a name, so that a save never overwrites it.
    QCOMPARE(fm.ConfFileName(), QString());
    QCOMPARE(fm.StatusText(), QStringLiteral("Резервная копия: ") + QFileInfo(newest).fileName());
    QCOMPARE(shown(fm, "M20"), QStringLiteral("24"));

    m_prompter.expectQuestion(true);
    fm.ActWriteExecute();
    QCOMPARE(m_prompter.texts(), QStringList());
    // The details compare the device's current values, 1 and wrong, against the backup's 24 and
    // site.ru.
    QCOMPARE(m_prompter.questionDetails.last(),
             QStringLiteral("Период тестовых сообщений (ч): 1 → 24\nAPN сервер: wrong → site.ru"));
    QCOMPARE(d.value("M20"), QStringLiteral("24"));
    QCOMPARE(d.value("G03"), QStringLiteral("site.ru"));
}

void TestSecondGeneration::linkFailingAtTheVersionEndsTheCommand_data() {
    QTest::addColumn<bool>("write");
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QString>("message");
    // Each command is run against a device that never answers and against one carrying hangup=1,
    // each with its own message.
    for (const bool write : {false, true}) {
        const char* command = write ? "write" : "read";
        QTest::addRow("%s, silent device", command) << write << QStringList{"silent"} << "Ошибка  чтения версии";
        QTest::addRow("%s, line dropped", command) << write << QStringList{"hangup=1"} << "Устройство отключено";
    }
}

// The version's message is the only one, and nothing further reaches the device.
void TestSecondGeneration::linkFailingAtTheVersionEndsTheCommand() {
    QFETCH(bool, write);
    QFETCH(QStringList, faults);
    QFETCH(QString, message);
    // The window first reads a full configuration from a working device, then its port is switched
    // to the failing one.
    TFmMain& fm = window(device());
    fm.ActReadExecute(); // a complete configuration to write
    fm.SetModified(false);
    fm.SetStatusText(QStringLiteral("before"));
    Kavor2Emulator& failing = device(faults);
    fm.CBUSBPort->setTypedPath(failing.portPath());

    // A write asks its question only once it has read the device, so a failed link asks nothing.
    write ? fm.ActWriteExecute() : fm.ActReadExecute();

    QCOMPARE(m_prompter.questions, QStringList());
    QCOMPARE(m_prompter.texts(), QStringList({message}));
    // Only #V reached the failing device.
    QCOMPARE(failing.commandLog(), QStringList({"#V"}));
    // A failed write clears the status line, while a failed read keeps it as it was.
    QCOMPARE(fm.StatusText(), write ? QString() : QStringLiteral("before"));
}

void TestSecondGeneration::linkWindowIsAboveTheMainWindowWhileItWorks() {
    TFmMain& fm = window(device());
    fm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fm));
    QWindow* transientParent = nullptr;
    bool visible = false;
    QPoint centre;
    // A zero-interval timer fires in the event loop that the read runs while it waits, so it
    // catches the link window while it is visible; it records the first visible one and then
    // stops.
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* link = qobject_cast<TFmUSBLink*>(w); link && link->isVisible()) {
                visible = true;
                transientParent = link->windowHandle()->transientParent();
                centre = link->frameGeometry().center();
                watch.stop();
            }
        }
    });
    watch.start(0);

    fm.ActReadExecute();

    QCOMPARE(m_prompter.texts(), QStringList());
    QCOMPARE(visible, true);
    // The link window is transient for the main window and centred on the same point.
    QCOMPARE(transientParent, fm.windowHandle());
    QCOMPARE(centre, fm.frameGeometry().center());
}

void TestSecondGeneration::windowStaysAliveDuringAnOperation() {
    Kavor2Options options;
    // The 3000 µs latency slows the emulator's replies, so the read spends time waiting.
    options.latencyUs = 3000;
    m_devices.push_back(std::make_unique<Kavor2Emulator>(options));
    TFmMain& fm = window(*m_devices.back());
    int ticks = 0;
    QTimer timer;
    timer.setInterval(5);
    connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start();
    // Any tick before the read is dropped, so ticks counts only those that fire during it.
    QApplication::processEvents();
    ticks = 0;

    fm.ActReadExecute();

    QCOMPARE(m_prompter.texts(), QStringList());
    // The timer is no user input: it ran while the read waited for its replies.
    QVERIFY(ticks > 0);
}

void TestSecondGeneration::journalWindowShowsTheRecords() {
    Kavor2Emulator& d = device();
    // Records are separated by |, with a leading space and an empty end; the window shows one
    // trimmed line per record and nothing for the empty parts.
    d.setValue("#J", " 12.03.24 08:15 Включение питания |12.03.24 19:42 Тревога: вход 1||");
    TFmMain& fm = window(d);
    QStringList lines;
    // Registered before the command, because ActJournalExecute stays in the modal window until
    // BtOK closes it.
    whenModal<TFmJournal>([&lines](TFmJournal& journal) {
        QCOMPARE(journal.windowTitle(), QStringLiteral("Журнал устройства"));
        QCOMPARE(journal.size(), QSize(603, 298));
        lines = journal.MmJournal->toPlainText().split(u'\n');
        journal.BtOK->click();
    });

    fm.ActJournalExecute();

    QCOMPARE(lines, QStringList({"12.03.24 08:15 Включение питания", "12.03.24 19:42 Тревога: вход 1"}));
    QCOMPARE(m_prompter.texts(), QStringList());
    // The journal command goes alone, with no #V before it.
    QCOMPARE(d.commandLog(), QStringList({"#J"}));
}

void TestSecondGeneration::journalWindowOpensEmptyAfterAFailedRead() {
    TFmMain& fm = window(device({"hangup=1"}));
    // Starts non-empty, so a journal window that never opened would fail the comparison with the
    // empty text.
    QString text = QStringLiteral("not shown");
    whenModal<TFmJournal>([&text](TFmJournal& journal) {
        text = journal.MmJournal->toPlainText();
        journal.BtOK->click();
    });
    fm.ActJournalExecute();
    QCOMPARE(m_prompter.texts(), QStringList({"Устройство отключено"}));
    QCOMPARE(text, QString());
}

void TestSecondGeneration::macWindowRefusesBadAddressesWithoutSendingThem_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // Format errors share one message; a well-formed address whose first groups differ from
    // 00:73:11 gets the other.
    const QString input = QStringLiteral("Ошибка ввода MAC-адреса");
    const QString foreign = QStringLiteral("Недопустимое значение MAC-адреса");
    QTest::newRow("five groups") << "00:73:11:40:00" << input;
    QTest::newRow("ends after a colon") << "00:73:11:40:00:" << input;
    QTest::newRow("not hexadecimal") << "00:73:11:4G:00:02" << input;
    QTest::newRow("dashes") << "00-73-11-40-00-02" << input;
    QTest::newRow("another maker") << "01:73:11:00:00:01" << foreign;
}

void TestSecondGeneration::macWindowRefusesBadAddressesWithoutSendingThem() {
    QFETCH(QString, text);
    QFETCH(QString, message);
    Kavor2Emulator& d = device();
    TFmMACAddr fm(nullptr, m_prompter, {QStringLiteral("Авто"), d.portPath()}, 1);
    fm.EdMAC->setText(text);
    fm.BtWriteClick();
    QCOMPARE(m_prompter.texts(), QStringList({message}));
    QCOMPARE(d.commandLog(), QStringList());
    QCOMPARE(fm.EdMAC->text(), text);
    // Rejected: the window stays open with the text exactly as typed.
    QCOMPARE(fm.result(), int(QDialog::Rejected));
}

void TestSecondGeneration::macWindowWritesAndProposesTheNextAddress() {
    Kavor2Emulator& d = device();
    TFmMain& fm = window(d);
    whenModal<TFmMACAddr>([](TFmMACAddr& mac) {
        QCOMPARE(mac.windowTitle(), QStringLiteral("MAC-адрес"));
        // With no LastMACAddr in the settings, the window proposes 00:73:11:40:00:02.
        QCOMPARE(mac.EdMAC->text(), QStringLiteral("00:73:11:40:00:02"));
        mac.BtWrite->click();
    });
    fm.ActMACAddrExecute();
    QCOMPARE(m_prompter.texts(), QStringList());
    // The last three groups go to I03 as decimal bytes (40,00,02 gives 64,0,2), and LastMACAddr
    // keeps them as one number, 0x400002.
    QCOMPARE(d.value("I03"), QStringLiteral("64,0,2"));
    QCOMPARE(RegReadInt("LastMACAddr", 0), 0x400002);

    {
        TFmMACAddr next(&fm, m_prompter, {QStringLiteral("Авто"), d.portPath()}, 1);
        QCOMPARE(next.EdMAC->text(), QStringLiteral("00:73:11:40:00:03"));
        // An older device written again, in lower case: written, the last address stays.
        next.EdMAC->setText(QStringLiteral(" 00:73:11:00:00:0a "));
        next.BtWriteClick();
        QCOMPARE(next.result(), int(QDialog::Accepted));
    }
    // 0a gives 10; the surrounding spaces are dropped and lower case is accepted.
    QCOMPARE(d.value("I03"), QStringLiteral("0,0,10"));
    QCOMPARE(RegReadInt("LastMACAddr", 0), 0x400002);

    TFmMACAddr higher(&fm, m_prompter, {QStringLiteral("Авто"), d.portPath()}, 1);
    higher.EdMAC->setText(QStringLiteral("00:73:11:ab:cd:ef"));
    higher.BtWriteClick();
    // ab,cd,ef gives 171,205,239, and since 0xABCDEF is above 0x400002 it becomes the new
    // LastMACAddr.
    QCOMPARE(d.value("I03"), QStringLiteral("171,205,239"));
    QCOMPARE(RegReadInt("LastMACAddr", 0), 0xABCDEF);
    QCOMPARE(m_prompter.texts(), QStringList());
}

void TestSecondGeneration::macWindowReadsTheDeviceAddress() {
    Kavor2Emulator& d = device();
    d.setValue("I03", "171,205,239");
    TFmMACAddr fm(nullptr, m_prompter, {QStringLiteral("Авто"), d.portPath()}, 1);
    // Reading the device's address must not change the address the window proposes next.
    const quint32 next = fm.NextMAC;
    fm.BtReadClick();
    // I03's 171,205,239 is shown as upper-case hex after 00:73:11.
    QCOMPARE(fm.EdMAC->text(), QStringLiteral("00:73:11:AB:CD:EF"));
    QCOMPARE(fm.NextMAC, next);

    // A failed write leaves the window open with its text.
    Kavor2Emulator& refusing = device({"err=MAC"});
    TFmMACAddr failing(nullptr, m_prompter, {QStringLiteral("Авто"), refusing.portPath()}, 1);
    // Writes the proposed address unchanged; err=MAC makes the emulator refuse it.
    failing.BtWriteClick();
    QCOMPARE(m_prompter.texts(), QStringList({"Ошибка #ERR записи MAC-адреса"}));
    QCOMPARE(failing.result(), int(QDialog::Rejected));
    QCOMPARE(failing.EdMAC->text(), QStringLiteral("00:73:11:40:00:02"));
    // The default -5 comes back, so the failed write stored no address.
    QCOMPARE(RegReadInt("LastMACAddr", -5), -5);
}

// QTEST_MAIN creates the QApplication the windows need and runs every private slot in the order
// they are declared.
QTEST_MAIN(TestSecondGeneration)
#include "tst_secondgeneration.moc"
