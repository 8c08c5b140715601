#include "RecordingPrompter.h"
#include "ScriptedFileChooser.h"
#include "TempSettings.h"

#include "Avr910Emulator.h"
#include "editor/ParamListModel.h"
#include "mainwindow/TFmMain.h"
#include "mainwindow/TSpeedForm.h"
#include "platform/Registry.h"
#include "programming/ui/TFmProgr.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// Reading and writing a first-generation device from the main window, through the serial programmer
// emulated on a pseudo-terminal: the write confirmation, the progress window while the operation runs,
// the messages, the status bar and what the window keeps when an operation fails.
class TestFirstGeneration : public QObject {
    Q_OBJECT

private slots:
    void init() {
        TempSettings::clear();
        RegWriteInt(QStringLiteral("TypeDvc"), 0);
    }

    void writeThenRead_data();
    void writeThenRead();
    void cancelledOrUnencodableWriteTouchesNothing();
    void failureLeavesTheWindowAsItWas_data();
    void failureLeavesTheWindowAsItWas();

private:
    // The emulator's port typed into the port list as a path.
    static void usePort(TFmMain& fm, const QString& path) {
        fm.CBTypeProgr->setCurrentIndex(0);
        fm.CBBaudrate->setCurrentIndex(1);
        fm.CBPort->setTypedPath(path);
    }
    // avrdude and its options as a person types them into the setup panel; verification left to the other
    // tests, as it adds seconds of reading.
    static void useAvrdude(TFmMain& fm, const QString& port) {
        fm.CBTypeProgr->setCurrentIndex(1);
        fm.FNSTK->setFileName(QStandardPaths::findExecutable(QStringLiteral("avrdude")));
        fm.EdAvrdudeArgs->setText(QStringLiteral("-c avr910 -P ") + port + QStringLiteral(" -x devcode=0x74"));
        fm.CBVerify->setChecked(false);
    }
    // What every chip's checks ask for: fixed phones, no Kolvet.
    static void makeWritable(TFmMain& fm) {
        for (const auto& [code, value] : {std::pair{"$11", "84951234567"}, {"$25", "89161234567"}, {"$07", "0"}})
            QVERIFY(fm.Config.SetValue(QString::fromLatin1(code), QString::fromLatin1(value), 0));
        fm.FillList();
    }
    static QString valueShown(TFmMain& fm, const QString& code) {
        for (int i = 0; i < fm.ListModel()->rowCount(); ++i) {
            if (const TParamDesc* row = fm.ListModel()->rowOf(i); row && row->code() == code)
                return fm.ListModel()->index(i, ParamListModel::ColVal).data().toString();
        }
        return QString();
    }
    static QStringList values(const TConfig& config) {
        QStringList result;
        for (const TConfigLine& line : config.Lines())
            result << line.code + u'=' + line.value;
        return result;
    }
    // Answers the write confirmation once it shows.
    static void answerWrite(TFmMain& fm, bool newSim, bool ok) {
        QTimer::singleShot(0, &fm, [&fm, newSim, ok] {
            fm.CBNewSIM->setChecked(newSim);
            (ok ? fm.BtWriteOK : fm.BtWriteCancel)->click();
        });
    }

    TempSettings m_settings;
    ScriptedFileChooser m_files;
    QTemporaryDir m_folder;
};

void TestFirstGeneration::writeThenRead_data() {
    QTest::addColumn<QString>("chip");
    QTest::addColumn<int>("firmwareVersion");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("chipName");
    QTest::addColumn<bool>("protect");
    QTest::addColumn<bool>("avrdude");
    QTest::newRow("ATmega328P") << "m328p" << 41 << "Версия 4.1"
                                << "Mega328P" << true << false;
    // An ATmega8 is read without an erase: its lock bits would hide the EEPROM.
    QTest::newRow("ATmega8") << "m8" << 0 << "Неизвестная версия"
                             << "Mega8" << false << false;
    // The AVR ISP MkII as avrdude drives it, the emulated programmer standing in.
    QTest::newRow("ATmega328P through avrdude") << "m328p" << 41 << "Версия 4.1"
                                                << "Mega328P" << true << true;
}

void TestFirstGeneration::writeThenRead() {
    QFETCH(QString, chip);
    QFETCH(int, firmwareVersion);
    QFETCH(QString, version);
    QFETCH(QString, chipName);
    QFETCH(bool, protect);
    QFETCH(bool, avrdude);
    Avr910Options options;
    options.chip = chip;
    options.firmwareVersion = firmwareVersion;
    Avr910Emulator emulator(options);
    RecordingPrompter prompter;
    TFmMain fm(prompter, m_files, m_folder.path());
    fm.show();
    if (avrdude)
        useAvrdude(fm, emulator.portPath());
    else
        usePort(fm, emulator.portPath());
    fm.CBProtect->setChecked(protect);
    makeWritable(fm);
    fm.SetModified(true);

    // The progress window as it shows while the write runs.
    struct Seen {
        QString title;
        QSize size;
        QRect label;
        QRect progressBar;
        int labelPixels = 0;
        QString labelFamily;
        QPoint centre;
        QWindow* transientParent = nullptr;
        bool closed = true;
    } seen;
    QPointer<TFmProgr> shown;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (shown) {
            // The next look, after the window system's close request was let through.
            seen.closed = seen.closed || !shown->isVisible();
            watch.stop();
            return;
        }
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* progress = qobject_cast<TFmProgr*>(w);
            if (!progress || !progress->isVisible())
                continue;
            seen = {progress->windowTitle(), progress->size(), progress->LbMain->geometry(),
                    progress->ProgressBar->geometry(), progress->LbMain->font().pixelSize(),
                    progress->LbMain->font().family(), progress->frameGeometry().center(),
                    progress->windowHandle()->transientParent(),
                    // Closed as a program would close it...
                    progress->close()};
            // ...and as the window system asks.
            QCoreApplication::postEvent(progress->windowHandle(), new QCloseEvent);
            shown = progress;
        }
    });
    watch.start(0);
    answerWrite(fm, true, true);
    fm.ActWriteExecute();
    watch.stop();

    QCOMPARE(prompter.texts(), QStringList({"Запись завершена"}));
    QCOMPARE(prompter.messages.value(0).caption, QStringLiteral("Готово"));
    QCOMPARE(fm.StatusText(), QStringLiteral("Kavor: Версия 7.0,  ") + chipName);
    QCOMPARE(fm.Modified(), true);
    QCOMPARE(emulator.withChip([](EmulatedAvrChip& c) { return quint8(c.eeprom()[253]); }), quint8(0x55));
    QCOMPARE(seen.title, QStringLiteral("Выполнение операции..."));
    QCOMPARE(seen.size, QSize(339, 123));
    QCOMPARE(seen.label, QRect(32, 24, 273, 49));
    QCOMPARE(seen.progressBar, QRect(32, 79, 273, 17));
    QCOMPARE(seen.labelPixels, 14);
    QCOMPARE(seen.labelFamily, QStringLiteral("Verdana"));
    // Above the main window and centred on it, never hidden behind it.
    QCOMPARE(seen.centre, fm.frameGeometry().center());
    QCOMPARE(seen.transientParent, fm.windowHandle());
    QCOMPARE(seen.closed, false);

    // Changed in the window, then read back from the device.
    QVERIFY(fm.Config.SetValue(QStringLiteral("$01"), QStringLiteral("3"), 0));
    fm.FillList();
    prompter.messages.clear();
    // The write left the window's changes unsaved: the read asks first.
    prompter.expectQuestion(Prompter::Answer::No);
    prompter.expectQuestion(true);
    fm.ActReadExecute();
    QCOMPARE(prompter.questions, QStringList({"Предупреждение: Сохранить изменения в конфигурации?",
                                              "Внимание: Микросхема будет стерта, продолжить?"}));
    QCOMPARE(prompter.texts(), QStringList({"Чтение конфигурации завершено\n" + version + "\n" + chipName}));
    QCOMPARE(prompter.messages.value(0).kind, MessageKind::Information);
    QCOMPARE(fm.StatusText(), QStringLiteral("Kavor:  ") + version + QStringLiteral(",  ") + chipName);
    QCOMPARE(fm.Modified(), false);
    QCOMPARE(valueShown(fm, QStringLiteral("$01")), QStringLiteral("6"));
    QCOMPARE(valueShown(fm, QStringLiteral("$11")), QStringLiteral("84951234567"));

    // The tick stays for the next write, which is cancelled this time.
    emulator.clearCommandLog();
    bool tickKept = false;
    QTimer::singleShot(0, &fm, [&] {
        tickKept = fm.CBNewSIM->isChecked();
        fm.BtWriteCancel->click();
    });
    fm.ActWriteExecute();
    QVERIFY(tickKept);
    QCOMPARE(emulator.commandLog(), QStringList());
}

void TestFirstGeneration::cancelledOrUnencodableWriteTouchesNothing() {
    Avr910Emulator emulator({});
    RecordingPrompter prompter;
    TFmMain fm(prompter, m_files, m_folder.path());
    usePort(fm, emulator.portPath());
    makeWritable(fm);
    fm.SetStatusText(QStringLiteral("Kavor:  Версия 7.0,  Mega328P"));

    answerWrite(fm, false, false);
    fm.ActWriteExecute();
    QCOMPARE(prompter.texts(), QStringList());

    // Valid as a number, but more hours than the device's count of seconds holds.
    QVERIFY(fm.Config.SetValue(QStringLiteral("$16"), QStringLiteral("100"), 0));
    fm.FillList();
    answerWrite(fm, false, true);
    fm.ActWriteExecute();
    QCOMPARE(prompter.texts(), QStringList({"Ошибка в параметрах"}));
    QCOMPARE(prompter.messages.value(0).caption, QStringLiteral("Ошибка"));
    QCOMPARE(fm.StatusText(), QStringLiteral("Kavor:  Версия 7.0,  Mega328P"));
    QCOMPARE(emulator.commandLog(), QStringList());
}

void TestFirstGeneration::failureLeavesTheWindowAsItWas_data() {
    QTest::addColumn<bool>("write");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("status"); // after the failure
    QTest::newRow("read, programmer gone while reading") << false << "hangup=d:100"
                                                         << "Kavor:  Версия 7.0,  Mega8";
    QTest::newRow("write, programmer gone in the flash") << true << "hangup=c:30"
                                                         << "";
}

void TestFirstGeneration::failureLeavesTheWindowAsItWas() {
    QFETCH(bool, write);
    QFETCH(QString, fault);
    QFETCH(QString, status);
    Avr910Options options;
    options.faults = {fault};
    Avr910Emulator emulator(options);
    const QString port = emulator.portPath();
    RecordingPrompter prompter;
    TFmMain fm(prompter, m_files, m_folder.path());
    usePort(fm, port);
    makeWritable(fm);
    QVERIFY(fm.Config.SetValue(QStringLiteral("$01"), QStringLiteral("3"), 0));
    fm.FillList();
    fm.SetModified(true);
    fm.SetStatusText(QStringLiteral("Kavor:  Версия 7.0,  Mega8"));
    // As both commands store the tree first.
    QVERIFY(fm.StoreList(false));
    const QStringList before = values(fm.Config);

    if (write) {
        answerWrite(fm, false, true);
        fm.ActWriteExecute();
    } else {
        prompter.expectQuestion(Prompter::Answer::No);
        prompter.expectQuestion(true);
        fm.ActReadExecute();
    }
    QCOMPARE(prompter.messages.size(), 1);
    QVERIFY2(prompter.messages[0].text.startsWith(QStringLiteral("Чтение ") + port + QStringLiteral(" - ")),
             qPrintable(prompter.messages[0].text));
    QCOMPARE(values(fm.Config), before);
    QCOMPARE(valueShown(fm, QStringLiteral("$01")), QStringLiteral("3"));
    QCOMPARE(fm.StatusText(), status);
    QCOMPARE(fm.Modified(), true);
}

QTEST_MAIN(TestFirstGeneration)
#include "tst_firstgeneration.moc"
