#pragma once

#include "config/TConfig.h"
#include "platform/FileChooser.h"
#include "platform/OperationView.h"
#include "programming/DeviceProgramming.h"
#include "programming/TProgrParam.h"

#include <QDate>
#include <QDialog>
#include <QElapsedTimer>
#include <QStringList>

#include <functional>

class ProductionRecord;
class Prompter;
class QCheckBox;
class QEventLoop;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QTreeWidget;
struct ProductionEntry;

// Writes the configuration open in the main window into one device after another and keeps the production
// record of them. A Kavor-II is taken as soon as it is plugged in on the port (and written once however
// long it stays); for a Kavor the person puts the next chip on the programmer and presses "Следующее
// устройство" (Enter). The window is the series' operation view: its step text and bar show the device in
// hand, its list every device done. While the series runs only "Стоп" (Escape, the close button) and
// "Следующее устройство" take input; "Стоп" ends the series once the device being written is recorded.
class TFmSeries : public QDialog, public OperationView {
    Q_OBJECT

public:
    // What the series writes, already checked as a write checks it, and where.
    struct Job {
        int generation = 1;
        TConfig config;
        // Kavor: the configuration's image as DeviceProgramming::ImageToWrite made it.
        DeviceProgramming::ConfigurationImage image;
        // The file the configuration came from as the record names it.
        QString configFile;
        // Kavor-II: the settings' device ports, "Авто" first, and the chosen one.
        QStringList devicePorts;
        int devicePortIndex = 0;
        // Kavor: the programmer.
        TProgrParam programmer;
        bool backup = true;
        bool verify = true;
    };

    TFmSeries(QWidget* owner, Prompter& prompter, FileChooser& files, Job job);

    // "серия-<date>.csv" in the documents folder, in the home folder when there is none.
    static QString DefaultRecordPath(const QDate& day);

    // Adds a recorded device to the list and shows the counters and its result.
    void showDevice(const ProductionEntry& entry, int done, int failed);

    void setStepText(const QString& text) override;
    void setProgressVisible(bool visible) override;
    void setProgress(int maximum, int position) override;
    // The window is shown for the whole series, whatever a device operation asks.
    void setShown(bool) override {}
    void keepAlive() override;

    QLabel* LbConfig;
    QCheckBox* CBAssignMAC;
    QLabel* LbNextMAC;
    QLineEdit* EdRecord;
    QToolButton* BtRecord;
    QLabel* LbStep;
    QProgressBar* ProgressBar;
    QLabel* LbCounts;
    QLabel* LbLast;
    QTreeWidget* LvDevices;
    QPushButton* BtStart;
    QPushButton* BtNext;
    QPushButton* BtStop;
    QPushButton* BtClose;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void chooseRecord();
    void start();
    void runSecondGeneration(ProductionRecord& record);
    void runFirstGeneration(ProductionRecord& record);
    // Kavor: waits for "Следующее устройство" (true) or "Стоп" (false).
    bool waitForNextDevice();
    void requestStop();
    void setRunning(bool running);
    void showNextMAC();

    Prompter& m_prompter;
    FileChooser& m_files;
    const Job m_job;
    bool m_running = false;
    // Ends the running series between devices.
    std::function<void()> m_stopSeries;
    QEventLoop* m_waitingForDevice = nullptr;
    QElapsedTimer m_sincePump;
    bool m_pumping = false;
};
