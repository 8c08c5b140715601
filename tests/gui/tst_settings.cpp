/*
 * Tests how program settings are stored and read back through the RegRead/RegWrite helpers and
 * ProgramSettings, and how they reach the main window's setup panel and return from it. Each test
 * starts from a cleared store, because init calls TempSettings::clear. It then builds a TFmMain
 * over a RecordingPrompter, the ScriptedFileChooser and the temporary folder, and checks either
 * the controls or what the store holds afterwards. Tests that need the panel open queue their
 * actions with a zero-delay QTimer::singleShot before calling ActSetupExecute, so those actions
 * run inside the panel's modal loop. Messages the program would show are collected by the prompter
 * and compared as text, and port lists come from a FakePortInfo handed to the window.
 */
#include "RecordingPrompter.h"
#include "ScriptedFileChooser.h"
#include "TempSettings.h"

#include "components/TFileNameEdit.h"
#include "editor/ParamListModel.h"
#include "mainwindow/RadioGroup.h"
#include "mainwindow/TFmMain.h"
#include "mainwindow/TSpeedForm.h"
#include "platform/ProgramSettings.h"
#include "platform/Registry.h"
#include "platform/SerialPortInfoSource.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The ports a test says are present.
class FakePortInfo : public SerialPortInfoSource {
public:
    // Returns the list as it stands at the time of the call, so a test can change `ports` after
    // the window is built and see the change when the lists are read again.
    QList<SerialPortDescription> availablePorts() const override { return ports; }
    QList<SerialPortDescription> ports;
};

// Collects each item's display text in index order; an empty box gives an empty list.
QStringList itemTexts(const QComboBox& box) {
    QStringList texts;
    for (int i = 0; i < box.count(); ++i)
        texts.append(box.itemText(i));
    return texts;
}

} // namespace

// The program settings: the four helpers, the stored names and defaults, the setup panel's controls,
// its OK handling and what its closing writes.
class TestSettings : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before every test function and every data row, so each case sees only the
    // settings it writes itself.
    void init() { TempSettings::clear(); }

    void helpersGiveDefaultsForMissingOrMistypedValues();
    void helpersRoundTrip();
    void defaultsWithNoStoredSettings();
    void storedSettingsReachTheControls();
    void storedGenerationOutsideTheListIsKavorII_data();
    void storedGenerationOutsideTheListIsKavorII();
    void storedIndexOutsideAListLeavesNoSelection();
    void programmerTypeArrangesThePanel();
    void okChecksTheToolName_data();
    void okChecksTheToolName();
    void refusedToolKeepsThePanelOpen();
    void okSwitchesTheGeneration();
    void okWithoutSwitchKeepsTheConfiguration();
    void frameCloseWritesSettingsButDoesNotSwitch();
    void generationGroupDisabledWhileFixed();
    void portListsSayWhatTheSystemReports();
    void portListsAreReadWhenThePanelOpens();
    void typedPortPathIsKeptBesideTheIndex();

private:
    TempSettings m_settings;
    // No file is chosen and no configuration lies beside the program.
    ScriptedFileChooser m_files;
    // Passed to each TFmMain as its folder; okSwitchesTheGeneration relies on it holding no
    // configuration of either generation.
    QTemporaryDir m_folder;
};

// A stored value that cannot be read as the asked type falls back to the given default. "abc"
// under Port reads as 7, and a string list written straight through QSettings reads as "none"
// rather than as some joined text.
void TestSettings::helpersGiveDefaultsForMissingOrMistypedValues() {
    QCOMPARE(RegReadInt(QStringLiteral("Port"), 7), 7);
    QCOMPARE(RegReadStr(QStringLiteral("STKPath"), QStringLiteral("x")), QStringLiteral("x"));
    RegWriteStr(QStringLiteral("Port"), QStringLiteral("abc"));
    QCOMPARE(RegReadInt(QStringLiteral("Port"), 7), 7);
    QSettings(QStringLiteral("Norvask"), QStringLiteral("KavorSetup"))
        .setValue(QStringLiteral("Phones"), QStringList{QStringLiteral("a"), QStringLiteral("b")});
    QCOMPARE(RegReadStr(QStringLiteral("Phones"), QStringLiteral("none")), QStringLiteral("none"));
}

// Values must come back unchanged: 4194305, -1, a string with edge spaces, backslashes, quotes,
// ';', '=' and a newline, and an empty string. The empty string is checked with contains first, so
// the QString() read back is known to be the stored value and not the fallback "default".
void TestSettings::helpersRoundTrip() {
    RegWriteInt(QStringLiteral("LastMACAddr"), 4194305);
    RegWriteInt(QStringLiteral("Port"), -1);
    const QString text = QStringLiteral("  С:\\Программы\\stk500.exe, \"в кавычках\"; = \n");
    RegWriteStr(QStringLiteral("STKPath"), text);
    RegWriteStr(QStringLiteral("Phones"), QString());
    QCOMPARE(RegReadInt(QStringLiteral("LastMACAddr"), 0), 4194305);
    QCOMPARE(RegReadInt(QStringLiteral("Port"), 0), -1);
    QCOMPARE(RegReadStr(QStringLiteral("STKPath"), QString()), text);
    QVERIFY(TempSettings::contains(QStringLiteral("Phones")));
    QCOMPARE(RegReadStr(QStringLiteral("Phones"), QStringLiteral("default")), QString());
}

// With nothing stored, the defaults are programmer type 0, port 0, baud index 1, the "2mhz" clock,
// Verify and Protect on, generation 1 and USB port 0. The window built from them must also ask
// nothing.
void TestSettings::defaultsWithNoStoredSettings() {
    const ProgramSettings s = ProgramSettings::read();
    QCOMPARE(s.TypeProgr, 0);
    QCOMPARE(s.Port, 0);
    QCOMPARE(s.Baudrate, 1);
    QCOMPARE(s.ProgrSpeed, QStringLiteral("2mhz"));
    QCOMPARE(s.Verify, true);
    QCOMPARE(s.Protect, true);
#ifdef Q_OS_WIN
    // The default tool path depends on the platform the program is built for.
    QCOMPARE(s.STKPath, QStringLiteral("C:\\Program Files (x86)\\Atmel\\AVR Tools\\STK500\\STK500.exe"));
#else
    QCOMPARE(s.STKPath, QStringLiteral("/usr/bin/avrdude"));
#endif
    QCOMPARE(s.TypeDvc, 1);
    QCOMPARE(s.USBPort, 0);
    QCOMPARE(s.AvrdudeArgs, QStringLiteral("-c avrispmkii -P usb"));
    QCOMPARE(s.BackupBeforeWrite, true);
    QCOMPARE(s.VerifyKavorII, true);

    RecordingPrompter prompter;
    TFmMain fm(prompter, m_files, m_folder.path());
    // Type 0 is "AVR Loader", so the tool path, the clock and the avrdude options are hidden and
    // the panel opens on the TSKavor page.
    QCOMPARE(fm.CBTypeProgr->currentText(), QStringLiteral("AVR Loader"));
    QCOMPARE(fm.CBPort->portName(), ProgramSettings::ProgrammerPortNames().constFirst());
    QCOMPARE(fm.CBBaudrate->currentText(), QStringLiteral("115200"));
    QCOMPARE(fm.EdSpeed->text(), QStringLiteral("2mhz"));
    QCOMPARE(fm.FNSTK->FileName(), s.STKPath);
    QCOMPARE(fm.CBVerify->isChecked(), true);
    QCOMPARE(fm.CBProtect->isChecked(), true);
    QCOMPARE(fm.RGTypeDvc->ItemIndex(), 1);
    QCOMPARE(fm.CBUSBPort->currentText(), QStringLiteral("Авто"));
    QCOMPARE(fm.CBPort->typedPath(), QString());
    QCOMPARE(fm.CBUSBPort->typedPath(), QString());
    QCOMPARE(fm.EdAvrdudeArgs->text(), s.AvrdudeArgs);
    QCOMPARE(fm.CBBackup->isChecked(), true);
    QCOMPARE(fm.CBVerifyKavorII->isChecked(), true);
    QCOMPARE(fm.FNSTK->isHidden(), true);
    QCOMPARE(fm.EdSpeed->isHidden(), true);
    QCOMPARE(fm.EdAvrdudeArgs->isHidden(), true);
    QCOMPARE(fm.PGSetup->currentWidget(), fm.TSKavor);
    QCOMPARE(prompter.texts(), QStringList());
}

// Every field is set away from its default and written once; the new window must show each of
// them. Text values are not trimmed, as " 4mhz " and the avrdude options show, and TypeDvc 0 also
// sets the Config's device type to 0.
void TestSettings::storedSettingsReachTheControls() {
    ProgramSettings stored;
    stored.TypeProgr = 1;
    stored.Port = 3;
    stored.Baudrate = 0;
    stored.ProgrSpeed = QStringLiteral(" 4mhz ");
    stored.Verify = false;
    stored.Protect = false;
    stored.STKPath = QStringLiteral("/opt/tools/atprogram.exe");
    stored.TypeDvc = 0;
    stored.USBPort = 5;
    stored.AvrdudeArgs = QStringLiteral(" -c avr910 -P /dev/ttyUSB2 ");
    stored.BackupBeforeWrite = false;
    stored.VerifyKavorII = false;
    stored.write();

    RecordingPrompter prompter;
    TFmMain fm(prompter, m_files, m_folder.path());
    QCOMPARE(fm.CBTypeProgr->currentIndex(), 1);
    QCOMPARE(fm.CBPort->currentIndex(), 3);
    QCOMPARE(fm.CBBaudrate->currentIndex(), 0);
    QCOMPARE(fm.EdSpeed->text(), QStringLiteral(" 4mhz "));
    QCOMPARE(fm.CBVerify->isChecked(), false);
    QCOMPARE(fm.CBProtect->isChecked(), false);
    QCOMPARE(fm.FNSTK->FileName(), QStringLiteral("/opt/tools/atprogram.exe"));
    QCOMPARE(fm.RGTypeDvc->ItemIndex(), 0);
    QCOMPARE(fm.CBUSBPort->currentIndex(), 5);
    QCOMPARE(fm.EdAvrdudeArgs->text(), QStringLiteral(" -c avr910 -P /dev/ttyUSB2 "));
    QCOMPARE(fm.CBBackup->isChecked(), false);
    QCOMPARE(fm.CBVerifyKavorII->isChecked(), false);
    QCOMPARE(fm.Config.DeviceType(), 0);

    // Any non-zero stored flag ticks its box.
    RegWriteInt(QStringLiteral("Verify"), 7);
    QCOMPARE(ProgramSettings::read().Verify, true);
}

// Rows for stored generations below 0 and above 1; each one must be read as 1 (Kavor-II).
void TestSettings::storedGenerationOutsideTheListIsKavorII_data() {
    QTest::addColumn<int>("stored");
    QTest::newRow("below 0") << -1;
    QTest::newRow("far below 0") << -100;
    QTest::newRow("above 1") << 5;
}

// Besides the control and the Config, the title must name Kavor-II. Accepting the panel writes the
// corrected 1 back under TypeDvc; the -7 fallback makes a missing key fail the compare.
void TestSettings::storedGenerationOutsideTheListIsKavorII() {
    QFETCH(int, stored);
    RegWriteInt(QStringLiteral("TypeDvc"), stored);
    RecordingPrompter prompter;
    TFmMain fm(prompter, m_files, m_folder.path());
    QCOMPARE(fm.RGTypeDvc->ItemIndex(), 1);
    QCOMPARE(fm.Config.DeviceType(), 1);
    QCOMPARE(fm.windowTitle(), QStringLiteral("Конфигуратор Kavor-II (версия 207)"));
    // Runs once ActSetupExecute has entered the panel's modal loop and ends the loop as an
    // accepted OK would.
    QTimer::singleShot(0, &fm, [&fm] { fm.SFSetup->SetModalResult(TSpeedForm::mrOk); });
    fm.ActSetupExecute();
    QCOMPARE(RegReadInt(QStringLiteral("TypeDvc"), -7), 1);
}

// Port 25 and TypeProgr 9 lie past their lists, so both combos get index -1 (no selection).
// Accepting the panel then stores -1 under Port, not 25.
void TestSettings::storedIndexOutsideAListLeavesNoSelection() {
    RegWriteInt(QStringLiteral("Port"), 25);
    RegWriteInt(QStringLiteral("TypeProgr"), 9);
    RecordingPrompter prompter;
    TFmMain fm(prompter, m_files, m_folder.path());
    QCOMPARE(fm.CBPort->currentIndex(), -1);
    QCOMPARE(fm.CBTypeProgr->currentIndex(), -1);
    // No programmer chosen is not "AVR Loader": the panel shows the tool and the clock.
    QCOMPARE(fm.LbPort->text(), QStringLiteral("Программа:"));
    QTimer::singleShot(0, &fm, [&fm] { fm.SFSetup->SetModalResult(TSpeedForm::mrOk); });
    fm.ActSetupExecute();
    QCOMPARE(RegReadInt(QStringLiteral("Port"), 0), -1);
}

void TestSettings::programmerTypeArrangesThePanel() {
    RecordingPrompter prompter;
    TFmMain fm(prompter, m_files, m_folder.path());
    // Records which of six controls are not hidden, so each arrangement is checked in one compare.
    // isHidden is used because the window is never shown, so isVisible would be false for every
    // control.
    struct Shown {
        bool port, baudrate, tool, speed, speedLabel, avrdudeArgs;
        bool operator==(const Shown&) const = default;
    };
    const auto shown = [&fm] {
        return Shown{!fm.CBPort->isHidden(),  !fm.CBBaudrate->isHidden(), !fm.FNSTK->isHidden(),
                     !fm.EdSpeed->isHidden(), !fm.Label13->isHidden(),    !fm.EdAvrdudeArgs->isHidden()};
    };
    // Type 1 with a tool that is not avrdude hides the port and baud and shows the tool, the clock
    // field and its label. The arrangement is applied by calling CBTypeProgrCloseUp after the
    // index changes.
    fm.CBTypeProgr->setCurrentIndex(1);
    fm.FNSTK->setFileName(QStringLiteral("C:\\Tools\\atprogram.exe"));
    fm.CBTypeProgrCloseUp();
    QCOMPARE(fm.LbPort->text(), QStringLiteral("Программа:"));
    QCOMPARE(fm.Label13->text(), QStringLiteral("Скорость: "));
    QVERIFY(shown() == (Shown{false, false, true, true, true, false}));

    // avrdude takes its bit clock among its options, asked for as the tool's name is typed.
    fm.FNSTK->Edit()->clear();
    // Typed key by key, so every edit of the name is handled; the upper-case "AVRDUDE" still
    // counts as avrdude. The options field and its label appear, and the clock field and its label
    // hide.
    QTest::keyClicks(fm.FNSTK->Edit(), QStringLiteral("/usr/bin/AVRDUDE"));
    QVERIFY(shown() == (Shown{false, false, true, false, false, true}));
    QCOMPARE(fm.LbAvrdudeArgs->isHidden(), false);

    // Back to type 0: port and baud show and the label reads "Порт:". The clock label stays shown,
    // while the tool, the clock field and the options hide.
    fm.CBTypeProgr->setCurrentIndex(0);
    fm.CBTypeProgrCloseUp();
    QCOMPARE(fm.LbPort->text(), QStringLiteral("Порт:"));
    QVERIFY(shown() == (Shown{true, true, false, false, true, false}));
    QCOMPARE(fm.LbAvrdudeArgs->isHidden(), true);
}

// Rows for OK's check of the tool name under type 1. Accepted names are stk500.exe, atprogram.exe,
// avrdude and avrdude.exe in any case, given as a bare name or after a Windows or Linux folder.
// Another tool, stk500 without its extension, a folder named stk500.exe and an empty path are
// refused. Type 0 accepts any path.
void TestSettings::okChecksTheToolName_data() {
    QTest::addColumn<int>("typeProgr");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("stk500 lower case, Windows path") << 1 << QStringLiteral("D:\\Tools\\stk500.exe") << true;
    QTest::newRow("STK500 default path") << 1
                                         << QStringLiteral(
                                                "C:\\Program Files (x86)\\Atmel\\AVR Tools\\STK500\\STK500.exe")
                                         << true;
    QTest::newRow("atprogram mixed case, Linux path") << 1 << QStringLiteral("/opt/atmel/AtProgram.Exe") << true;
    QTest::newRow("bare name") << 1 << QStringLiteral("atprogram.exe") << true;
    QTest::newRow("avrdude") << 1 << QStringLiteral("/usr/bin/avrdude") << true;
    QTest::newRow("avrdude.exe mixed case") << 1 << QStringLiteral("C:\\WinAVR\\bin\\AvrDude.EXE") << true;
    QTest::newRow("another programming tool") << 1 << QStringLiteral("/usr/bin/uisp") << false;
    QTest::newRow("stk500 without extension") << 1 << QStringLiteral("/usr/bin/stk500") << false;
    QTest::newRow("folder named stk500.exe") << 1 << QStringLiteral("/stk500.exe/tool.exe") << false;
    QTest::newRow("empty") << 1 << QString() << false;
    QTest::newRow("AVR Loader takes any path") << 0 << QStringLiteral("/usr/bin/uisp") << true;
}

// BtOKClick is called directly, without opening the panel, and its verdict is read from SFSetup's
// ModalResult: mrOk when the name is accepted, mrNone when it is refused. A refusal also gives
// exactly one error message, captioned "Ошибка".
void TestSettings::okChecksTheToolName() {
    QFETCH(int, typeProgr);
    QFETCH(QString, path);
    QFETCH(bool, accepted);
    RecordingPrompter prompter;
    TFmMain fm(prompter, m_files, m_folder.path());
    fm.CBTypeProgr->setCurrentIndex(typeProgr);
    fm.FNSTK->setFileName(path);
    fm.BtOKClick();
    QCOMPARE(fm.SFSetup->ModalResult(), accepted ? int(TSpeedForm::mrOk) : int(TSpeedForm::mrNone));
    if (accepted) {
        QCOMPARE(prompter.texts(), QStringList());
    } else {
        QCOMPARE(prompter.texts(), QStringList{QStringLiteral("Неизвестная программа для программирования")});
        QCOMPARE(prompter.messages.constFirst().caption, QStringLiteral("Ошибка"));
        QCOMPARE(prompter.messages.constFirst().kind, MessageKind::Error);
    }
}

// Runs the panel for real. The first OK is pressed while the TSMain page shows and is refused; the
// second, after a valid upper-case name is set, is accepted. Only the one message results, and the
// accepted tool and type reach the store.
void TestSettings::refusedToolKeepsThePanelOpen() {
    RecordingPrompter prompter;
    TFmMain fm(prompter, m_files, m_folder.path());
    fm.CBTypeProgr->setCurrentIndex(1);
    fm.FNSTK->setFileName(QStringLiteral("/usr/bin/uisp"));
    bool openAfterRefusal = false;
    QWidget* pageAfterRefusal = nullptr;
    QWidget* focusAfterRefusal = nullptr;
    QTimer::singleShot(0, &fm, [&] {
        // The OK button is pressed on another page than the one of the tool.
        fm.PGSetup->setCurrentWidget(fm.TSMain);
        QTest::mouseClick(fm.BtOK, Qt::LeftButton);
        // Read between the two clicks, so they show the state that the refusal left behind.
        openAfterRefusal = fm.SFSetup->dialog() != nullptr && fm.SFSetup->dialog()->isVisible();
        pageAfterRefusal = fm.PGSetup->currentWidget();
        focusAfterRefusal = fm.SFSetup->dialog()->focusWidget();
        fm.FNSTK->setFileName(QStringLiteral("/usr/bin/STK500.EXE"));
        QTest::mouseClick(fm.BtOK, Qt::LeftButton);
    });
    fm.ActSetupExecute();
    QCOMPARE(openAfterRefusal, true);
    // The field to put right is in sight and takes the keys.
    QCOMPARE(pageAfterRefusal, fm.TSKavor);
    QCOMPARE(focusAfterRefusal, fm.FNSTK->Edit());
    QCOMPARE(fm.SFSetup->ModalResult(), int(TSpeedForm::mrOk));
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("Неизвестная программа для программирования")});
    QCOMPARE(RegReadStr(QStringLiteral("STKPath"), QString()), QStringLiteral("/usr/bin/STK500.EXE"));
    QCOMPARE(RegReadInt(QStringLiteral("TypeProgr"), -1), 1);
}

// Choosing generation 0 and pressing OK switches the device type, and the one question asked is
// answered No. The switch clears the file name, its panel text, the password and the modified
// flag. It also leaves 50 list rows, a Kavor title and the journal and MAC actions disabled, and
// stores 0 under TypeDvc.
void TestSettings::okSwitchesTheGeneration() {
    RecordingPrompter prompter;
    TFmMain fm(prompter, m_files, m_folder.path());
    fm.SetConfName(QStringLiteral("/data/object.kcf"));
    fm.ConfPassword = QStringLiteral("secret");
    fm.SetModified(true);
    fm.RGTypeDvc->SetItemIndex(0);
    prompter.expectQuestion(Prompter::Answer::No);
    // Queued so that the click lands inside the modal loop that ActSetupExecute starts.
    QTimer::singleShot(0, &fm, [&fm] { QTest::mouseClick(fm.BtOK, Qt::LeftButton); });
    fm.ActSetupExecute();
    QCOMPARE(fm.SFSetup->ModalResult(), int(TSpeedForm::mrOk));
    QCOMPARE(fm.Config.DeviceType(), 0);
    QCOMPARE(fm.ConfFileName(), QString());
    QCOMPARE(fm.PnConfName->text(), QString());
    QCOMPARE(fm.ConfPassword, QString());
    QCOMPARE(fm.Modified(), false);
    QCOMPARE(fm.ListModel()->rowCount(), 50);
    QCOMPARE(fm.windowTitle(), QStringLiteral("Конфигуратор Kavor (версия 7.0.207)"));
    QCOMPARE(fm.ActJournal->isEnabled(), false);
    QCOMPARE(fm.ActMACAddr->isEnabled(), false);
    QCOMPARE(RegReadInt(QStringLiteral("TypeDvc"), -1), 0);
    // With no file of the generation beside the program, a switch starts it as the program does: with the
    // built-in defaults.
    QCOMPARE(fm.Config.GetValue(QStringLiteral("$01")), QStringLiteral("6"));
}

// OK with the generation unchanged leaves the file name, the password, the fixed and modified
// flags and the edited value in row 0 as they were.
void TestSettings::okWithoutSwitchKeepsTheConfiguration() {
    RecordingPrompter prompter;
    TFmMain fm(prompter, m_files, m_folder.path());
    fm.SetConfName(QStringLiteral("/data/object.kcf"));
    fm.ConfPassword = QStringLiteral("secret");
    fm.SetFixed(true);
    fm.SetModified(true);
    const QModelIndex value = fm.ListModel()->index(0, ParamListModel::ColVal);
    fm.ListModel()->setData(value, QStringLiteral("Да"));
    fm.BtOKClick();
    QCOMPARE(fm.SFSetup->ModalResult(), int(TSpeedForm::mrOk));
    QCOMPARE(fm.ConfFileName(), QStringLiteral("/data/object.kcf"));
    QCOMPARE(fm.ConfPassword, QStringLiteral("secret"));
    QCOMPARE(fm.Fixed(), true);
    QCOMPARE(fm.Modified(), true);
    QCOMPARE(value.data().toString(), QStringLiteral("Да"));
}

// Closing the panel by its frame gives mrCancel and does not switch the generation at once: the
// Config stays 1 and the title still names Kavor-II. Yet every control's value is written, TypeDvc
// 0 included. Controls left untouched are written too, such as Protect 1, BackupBeforeWrite 1,
// TypeProgr 0 and the default tool path.
void TestSettings::frameCloseWritesSettingsButDoesNotSwitch() {
    RecordingPrompter prompter;
    TFmMain fm(prompter, m_files, m_folder.path());
    QTimer::singleShot(0, &fm, [&fm] {
        fm.RGTypeDvc->SetItemIndex(0);
        fm.CBPort->setCurrentIndex(4);
        fm.CBBaudrate->setCurrentIndex(0);
        fm.CBVerify->setChecked(false);
        fm.EdSpeed->setText(QStringLiteral(" 1mhz "));
        fm.CBUSBPort->setCurrentIndex(2);
        fm.EdAvrdudeArgs->setText(QStringLiteral("-c avrispmkii -P usb -B 8"));
        fm.CBVerifyKavorII->setChecked(false);
        // The setup dialog is the only modal widget open at this point, so this closes it as its
        // frame's close button would.
        QApplication::activeModalWidget()->close();
    });
    fm.ActSetupExecute();
    QCOMPARE(fm.SFSetup->ModalResult(), int(TSpeedForm::mrCancel));
    QCOMPARE(fm.Config.DeviceType(), 1);
    QCOMPARE(fm.windowTitle(), QStringLiteral("Конфигуратор Kavor-II (версия 207)"));
    QCOMPARE(RegReadInt(QStringLiteral("TypeDvc"), -1), 0);
    QCOMPARE(RegReadInt(QStringLiteral("Port"), -1), 4);
    QCOMPARE(RegReadInt(QStringLiteral("Baudrate"), -1), 0);
    QCOMPARE(RegReadInt(QStringLiteral("Verify"), -1), 0);
    QCOMPARE(RegReadInt(QStringLiteral("Protect"), -1), 1);
    QCOMPARE(RegReadStr(QStringLiteral("ProgrSpeed"), QString()), QStringLiteral(" 1mhz "));
    QCOMPARE(RegReadInt(QStringLiteral("USBPort"), -1), 2);
    QCOMPARE(RegReadStr(QStringLiteral("AvrdudeArgs"), QString()), QStringLiteral("-c avrispmkii -P usb -B 8"));
    QCOMPARE(RegReadInt(QStringLiteral("BackupBeforeWrite"), -1), 1);
    QCOMPARE(RegReadInt(QStringLiteral("VerifyKavorII"), -1), 0);
    QCOMPARE(RegReadInt(QStringLiteral("TypeProgr"), -1), 0);
    QCOMPARE(RegReadStr(QStringLiteral("STKPath"), QString()), ProgramSettings().STKPath);

    // The next start uses the chosen generation.
    TFmMain next(prompter, m_files, m_folder.path());
    QCOMPARE(next.Config.DeviceType(), 0);
    QCOMPARE(next.CBPort->currentIndex(), 4);
}

// The generation group follows the fixed flag: it is disabled while the configuration is fixed,
// and UpdateTitle must not enable it again.
void TestSettings::generationGroupDisabledWhileFixed() {
    RecordingPrompter prompter;
    TFmMain fm(prompter, m_files, m_folder.path());
    QCOMPARE(fm.RGTypeDvc->isEnabled(), true);
    fm.SetFixed(true);
    QCOMPARE(fm.RGTypeDvc->isEnabled(), false);
    fm.UpdateTitle();
    QCOMPARE(fm.RGTypeDvc->isEnabled(), false);
    fm.SetFixed(false);
    QCOMPARE(fm.RGTypeDvc->isEnabled(), true);
}

// A reported port reads "name — description, manufacturer, serial", with empty parts dropped and
// no dash when nothing follows the name. Designed names the system does not report get "— нет
// устройства". The test relies on ttyUSB0, ttyUSB2 and ttyACM1 sitting at indexes 0, 2 and 11 of
// ProgrammerPortNames.
void TestSettings::portListsSayWhatTheSystemReports() {
    FakePortInfo system;
    system.ports = {{QStringLiteral("ttyUSB0"), QStringLiteral("CP2102 USB to UART Bridge Controller"),
                     QStringLiteral("Silicon Labs"), QStringLiteral("0001")},
                    {QStringLiteral("ttyACM1"), QStringLiteral("Kavor-II"), QString(), QString()},
                    {QStringLiteral("ttyUSB2"), QString(), QString(), QString()},
                    // Not among the designed names: it stays out of the lists, which keep their indexes.
                    {QStringLiteral("ttyS0"), QStringLiteral("16550A"), QString(), QString()}};
    RecordingPrompter prompter;
    TFmMain fm(prompter, m_files, m_folder.path(), QString(), system);

    QStringList expected;
    for (const QString& name : ProgramSettings::ProgrammerPortNames())
        expected.append(name + QStringLiteral(" — нет устройства"));
    expected[0] = QStringLiteral("ttyUSB0 — CP2102 USB to UART Bridge Controller, Silicon Labs, 0001");
    expected[2] = QStringLiteral("ttyUSB2");
    expected[11] = QStringLiteral("ttyACM1 — Kavor-II");
#ifdef Q_OS_UNIX
    QCOMPARE(itemTexts(*fm.CBPort), expected);
    QCOMPARE(itemTexts(*fm.CBUSBPort), QStringList{QStringLiteral("Авто")} + expected);
#endif
    // portNames stays the plain designed list whatever the item texts say.
    QCOMPARE(fm.CBPort->portNames(), ProgramSettings::ProgrammerPortNames());
    QCOMPARE(fm.CBUSBPort->portNames(), ProgramSettings::DevicePortNames());
}

// Port index 1 is stored while the system reports nothing, so item 1 reads "— нет устройства" at
// first.
void TestSettings::portListsAreReadWhenThePanelOpens() {
    RegWriteInt(QStringLiteral("Port"), 1);
    FakePortInfo system;
    RecordingPrompter prompter;
    TFmMain fm(prompter, m_files, m_folder.path(), QString(), system);
    const QString name = ProgramSettings::ProgrammerPortNames().at(1);
    QCOMPARE(fm.CBPort->itemText(1), name + QStringLiteral(" — нет устройства"));

    // Plugged in while the program runs.
    system.ports = {{name, QStringLiteral("FT232R USB UART"), QStringLiteral("FTDI"), QStringLiteral("A50285BI")}};
    QString shown;
    // Opening the panel reads the ports again, so the current text already carries the description
    // added after the window was built. The index and the port name stay as they were.
    QTimer::singleShot(0, &fm, [&fm, &shown] {
        shown = fm.CBPort->currentText();
        QApplication::activeModalWidget()->close();
    });
    fm.ActSetupExecute();
    QCOMPARE(shown, name + QStringLiteral(" — FT232R USB UART, FTDI, A50285BI"));
    QCOMPARE(fm.CBPort->portIndex(), 1);
    QCOMPARE(fm.CBPort->portName(), name);
}

// In the first window a path is typed over the USB port's text on the TSKavorII page and the panel
// is closed. The path goes to USBPortPath, USBPort keeps index 2, and PortPath is written empty;
// the "unwritten" fallback would show if it were missing.
void TestSettings::typedPortPathIsKeptBesideTheIndex() {
    RegWriteInt(QStringLiteral("Port"), 3);
    RegWriteInt(QStringLiteral("USBPort"), 2);
    const QString path = m_folder.filePath(QStringLiteral("kavor2"));
    {
        // Kept in its own scope so the first window is gone before the store is read and the
        // second window is built.
        RecordingPrompter prompter;
        TFmMain fm(prompter, m_files, m_folder.path());
        QTimer::singleShot(0, &fm, [&fm, &path] {
            fm.PGSetup->setCurrentWidget(fm.TSKavorII);
            fm.CBUSBPort->lineEdit()->selectAll();
            QTest::keyClicks(fm.CBUSBPort->lineEdit(), path);
            QApplication::activeModalWidget()->close();
        });
        fm.ActSetupExecute();
        QCOMPARE(fm.CBUSBPort->portName(), path);
    }
    QCOMPARE(RegReadStr(QStringLiteral("USBPortPath"), QString()), path);
    QCOMPARE(RegReadInt(QStringLiteral("USBPort"), -1), 2);
    QCOMPARE(RegReadStr(QStringLiteral("PortPath"), QStringLiteral("unwritten")), QString());

    // The next start shows the path and uses it; choosing an item of the list gives the path up.
    RecordingPrompter prompter;
    // The second window shows and uses the stored path while still holding index 2.
    TFmMain fm(prompter, m_files, m_folder.path());
    QCOMPARE(fm.CBUSBPort->currentText(), path);
    QCOMPARE(fm.CBUSBPort->portName(), path);
    QCOMPARE(fm.CBUSBPort->portIndex(), 2);
    QCOMPARE(fm.CBPort->portName(), ProgramSettings::ProgrammerPortNames().at(3));
    QString shownWhenOpened;
    QTimer::singleShot(0, &fm, [&fm, &shownWhenOpened] {
        shownWhenOpened = fm.CBUSBPort->currentText();
        fm.CBUSBPort->setCurrentIndex(4);
        // setCurrentIndex does not make QComboBox emit activated, which it emits only for a user's
        // choice, so the signal is emitted by hand to act as the person's pick. Picking an item
        // gives up the path: USBPortPath becomes empty and USBPort becomes 4.
        emit fm.CBUSBPort->activated(4);
        QApplication::activeModalWidget()->close();
    });
    fm.ActSetupExecute();
    // The lists read again when the panel opened still show the path.
    QCOMPARE(shownWhenOpened, path);
    QCOMPARE(fm.CBUSBPort->portName(), ProgramSettings::DevicePortNames().at(4));
    QCOMPARE(RegReadStr(QStringLiteral("USBPortPath"), QStringLiteral("unwritten")), QString());
    QCOMPARE(RegReadInt(QStringLiteral("USBPort"), -1), 4);
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
