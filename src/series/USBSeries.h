#pragma once

#include "series/ProductionRecord.h"
#include "usblink/GuardedWrite.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>

class BackupStore;
class OperationView;
class Prompter;
class SerialPortInfoSource;
class TConfig;

// One configuration written into one second-generation device after another on one port, as a person
// plugs them in: the series waits for a device, runs the guarded write without asking its question again,
// gives the device the next MAC address when asked, records one line and waits for the next device.
//
// A device is new when its port went away and came back: the port is looked up in the system's list (a
// path: whether the node is there) at most every poll interval, never probed, so a device left plugged is
// never written twice. Nor is one that comes back when the series gives addresses: a device holding an
// address this series gave (back after the restart that ends its write, which may take its port away for a
// moment, or plugged in again) is left alone after one question for its address, and the series waits for it
// to go. (Without addresses given there is nothing to tell devices apart by: new devices may all hold one
// address.) A failed device is recorded with its message and does not spend its MAC address.
class USBSeries {
public:
    struct Options {
        GuardedWrite::Options write;
        bool assignMac = false;
        // Devices to write, failed ones included; 0: until stopped.
        int count = 0;
        std::chrono::milliseconds poll{500};
    };

    // Waiting for the first device: the one plugged at the start is written at once.
    static QString WaitingText() { return QStringLiteral("Подключите устройство"); }
    static QString UnplugText() { return QStringLiteral("Отключите устройство"); }
    // A device this series wrote came back: restarted after its write (a restart may take the port away for a
    // moment) or plugged in again by mistake.
    static QString AlreadyWrittenText() { return QStringLiteral("Это устройство уже записано. Отключите устройство"); }

    // The port a series waits on: the `portIndex`-th of `devicePorts` (the settings' list, "Авто" first, as
    // TUSBLink takes it), or for "Авто" the port where the automatic search finds a device now. Empty, the
    // failure shown through `prompter`, when the search finds none.
    static QString SeriesPort(const QStringList& devicePorts, int portIndex, OperationView& view, Prompter& prompter);

    // Whether the port is there: a name among the ports the system reports, a path as a file (a link to a
    // node that went away is not there).
    static bool PortPresent(const SerialPortInfoSource& ports, const QString& port);

    // Looks at the port every `poll` until it is there (or gone, with `present` false), keeping the view alive
    // between looks; false when `deadline` expired or `stopped` was set first.
    static bool WaitForPort(const SerialPortInfoSource& ports, const QString& port, bool present, OperationView& view,
                            std::chrono::milliseconds poll, const QDeadlineTimer& deadline, const bool& stopped);

    // The record line of one guarded write on `port`; `macWritten` empty for none, `result` "ok" or the message.
    static ProductionEntry RecordOf(const GuardedWrite& write, const QString& port, const QString& macWritten,
                                    const QString& configFile, const QString& result);

    USBSeries(const SerialPortInfoSource& ports, QString port, OperationView& view, const BackupStore& backups,
              ProductionRecord& record, Options options);

    // Writes `config`, loaded from `configFile`, until Stop() or the count is reached. A record line that
    // cannot be written ends the series with KavorError, the devices before it recorded.
    void Run(const TConfig& config, const QString& configFile);
    // Ends the series once the device being written (if any) is done and recorded.
    void Stop() { m_stopped = true; }
    bool stopRequested() const { return m_stopped; }

    int Done() const { return m_done; }
    int Failed() const { return m_failed; }
    // Called with each device's line once it is recorded.
    std::function<void(const ProductionEntry&)> deviceRecorded;

private:
    // False, with nothing written or recorded, when the device is one this series wrote already.
    bool writeDevice(const TConfig& config, const QString& configFile);

    const SerialPortInfoSource& m_ports;
    const QString m_port;
    OperationView& m_view;
    const BackupStore& m_backups;
    ProductionRecord& m_record;
    const Options m_options;
    bool m_stopped = false;
    int m_done = 0;
    int m_failed = 0;
    // The last three bytes of every address this series gave.
    QSet<QByteArray> m_given;
};
