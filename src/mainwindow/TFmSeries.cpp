/*
 * Runs a production series in a modal dialog and lists each device written. `start` opens the
 * production record and hands it to AvrSeries or USBSeries, according to the job's generation. The
 * window serves as their operation view: step text and progress come back through the overrides,
 * and `keepAlive` pumps events so that "Стоп" and "Следующее устройство" still get through. A stop
 * reaches the running series through `m_stopSeries`, or ends a wait for a chip through
 * `m_waitingForDevice`. Each recorded device returns through `deviceRecorded` into `showDevice`.
 */
#include "mainwindow/TFmSeries.h"

#include "backup/BackupStore.h"
#include "platform/KavorError.h"
#include "platform/Prompter.h"
#include "platform/QtSerialPortInfoSource.h"
#include "series/AvrSeries.h"
#include "series/ProductionRecord.h"
#include "series/USBSeries.h"
#include "usblink/MacAddress.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// As the operation windows: smooth repaints, and a desktop that sees the program answering.
constexpr qint64 PumpIntervalMs = 15;

// The order must match the header labels set in createControls; ColumnCount counts the six
// columns.
enum Column { ColNumber, ColTime, ColBefore, ColDevice, ColMAC, ColResult, ColumnCount };

QString nextDeviceText() {
    return QStringLiteral("Установите устройство и нажмите \"Следующее устройство\"");
}

} // namespace

// createControls must run first, because the following lines write into the controls it creates;
// setRunning(false) then puts the dialog in its idle state.
TFmSeries::TFmSeries(QWidget* owner, Prompter& prompter, FileChooser& files, Job job)
    : QDialog(owner), m_prompter(prompter), m_files(files), m_job(std::move(job)) {
    setWindowTitle(m_job.generation == 0 ? QStringLiteral("Серия: Kavor") : QStringLiteral("Серия: Kavor-II"));
    createControls();
    EdRecord->setText(QDir::toNativeSeparators(DefaultRecordPath(QDate::currentDate())));
    showNextMAC();
    setRunning(false);
    LbStep->setText(m_job.generation == 0 ? QStringLiteral("Подключите программатор и нажмите \"Начать\"")
                                          : QStringLiteral("Нажмите \"Начать\" и подключайте устройства"));
}

// QStandardPaths may give an empty path, which QFileInfo does not take for a folder, so the home
// folder is used then. The date is written in ISO form (year-month-day), so the default name
// changes each day.
QString TFmSeries::DefaultRecordPath(const QDate& day) {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString folder = QFileInfo(documents).isDir() ? documents : QDir::homePath();
    return QDir(folder).filePath(QStringLiteral("серия-") + day.toString(Qt::ISODate) + QStringLiteral(".csv"));
}

void TFmSeries::createControls() {
    auto* settings = new QGridLayout;
    settings->addWidget(new QLabel(QStringLiteral("Конфигурация:"), this), 0, 0);
    LbConfig = new QLabel(this);
    LbConfig->setObjectName(QStringLiteral("LbConfig"));
    // An empty file name means the configuration was never saved. The label shows only the file
    // name, while the tooltip carries the full path.
    const QString configName = m_job.configFile.isEmpty() ? QStringLiteral("(не сохранена)")
                                                          : QFileInfo(m_job.configFile).fileName();
    LbConfig->setText(configName);
    LbConfig->setToolTip(QDir::toNativeSeparators(m_job.configFile));
    settings->addWidget(LbConfig, 0, 1, 1, 2);

    settings->addWidget(new QLabel(QStringLiteral("Журнал серии:"), this), 1, 0);
    EdRecord = new QLineEdit(this);
    EdRecord->setObjectName(QStringLiteral("EdRecord"));
    EdRecord->setMinimumWidth(360);
    settings->addWidget(EdRecord, 1, 1);
    BtRecord = new QToolButton(this);
    BtRecord->setObjectName(QStringLiteral("BtRecord"));
    BtRecord->setText(QStringLiteral("..."));
    BtRecord->setToolTip(QStringLiteral("Выбрать файл журнала серии"));
    settings->addWidget(BtRecord, 1, 2);

    CBAssignMAC = new QCheckBox(QStringLiteral("Присваивать следующий MAC-адрес"), this);
    CBAssignMAC->setObjectName(QStringLiteral("CBAssignMAC"));
    LbNextMAC = new QLabel(this);
    LbNextMAC->setObjectName(QStringLiteral("LbNextMAC"));
    auto* mac = new QHBoxLayout;
    mac->addWidget(CBAssignMAC);
    mac->addWidget(LbNextMAC, 1);
    settings->addLayout(mac, 2, 0, 1, 3);
    // Assigning MAC addresses applies only to second-generation devices, so the first generation
    // hides these controls.
    CBAssignMAC->setVisible(m_job.generation != 0);
    LbNextMAC->setVisible(m_job.generation != 0);

    LbStep = new QLabel(this);
    LbStep->setObjectName(QStringLiteral("LbStep"));
    QFont stepFont = LbStep->font();
    stepFont.setPixelSize(14);
    stepFont.setBold(true);
    LbStep->setFont(stepFont);
    LbStep->setAlignment(Qt::AlignCenter);
    LbStep->setWordWrap(true);
    LbStep->setMinimumHeight(40);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setTextVisible(false);
    // A step without a bar must not make the window jump.
    QSizePolicy keepSpace = ProgressBar->sizePolicy();
    keepSpace.setRetainSizeWhenHidden(true);
    ProgressBar->setSizePolicy(keepSpace);
    ProgressBar->hide();

    LbCounts = new QLabel(this);
    LbCounts->setObjectName(QStringLiteral("LbCounts"));
    LbCounts->setText(QStringLiteral("Готово: 0, ошибок: 0"));
    LbLast = new QLabel(this);
    LbLast->setObjectName(QStringLiteral("LbLast"));
    LbLast->setWordWrap(true);

    LvDevices = new QTreeWidget(this);
    LvDevices->setObjectName(QStringLiteral("LvDevices"));
    LvDevices->setRootIsDecorated(false);
    LvDevices->setColumnCount(ColumnCount);
    // The fourth column holds the chip for a Kavor and the firmware version for a Kavor-II; a
    // Kavor has no MAC column.
    LvDevices->setHeaderLabels({QStringLiteral("№"), QStringLiteral("Время"), QStringLiteral("Было"),
                                m_job.generation == 0 ? QStringLiteral("Кристалл") : QStringLiteral("Версия"),
                                QStringLiteral("MAC"), QStringLiteral("Результат")});
    LvDevices->setColumnHidden(ColMAC, m_job.generation == 0);
    // Every column shows its whole text but the result, which takes the rest (a long message as its tooltip).
    LvDevices->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    LvDevices->header()->setStretchLastSection(true);
    LvDevices->setMinimumHeight(180);

    BtStart = new QPushButton(QStringLiteral("Начать"), this);
    BtStart->setObjectName(QStringLiteral("BtStart"));
    BtNext = new QPushButton(QStringLiteral("Следующее устройство"), this);
    BtNext->setObjectName(QStringLiteral("BtNext"));
    // Only a Kavor waits for the person, since a Kavor-II is taken when it is plugged in.
    BtNext->setVisible(m_job.generation == 0);
    BtStop = new QPushButton(QStringLiteral("Стоп"), this);
    BtStop->setObjectName(QStringLiteral("BtStop"));
    BtClose = new QPushButton(QStringLiteral("Закрыть"), this);
    BtClose->setObjectName(QStringLiteral("BtClose"));
    // Enter means "Начать" or "Следующее устройство"; one pressed too early, while a device is written, must
    // not land on the focused "Стоп".
    BtStop->setAutoDefault(false);
    BtClose->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtStart);
    buttons->addWidget(BtNext);
    buttons->addWidget(BtStop);
    buttons->addStretch(1);
    buttons->addWidget(BtClose);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(settings);
    layout->addSpacing(6);
    layout->addWidget(LbStep);
    layout->addWidget(ProgressBar);
    layout->addWidget(LbCounts);
    layout->addWidget(LbLast);
    layout->addWidget(LvDevices, 1);
    layout->addLayout(buttons);

    connect(BtRecord, &QToolButton::clicked, this, &TFmSeries::chooseRecord);
    connect(BtStart, &QPushButton::clicked, this, &TFmSeries::start);
    connect(BtStop, &QPushButton::clicked, this, &TFmSeries::requestStop);
    // Exit code 1 tells waitForNextDevice to go on. Outside a wait, m_waitingForDevice is null and
    // the click does nothing.
    connect(BtNext, &QPushButton::clicked, this, [this] {
        if (m_waitingForDevice)
            m_waitingForDevice->exit(1);
    });
    // Goes through reject, so while a series runs this asks for a stop instead of closing.
    connect(BtClose, &QPushButton::clicked, this, &QDialog::reject);
    resize(720, 480);
}

void TFmSeries::chooseRecord() {
    const FileChooser::Request request{QDir::fromNativeSeparators(EdRecord->text()),
                                       QStringLiteral("csv"),
                                       {QStringLiteral("Журнал серии (*.csv)"), QStringLiteral("Все файлы (*)")},
                                       false,
                                       true};
    // An empty path, such as when the dialog is cancelled, leaves the field unchanged.
    const QString path = m_files.saveFileName(request);
    if (!path.isEmpty())
        EdRecord->setText(QDir::toNativeSeparators(path));
}

// Only waitForNextDevice enables BtNext, and only for the length of one wait. Here it is always
// disabled, in both states. "Начать" is the default button only while idle.
void TFmSeries::setRunning(bool running) {
    m_running = running;
    EdRecord->setEnabled(!running);
    BtRecord->setEnabled(!running);
    CBAssignMAC->setEnabled(!running);
    BtStart->setEnabled(!running);
    BtClose->setEnabled(!running);
    BtStop->setEnabled(running);
    BtNext->setEnabled(false);
    BtStart->setDefault(!running);
    if (!running)
        BtStart->setFocus();
}

// Runs the whole series inside the click handler; the window stays responsive only through
// keepAlive and the nested loop of waitForNextDevice.
void TFmSeries::start() {
    const QString recordPath = QDir::fromNativeSeparators(EdRecord->text().trimmed());
    if (recordPath.isEmpty()) {
        m_prompter.showError(QStringLiteral("Не указан файл журнала серии"));
        return;
    }
    // Each start counts afresh; the record keeps the earlier devices.
    LvDevices->clear();
    LbCounts->setText(QStringLiteral("Готово: 0, ошибок: 0"));
    LbLast->clear();
    setRunning(true);
    // Any KavorError thrown in this block, whether while opening the record or during the run,
    // ends the series as "прервана" and shows its text.
    try {
        ProductionRecord record(recordPath);
        if (m_job.generation == 0)
            runFirstGeneration(record);
        else
            runSecondGeneration(record);
        // This text is also shown when the series stopped on request or found no port.
        setStepText(QStringLiteral("Серия завершена"));
    } catch (const KavorError& e) {
        setStepText(QStringLiteral("Серия прервана"));
        m_prompter.showError(e.text());
    }
    // The stop function holds a reference to the run's local series object, which no longer exists
    // here; clearing it keeps a later "Стоп" from calling into it.
    m_stopSeries = nullptr;
    setProgressVisible(false);
    setRunning(false);
}

void TFmSeries::runSecondGeneration(ProductionRecord& record) {
    // An empty port means none could be chosen, and the series ends without writing anything.
    const QString port = USBSeries::SeriesPort(m_job.devicePorts, m_job.devicePortIndex, *this, m_prompter);
    if (port.isEmpty())
        return;
    const QtSerialPortInfoSource ports;
    const BackupStore backups(BackupStore::DefaultFolder());
    USBSeries::Options options;
    options.write = {m_job.backup, m_job.verify};
    // Read once at the start; the checkbox is disabled for the rest of the run.
    options.assignMac = CBAssignMAC->isChecked();
    USBSeries series(ports, port, *this, backups, record, options);
    // Set before Run, so a "Стоп" pressed during the run reaches this series.
    m_stopSeries = [&series] { series.Stop(); };
    series.deviceRecorded = [this, &series](const ProductionEntry& entry) {
        showDevice(entry, series.Done(), series.Failed());
    };
    series.Run(m_job.config, m_job.configFile);
}

void TFmSeries::runFirstGeneration(ProductionRecord& record) {
    const BackupStore backups(BackupStore::DefaultFolder());
    AvrSeries::Options options;
    options.backup = m_job.backup;
    // The series calls waitForNextDevice between devices; a false result ends the series.
    AvrSeries series(m_job.programmer, *this, backups, record, options, [this] { return waitForNextDevice(); });
    m_stopSeries = [&series] { series.Stop(); };
    series.deviceRecorded = [this, &series](const ProductionEntry& entry) {
        showDevice(entry, series.Done(), series.Failed());
    };
    // A missing chip is reported on the last-device line, not as a listed device.
    series.noChip = [this](const QString& message) { LbLast->setText(message); };
    series.Run(m_job.image, m_job.configFile);
}

// Blocks in a nested event loop until BtNext exits it with 1 or requestStop exits it with 0.
// Making BtNext the default lets Enter press it.
bool TFmSeries::waitForNextDevice() {
    setStepText(nextDeviceText());
    setProgressVisible(false);
    BtNext->setEnabled(true);
    BtNext->setDefault(true);
    BtNext->setFocus();
    QEventLoop loop;
    m_waitingForDevice = &loop;
    const bool next = loop.exec() == 1;
    m_waitingForDevice = nullptr;
    BtNext->setDefault(false);
    BtNext->setEnabled(false);
    return next;
}

// Does nothing when idle. Disabling "Стоп" makes a second press harmless. A wait for a chip is
// ended at once with exit code 0, so waitForNextDevice returns false.
void TFmSeries::requestStop() {
    if (!m_running)
        return;
    BtStop->setEnabled(false);
    setStepText(QStringLiteral("Серия будет остановлена после текущего устройства"));
    if (m_stopSeries)
        m_stopSeries();
    if (m_waitingForDevice)
        m_waitingForDevice->exit(0);
}

void TFmSeries::showDevice(const ProductionEntry& entry, int done, int failed) {
    // A result of "ok" is success; any other result text is the failure message and is shown as it
    // stands.
    const bool ok = entry.result == u"ok";
    auto* item = new QTreeWidgetItem(LvDevices);
    // The number is the sum of the two counters passed in.
    item->setText(ColNumber, QString::number(done + failed));
    item->setText(ColTime, entry.time.time().toString(QStringLiteral("HH:mm:ss")));
    item->setText(ColBefore, entry.deviceBefore);
    item->setText(ColDevice, entry.chipOrVersion);
    item->setText(ColMAC, entry.macWritten);
    item->setText(ColResult, ok ? QStringLiteral("записано") : entry.result);
    // The tooltip holds the full result, plus the backup file's path when one was kept.
    item->setToolTip(ColResult, entry.result + (entry.backupFile.isEmpty()
                                                    ? QString()
                                                    : QStringLiteral("\nРезервная копия: ") +
                                                          QDir::toNativeSeparators(entry.backupFile)));
    if (!ok)
        item->setForeground(ColResult, QColor(0xB0, 0x00, 0x00));
    LvDevices->scrollToItem(item);
    LbCounts->setText(QStringLiteral("Готово: %1, ошибок: %2").arg(done).arg(failed));
    LbLast->setText(QStringLiteral("Последнее устройство: ") +
                    (ok ? QStringLiteral("записано") + (entry.macWritten.isEmpty()
                                                            ? QString()
                                                            : QStringLiteral(", MAC ") + entry.macWritten)
                        : entry.result));
    // The label is refreshed after every device, because NextMACSerial may have moved on.
    showNextMAC();
}

void TFmSeries::showNextMAC() {
    LbNextMAC->setText(QStringLiteral("следующий: ") + FormatMAC(DeviceMAC(NextMACSerial())));
}

// The series runs without returning to the event loop, so repaint paints the new step at once; the
// check skips painting before the window is shown.
void TFmSeries::setStepText(const QString& text) {
    LbStep->setText(text);
    if (isVisible())
        LbStep->repaint();
    keepAlive();
}

void TFmSeries::setProgressVisible(bool visible) {
    ProgressBar->setVisible(visible);
}

void TFmSeries::setProgress(int maximum, int position) {
    ProgressBar->setVisible(true);
    ProgressBar->setMaximum(maximum);
    ProgressBar->setValue(position);
    keepAlive();
}

// Pumps events at most once every 15 ms; the first call, with the timer not yet started, always
// pumps. The m_pumping flag stops re-entry: a "Стоп" click handled inside processEvents calls
// setStepText, which calls keepAlive again and returns here at once.
void TFmSeries::keepAlive() {
    if (m_pumping || (m_sincePump.isValid() && m_sincePump.elapsed() < PumpIntervalMs))
        return;
    // The window is modal and its settings are disabled while the series runs: what input gets through
    // reaches only "Стоп" and "Следующее устройство".
    m_pumping = true;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    m_pumping = false;
    m_sincePump.start();
}

// Escape and "Закрыть" arrive here; while a series runs they ask for a stop, and the dialog stays
// open.
void TFmSeries::reject() {
    if (m_running)
        requestStop();
    else
        QDialog::reject();
}

// The window's close button behaves like "Стоп" while running: the event is ignored and a stop is
// requested.
void TFmSeries::closeEvent(QCloseEvent* event) {
    if (m_running) {
        event->ignore();
        requestStop();
        return;
    }
    QDialog::closeEvent(event);
}
