#pragma once

#include "platform/SerialPort.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class OperationView;
class Prompter;
class TConfig;

// The conversation with a second-generation device over its USB virtual serial port: finding the port,
// one "#" command line out and one "#" reply line back, and the device operations built on them.
//
// Every operation opens the port at its start and closes it on every path out. A failure is shown through
// the prompter ("Ошибка") and turns into false or an empty text; the caller stops without a message of
// its own. While an operation runs, the view shows its step text and is kept alive during every wait.
class TUSBLink {
public:
    // The serial ports the system reports, in the order the automatic search probes them: the USB serial
    // ports (ttyACM*, ttyUSB*) by name on Linux, COM1 to COM24 on Windows.
    static QStringList SystemSerialPorts();
    // The device and its firmware version (as ReadVersion gives it) in the words the status line and the
    // command line use: "Kavor-II:  версия v" and the version.
    static QString VersionText(const QString& version);
    // The value text of a reply line to the read of base code `code`: what follows "#R" and the code, trimmed.
    static QString ParameterReplyValue(const QString& code, const QString& reply);
    // The three bytes of a reply line to the MAC read; false (the bytes untouched) for any other line.
    static bool MacReplyBytes(const QString& reply, std::array<quint8, 3>& bytes);

    // `portNames` are the device ports offered in the settings, "Авто" first: Connect(n) takes the n-th.
    // `systemPorts` gives the ports the automatic search probes after the remembered ones.
    TUSBLink(std::unique_ptr<SerialPort> port, OperationView& view, Prompter& prompter, QStringList portNames,
             std::function<QStringList()> systemPorts = SystemSerialPorts);
    ~TUSBLink();
    TUSBLink(const TUSBLink&) = delete;
    TUSBLink& operator=(const TUSBLink&) = delete;

    // The port where the automatic search last found a device, empty for none. Shared by every link of the
    // process for its whole life: a second automatic connection probes nothing. A failed parameter,
    // journal or MAC operation, and any operation whose link failed, forgets it, so that the next automatic
    // connection searches again.
    inline static QString FoundPort;

    // Index 0 ("Авто"): the port found before, or an automatic search; any other index: that port of the
    // list, taken without a probe. False (already reported) when no device is available.
    bool Connect(int portIndex);
    const QString& DevicePort() const { return m_devicePort; }

    // Whether a second-generation device answers "#V" on the port. The port is closed afterwards on every
    // path; a failure of the exchange itself (not of opening) is raised.
    bool ProbePort(const QString& name);
    // Empty when the port is open (or already was), else the port name and the system's reason.
    QString OpenPort(const QString& name);
    void ClosePort();
    bool PortOpen() const { return m_port->isOpen(); }
    // Sends the text in the device's code page; raises KavorError with the system's reason on failure.
    void SendText(const QString& text);
    // One reply line: from its first "#" up to the first control character. It is taken the moment its
    // CR LF arrives; a line without one after 1000 ms of quiet; empty when nothing came.
    QString ReadReply();
    QString Transact(const QString& text);

    // Device operations; each needs a successful Connect.
    bool ReadConfig(TConfig& config);
    // The reply lines to the reads of `codes` (base codes) as received, in their order, for a caller that
    // keeps them whether they decode or not; with `withMac` the reply to the MAC read follows when the device
    // gives one (a device without an address is no failure here).
    bool ReadReplies(const QStringList& codes, QStringList& replies, bool withMac);
    bool WriteConfig(const TConfig& config);
    // The firmware version after the "v" of the "#Kavor" line, empty after a failure.
    QString ReadVersion();
    // The last operation failed for want of a link: the port could not be opened, the line dropped, or the
    // device left the version unanswered. Its message is all a person needs, so the command sends nothing
    // further; a device that answered with an unexpected text is still there and the command goes on.
    bool LinkFailed() const { return m_linkFailed; }
    // Sends the restart command; the device does not answer it.
    void Reboot();
    // The journal line without its "#", empty after a failure (or when the journal is empty).
    QString ReadJournal();
    // Bytes 4 to 6 of the device's MAC address; its first three are fixed.
    bool ReadMAC(std::array<quint8, 3>& bytes);
    bool WriteMAC(const std::array<quint8, 3>& bytes);

private:
    // The frame every device operation runs in: step text and window, the port opened, `body` run,
    // then the port closed and the window hidden on every path. A KavorError is shown and gives false.
    bool runOperation(const QString& stepText, bool forgetFoundPortOnFailure, const std::function<void()>& body);
    void searchDevice();
    // The reply to `command` (the command line without CR LF), with the command step shown first.
    QString commandReply(const QString& command, const QString& line);
    // The reply line to "#R" and `code`, checked to be that read's answer.
    QString parameterReply(const QString& code);
    // The status value of "#B", "#L" or "#A": the reply after its "#"; `what` names it in the messages.
    void readStatus(TConfig& config, const QString& command, const QString& what);

    std::unique_ptr<SerialPort> m_port;
    OperationView& m_view;
    Prompter& m_prompter;
    const QStringList m_portNames;
    const std::function<QStringList()> m_systemPorts;
    QString m_devicePort;
    // Bytes received after the end of the last reply line, for the next one.
    QByteArray m_input;
    bool m_linkFailed = false;
};
