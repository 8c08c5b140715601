/*
 * Run alternates between waiting for the port to go and waiting for it to come back, then calls
 * writeDevice. writeDevice connects a TUSBLink, may ask the device for its address, runs
 * GuardedWrite and appends one record line. m_stopped is passed by reference to WaitForPort, so a
 * Stop() made during a wait ends it at the next check. m_given holds the addresses this run gave
 * out.
 */
#include "series/USBSeries.h"

#include "backup/BackupStore.h"
#include "platform/OperationView.h"
#include "platform/QtSerialPort.h"
#include "platform/SerialPortInfoSource.h"
#include "series/SeriesPrompter.h"
#include "usblink/MacAddress.h"
#include "usblink/TUSBLink.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

namespace {

// Three bytes as a key, the form in which m_given stores an address and looks it up.
QByteArray macKey(const std::array<quint8, 3>& lastBytes) {
    return QByteArray(reinterpret_cast<const char*>(lastBytes.data()), qsizetype(lastBytes.size()));
}

// Backup names use "-" between groups. Turning them into ":" lets ParseMAC read them, and a name
// such as "unknown" gives an empty field.
QString deviceBefore(const QString& backupName) {
    MacAddress mac{};
    return ParseMAC(QString(backupName).replace(u'-', u':'), mac) ? FormatMAC(mac) : QString();
}

} // namespace

QString USBSeries::SeriesPort(const QStringList& devicePorts, int portIndex, OperationView& view,
                              Prompter& prompter) {
    // Index 0 is "Авто", the only case that runs a search. Any other index is taken from the list
    // as it stands.
    if (portIndex > 0)
        return devicePorts.value(portIndex);
    TUSBLink link(std::make_unique<QtSerialPort>(), view, prompter, devicePorts);
    return link.Connect(0) ? link.DevicePort() : QString();
}

bool USBSeries::PortPresent(const SerialPortInfoSource& ports, const QString& port) {
    // A name holding "/" is a path, so its node is checked on disk instead of in the system's port
    // list.
    if (port.contains(u'/'))
        return QFileInfo::exists(port);
    for (const SerialPortDescription& description : ports.availablePorts()) {
        if (description.portName == port)
            return true;
    }
    return false;
}

ProductionEntry USBSeries::RecordOf(const GuardedWrite& write, const QString& port, const QString& macWritten,
                                    const QString& configFile, const QString& result) {
    ProductionEntry entry;
    entry.time = QDateTime::currentDateTime();
    entry.generation = BackupStore::GenerationName(1);
    entry.port = port;
    entry.chipOrVersion = write.Version();
    entry.deviceBefore = deviceBefore(write.Device());
    entry.macWritten = macWritten;
    entry.configFile = configFile;
    entry.backupFile = write.BackupPath();
    entry.result = result;
    return entry;
}

USBSeries::USBSeries(const SerialPortInfoSource& ports, QString port, OperationView& view, const BackupStore& backups,
                     ProductionRecord& record, Options options)
    : m_ports(ports), m_port(std::move(port)), m_view(view), m_backups(backups), m_record(record), m_options(options) {}

void USBSeries::Run(const TConfig& config, const QString& configFile) {
    m_stopped = false;
    // Addresses from an earlier run are forgotten, so only this run's devices are skipped as
    // already written.
    m_given.clear();
    bool written = false;
    bool writtenBefore = false;
    while (!m_stopped && (m_options.count == 0 || m_done + m_failed < m_options.count)) {
        // Both flags are false on the first pass, so the device plugged in at the start is written
        // without waiting for it to be unplugged.
        if (written || writtenBefore) {
            m_view.setStepText(writtenBefore ? AlreadyWrittenText() : UnplugText());
            m_view.setProgress(0, 0);
            if (!WaitForPort(m_ports, m_port, false, m_view, m_options.poll, QDeadlineTimer::Forever, m_stopped))
                return;
        }
        m_view.setStepText(WaitingText());
        m_view.setProgress(0, 0);
        if (!WaitForPort(m_ports, m_port, true, m_view, m_options.poll, QDeadlineTimer::Forever, m_stopped))
            return;
        // A device skipped because it already holds an address from this run leaves writtenBefore
        // set. The next pass then shows the already-written text and waits for the device to go.
        writtenBefore = !writeDevice(config, configFile);
        written = true;
    }
}

bool USBSeries::WaitForPort(const SerialPortInfoSource& ports, const QString& port, bool present, OperationView& view,
                            std::chrono::milliseconds poll, const QDeadlineTimer& deadline, const bool& stopped) {
    for (;;) {
        if (stopped)
            return false;
        if (PortPresent(ports, port) == present)
            return true;
        if (deadline.hasExpired())
            return false;
        const QDeadlineTimer nextLook(poll);
        // Sleeps in 10 ms slices and keeps the view alive in between. With the default poll of 500
        // ms, that is about 50 slices between two looks at the port.
        while (!nextLook.hasExpired() && !deadline.hasExpired() && !stopped) {
            view.keepAlive();
            QThread::msleep(10);
        }
    }
}

bool USBSeries::writeDevice(const TConfig& config, const QString& configFile) {
    SeriesPrompter prompter;
    // Only "Авто" and this port are in the list, so Connect(1) takes this port and never searches.
    TUSBLink link(std::make_unique<QtSerialPort>(), m_view, prompter, {QStringLiteral("Авто"), m_port});
    const bool connected = link.Connect(1);
    // Asked of every device when addresses are given, so that each takes the same exchanges.
    if (connected && m_options.assignMac) {
        std::array<quint8, 3> held{};
        // If the address cannot be read, the device is written as a new one.
        if (link.ReadMAC(held) && m_given.contains(macKey(held)))
            return false;
    }
    // The serial is only read here. It is stored only after a successful write, so a failed device
    // does not use up its address.
    const quint32 nextSerial = NextMACSerial();
    const MacAddress mac = DeviceMAC(nextSerial);
    GuardedWrite write(link, prompter, m_backups, m_options.write);
    if (m_options.assignMac)
        write.AssignMAC(MacDeviceBytes(mac));
    // A device that did not connect is not written, but it is still counted as failed and recorded
    // with the message the link showed.
    const bool ok = connected && write.Run(config);
    if (ok && m_options.assignMac) {
        RememberWrittenMAC(mac, nextSerial);
        m_given.insert(macKey(MacDeviceBytes(mac)));
    }
    ++(ok ? m_done : m_failed);

    // The written address goes into the record only when the write succeeded and addresses are
    // being given.
    const ProductionEntry entry = RecordOf(write, m_port, ok && m_options.assignMac ? FormatMAC(mac) : QString(),
                                           configFile, ProductionRecord::Result(ok, prompter.failure()));
    m_record.append(entry);
    if (deviceRecorded)
        deviceRecorded(entry);
    return true;
}
