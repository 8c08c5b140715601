#include "Avr910Emulator.h"
#include "Kavor2Replugger.h"
#include "RecordLines.h"
#include "RecordingPrompter.h"
#include "ScriptedFileChooser.h"
#include "TempSettings.h"

#include "mainwindow/TFmMain.h"
#include "mainwindow/TFmSeries.h"
#include "platform/Registry.h"
#include "usblink/TUSBLink.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Values a device refuses blank, set as a person would have set them.
void makeWritable(TFmMain& fm) {
    const std::vector<std::pair<QString, QString>> values =
        fm.Config.DeviceType() == 0
            ? std::vector<std::pair<QString, QString>>{{"$11", "84951234567"}, {"$25", "89161234567"}, {"$07", "0"}}
            : std::vector<std::pair<QString, QString>>{{"M20", "12"}, {"I01", "1234"}, {"M11", "130"}, {"M12", "0"}};
    for (const auto& [code, value] : values)
        QVERIFY2(fm.Config.SetValue(code, value, 0), qPrintable(code));
    fm.FillList();
}

// Calls `act` every 10 ms while it is alive: the series window lets timers run while it waits and writes,
// as it lets the person's clicks on "Стоп" through.
class Every10ms {
public:
    explicit Every10ms(std::function<void()> act) {
        QObject::connect(&m_timer, &QTimer::timeout, std::move(act));
        m_timer.start(10);
    }

private:
    QTimer m_timer;
};

// Runs `use` on the series window once the main window's command opened it, unless the returned timer
// is gone by then.
std::unique_ptr<QTimer> whenSeriesWindowOpens(const std::function<void(TFmSeries&)>& use) {
    auto poll = std::make_unique<QTimer>();
    poll->setInterval(10);
    QObject::connect(poll.get(), &QTimer::timeout, [timer = poll.get(), use] {
        auto* window = qobject_cast<TFmSeries*>(QApplication::activeModalWidget());
        if (!window)
            return;
        timer->stop();
        use(*window);
    });
    poll->start();
    return poll;
}

} // namespace

// The series window opened from the main window: devices written one after another, as a person plugs them
// in (Kavor-II) or puts the next chip on the programmer (Kavor), with the production record and "Стоп".
class TestSeries : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowProposesTheRecordAndTheMacOption();
    void valuesNotSetKeepTheWindowClosed();
    void kavorIIDevicesAreWrittenAsTheyArePluggedUntilStop();
    void aRecordThatCannotBeOpenedStartsNothing();
    void kavorChipsAreWrittenOnEachNextDevice();

private:
    TFmMain& window(int generation);

    TempSettings m_settings;
    ScriptedFileChooser m_files;
    QTemporaryDir m_folder;
    RecordingPrompter m_prompter;
    std::unique_ptr<TFmMain> m_fm;
};

void TestSeries::init() {
    TempSettings::clear();
    TUSBLink::FoundPort.clear();
    m_prompter = RecordingPrompter();
}

void TestSeries::cleanup() {
    m_fm.reset();
}

TFmMain& TestSeries::window(int generation) {
    RegWriteInt(QStringLiteral("TypeDvc"), generation);
    m_fm = std::make_unique<TFmMain>(m_prompter, m_files, m_folder.path());
    return *m_fm;
}

void TestSeries::windowProposesTheRecordAndTheMacOption() {
    RegWriteInt(QStringLiteral("LastMACAddr"), 0x400010);
    TFmMain& fm = window(1);
    makeWritable(fm);
    const QString chosen = m_folder.filePath("партия.csv");
    m_files.answer(chosen);
    const auto opening = whenSeriesWindowOpens([&](TFmSeries& series) {
        QCOMPARE(series.EdRecord->text(),
                 QDir::toNativeSeparators(TFmSeries::DefaultRecordPath(QDate::currentDate())));
        QVERIFY(series.EdRecord->text().endsWith("серия-" + QDate::currentDate().toString(Qt::ISODate) + ".csv"));
        QVERIFY(series.CBAssignMAC->isVisibleTo(&series));
        QCOMPARE(series.CBAssignMAC->text(), QStringLiteral("Присваивать следующий MAC-адрес"));
        QCOMPARE(series.LbNextMAC->text(), QStringLiteral("следующий: 00:73:11:40:00:11"));
        QVERIFY(!series.BtNext->isVisibleTo(&series));
        QVERIFY(!series.BtStop->isEnabled());

        series.BtRecord->click();
        QCOMPARE(m_files.questions.size(), 1);
        // The record is appended to: choosing an existing one must not ask about replacing it.
        QVERIFY(m_files.questions.first().request.appendsTo);
        QCOMPARE(series.EdRecord->text(), QDir::toNativeSeparators(chosen));
        series.BtClose->click();
    });
    fm.ActSeriesExecute();
    QCOMPARE(m_prompter.texts().join(u'|'), QString());
}

void TestSeries::valuesNotSetKeepTheWindowClosed() {
    TFmMain& fm = window(1);
    bool opened = false;
    const auto opening = whenSeriesWindowOpens([&opened](TFmSeries& series) {
        opened = true;
        series.reject();
    });
    fm.ActSeriesExecute();
    QCOMPARE(opened, false);
    QCOMPARE(m_prompter.texts().size(), 1);
    QVERIFY(m_prompter.texts().first().contains(QStringLiteral("незаполненных")));
}

void TestSeries::kavorIIDevicesAreWrittenAsTheyArePluggedUntilStop() {
    const QString link = m_folder.filePath("ttyACM-series");
    Kavor2Replugger devices(Kavor2Options{}, link, Kavor2Replugger::Schedule{});
    TFmMain& fm = window(1);
    fm.CBUSBPort->setTypedPath(link);
    makeWritable(fm);
    const QString recordPath = m_folder.filePath("серия.csv");
    QStringList macs;
    QStringList listed;
    QString counts;

    const auto opening = whenSeriesWindowOpens([&](TFmSeries& series) {
        series.EdRecord->setText(recordPath);
        series.CBAssignMAC->setChecked(true);
        // The person at the bench: unplugs a written device and plugs the next, three in all, then presses
        // "Стоп" while the window waits for a fourth.
        const Every10ms person([&] {
            const QString step = series.LbStep->text();
            if (step == QStringLiteral("Отключите устройство") && devices.device()) {
                macs.append(devices.device()->value("I03"));
                devices.unplug();
            } else if (step == QStringLiteral("Подключите устройство") && !devices.device()) {
                if (devices.plugged() < 3)
                    devices.plug();
                else if (series.BtStop->isEnabled())
                    series.BtStop->click();
            }
        });
        series.BtStart->click();
        QVERIFY(series.BtClose->isEnabled());
        for (int i = 0; i < series.LvDevices->topLevelItemCount(); ++i)
            listed.append(series.LvDevices->topLevelItem(i)->text(4) + u' ' +
                          series.LvDevices->topLevelItem(i)->text(5));
        counts = series.LbCounts->text();
        series.BtClose->click();
    });
    fm.ActSeriesExecute();

    QCOMPARE(m_prompter.texts().join(u'|'), QString());
    // Each device holds, when it is unplugged, the address the list shows for it: the next after
    // "LastMACAddr" (unset: the first device's own).
    QCOMPARE(macs, QStringList({"64,0,2", "64,0,3", "64,0,4"}));
    QCOMPARE(listed, QStringList({"00:73:11:40:00:02 записано", "00:73:11:40:00:03 записано",
                                  "00:73:11:40:00:04 записано"}));
    QCOMPARE(counts, QStringLiteral("Готово: 3, ошибок: 0"));
    QCOMPARE(RegReadInt(QStringLiteral("LastMACAddr"), 0), 0x400004);
    const QStringList lines = RecordLines(recordPath);
    QCOMPARE(lines.size(), 4);
    QFile record(recordPath);
    QVERIFY(record.open(QIODevice::ReadOnly));
    QVERIFY(record.readAll().startsWith("\xEF\xBB\xBF"));
}

void TestSeries::aRecordThatCannotBeOpenedStartsNothing() {
    const QString link = m_folder.filePath("ttyACM-unwritten");
    Kavor2Replugger devices(Kavor2Options{}, link, Kavor2Replugger::Schedule{});
    TFmMain& fm = window(1);
    fm.CBUSBPort->setTypedPath(link);
    makeWritable(fm);
    QString step;
    const auto opening = whenSeriesWindowOpens([&](TFmSeries& series) {
        series.EdRecord->setText(m_folder.filePath("нет такой папки/серия.csv"));
        series.BtStart->click();
        step = series.LbStep->text();
        QVERIFY(series.BtStart->isEnabled());
        series.BtClose->click();
    });
    fm.ActSeriesExecute();
    QCOMPARE(m_prompter.texts().size(), 1);
    QVERIFY(m_prompter.texts().first().contains(QStringLiteral("нет такой папки")));
    QCOMPARE(step, QStringLiteral("Серия прервана"));
    QCOMPARE(devices.device()->commandLog(), QStringList());
}

void TestSeries::kavorChipsAreWrittenOnEachNextDevice() {
    Avr910Options options;
    options.swapAfterWrites = 1;
    Avr910Emulator programmer(options);
    TFmMain& fm = window(0);
    fm.CBTypeProgr->setCurrentIndex(0);
    fm.CBBaudrate->setCurrentIndex(1);
    fm.CBPort->setTypedPath(programmer.portPath());
    fm.CBVerify->setChecked(false);
    makeWritable(fm);
    const QString recordPath = m_folder.filePath("серия-kavor.csv");
    QStringList listed;

    const auto opening = whenSeriesWindowOpens([&](TFmSeries& series) {
        QVERIFY(!series.CBAssignMAC->isVisibleTo(&series));
        series.EdRecord->setText(recordPath);
        int asked = 0;
        // The person puts a chip in, then ends the series at the next question (a write takes seconds of the
        // programmer's pauses; the series of several chips is the core's to show). Enter pressed while the chip
        // is written does nothing, not even where the focus went when "Следующее устройство" was disabled.
        bool enterPressed = false;
        const Every10ms person([&] {
            if (!series.BtNext->isEnabled()) {
                if (asked == 1 && !enterPressed) {
                    enterPressed = true;
                    QTest::keyClick(series.BtStop, Qt::Key_Return);
                }
                return;
            }
            if (++asked == 1)
                series.BtNext->click();
            else
                QTest::keyClick(&series, Qt::Key_Escape);
        });
        series.BtStart->click();
        // Asked again after the chip: the Enter did not stop the series.
        QCOMPARE(asked, 2);
        for (int i = 0; i < series.LvDevices->topLevelItemCount(); ++i)
            listed.append(series.LvDevices->topLevelItem(i)->text(3) + u' ' +
                          series.LvDevices->topLevelItem(i)->text(5));
        series.BtClose->click();
    });
    fm.ActSeriesExecute();

    QCOMPARE(m_prompter.texts().join(u'|'), QString());
    QCOMPARE(listed, QStringList({"Mega328P записано"}));
    QCOMPARE(RecordLines(recordPath).size(), 2);
}

QTEST_MAIN(TestSeries)
#include "tst_series.moc"
