#include "usblink/TUSBLink.h"

#include "config/Gadgets.h"
#include "config/TConfig.h"
#include "platform/KavorError.h"
#include "platform/OperationView.h"
#include "platform/Prompter.h"
#include "platform/QtSerialPortInfoSource.h"
#include "platform/Registry.h"
#include "platform/Text.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringBuilder>
#include <QThread>

#include <algorithm>

namespace {

const QString CRLF = QStringLiteral("\r\n");
const QString RememberedPorts = QStringLiteral("FindKavors");
const QString MacReadCommand = QStringLiteral("#RI03");

// A reply line ends with CR LF; a line cut short is taken after this much quiet.
constexpr qint64 QuietLimitMs = 1000;
constexpr qsizetype MaxReplyBytes = 4095;
// How long one read may block: the view is kept alive between two reads.
constexpr int ReadSliceMs = 10;
// The device reads its port at least this fast; a write that takes longer has stalled.
constexpr int WriteMsPerByte = 10;

// A failure of the link itself rather than of the device's answer: nothing further can reach the device.
class LinkFault : public KavorError {
public:
    using KavorError::KavorError;
};

// "FindKavors" keeps port numbers on Windows, as it always has, and port names (or paths) elsewhere.
QString portOfRemembered(const QString& line) {
#ifdef Q_OS_WIN
    const int number = DecimalNumber(line.trimmed());
    if (number <= 0)
        return QString();
    return QStringLiteral("COM%1").arg(number);
#else
    return line.trimmed();
#endif
}

QString rememberedOfPort(const QString& name) {
#ifdef Q_OS_WIN
    return name.mid(3);
#else
    return name;
#endif
}

// Port names ordered by their stem, then by their number: ttyACM2 comes before ttyACM10.
bool portNameLess(const QString& a, const QString& b) {
    const auto split = [](const QString& name) {
        qsizetype digits = name.size();
        while (digits > 0 && name.at(digits - 1).isDigit())
            --digits;
        return std::pair(name.left(digits), name.mid(digits).toLongLong());
    };
    return split(a) < split(b);
}

} // namespace

bool TUSBLink::MacReplyBytes(const QString& reply, std::array<quint8, 3>& bytes) {
    if (!reply.startsWith(MacReadCommand))
        return false;
    QString values = reply.mid(MacReadCommand.size());
    std::array<quint8, 3> read{};
    for (quint8& b : read) {
        const int n = TakeNumber(values);
        if (n < 0 || n > 255)
            return false;
        b = quint8(n);
    }
    bytes = read;
    return true;
}

QString TUSBLink::VersionText(const QString& version) {
    return QStringLiteral("Kavor-II:  версия v") + version;
}

QStringList TUSBLink::SystemSerialPorts() {
    QStringList names;
#ifdef Q_OS_WIN
    for (int i = 1; i <= 24; ++i)
        names.append(QStringLiteral("COM%1").arg(i));
#else
    // The device is a USB virtual serial port; the other serial ports of a machine are never probed.
    const QStringList usbPorts{QStringLiteral("ttyACM*"), QStringLiteral("ttyUSB*")};
    for (const SerialPortDescription& port : QtSerialPortInfoSource::system().availablePorts()) {
        if (QDir::match(usbPorts, port.portName))
            names.append(port.portName);
    }
    std::sort(names.begin(), names.end(), portNameLess);
#endif
    return names;
}

TUSBLink::TUSBLink(std::unique_ptr<SerialPort> port, OperationView& view, Prompter& prompter, QStringList portNames,
                   std::function<QStringList()> systemPorts)
    : m_port(std::move(port)), m_view(view), m_prompter(prompter), m_portNames(std::move(portNames)),
      m_systemPorts(std::move(systemPorts)) {}

TUSBLink::~TUSBLink() {
    ClosePort();
}

bool TUSBLink::Connect(int portIndex) {
    if (portIndex != 0) {
        if (portIndex < 0 || portIndex >= m_portNames.size()) {
            m_prompter.showError(QStringLiteral("Не выбран порт Kavor-II"));
            return false;
        }
        m_devicePort = m_portNames.at(portIndex);
        return true;
    }
    if (FoundPort.isEmpty()) {
        try {
            searchDevice();
        } catch (const KavorError& e) {
            // A port that opened but failed in the exchange ends the search; it is reported here, where
            // the command that asked for the search stops.
            FoundPort.clear();
            m_prompter.showError(e.text());
            return false;
        }
    }
    if (FoundPort.isEmpty()) {
        m_prompter.showError(QStringLiteral("Kavor-II не найден"));
        return false;
    }
    m_devicePort = FoundPort;
    return true;
}

void TUSBLink::searchDevice() {
    const QStringList remembered = RegReadStr(RememberedPorts, QString())
                                       .split(QRegularExpression(QStringLiteral("\r\n|\r|\n")), Qt::SkipEmptyParts);
    QStringList rememberedPorts;
    // Every remembered port is probed; the last that answers is the one used.
    for (const QString& line : remembered) {
        const QString port = portOfRemembered(line);
        if (port.isEmpty())
            continue;
        rememberedPorts.append(port);
        if (ProbePort(port))
            FoundPort = port;
    }
    if (!FoundPort.isEmpty())
        return;
    QStringList lines = remembered;
    for (const QString& port : m_systemPorts()) {
        if (rememberedPorts.contains(port) || !ProbePort(port))
            continue;
        FoundPort = port;
        lines.append(rememberedOfPort(port));
        RegWriteStr(RememberedPorts, lines.join(CRLF) + CRLF);
    }
}

bool TUSBLink::ProbePort(const QString& name) {
    m_view.setStepText(QStringLiteral("Проверяю Kavor-II на ") + name + QStringLiteral("..."));
    m_view.setShown(true);
    const auto closeAndHide = qScopeGuard([this] {
        ClosePort();
        m_view.setShown(false);
    });
    if (!OpenPort(name).isEmpty())
        return false;
    return Transact(QStringLiteral("#V") + CRLF).startsWith(QLatin1String("#Kavor"));
}

QString TUSBLink::OpenPort(const QString& name) {
    if (m_port->isOpen())
        return QString();
    // The line settings stay as the port has them: a USB virtual port ignores them.
    if (m_port->open(name) && m_port->setDtr(true))
        return QString();
    const QString reason = m_port->errorText();
    m_port->close();
    return name + QStringLiteral(": ") + reason;
}

void TUSBLink::ClosePort() {
    if (m_port->isOpen())
        m_port->close();
    m_input.clear();
}

void TUSBLink::SendText(const QString& text) {
    const QByteArray bytes = ToCp1251(text);
    if (m_port->write(bytes.constData(), bytes.size(), WriteMsPerByte * int(bytes.size()) + 10) < 0) {
        const QString reason = m_port->errorText();
        m_port->clearError();
        throw LinkFault(reason);
    }
}

QString TUSBLink::ReadReply() {
    QByteArray line;
    // Counts from the last byte of the line. Bytes before its "#" do not count, so a device streaming
    // noise cannot hold the program for ever.
    QElapsedTimer quiet;
    quiet.start();
    bool complete = false;
    while (!complete) {
        if (m_input.isEmpty()) {
            // Whatever has arrived, at once; or the first bytes to come within the slice.
            char chunk[256];
            const qint64 got = m_port->read(chunk, sizeof chunk, ReadSliceMs, 0);
            if (got < 0) {
                const QString reason = m_port->errorText();
                m_port->clearError();
                throw LinkFault(reason);
            }
            m_input.append(chunk, got);
        }
        // The line starts at its "#" (what comes before is dropped) and ends at its CR LF, whose CR may have
        // come with the piece before; what follows stays for the next reply.
        const qsizetype lineBefore = line.size();
        const qsizetype from = line.isEmpty() ? m_input.indexOf('#') : 0;
        if (from >= 0)
            line.append(m_input.constData() + from, m_input.size() - from);
        const qsizetype crlf = line.indexOf("\r\n", std::max<qsizetype>(lineBefore - 1, 0));
        const qsizetype end = std::min(crlf >= 0 ? crlf + 2 : line.size(), MaxReplyBytes);
        m_input = line.sliced(end);
        line.truncate(end);
        complete = line.endsWith("\r\n") || line.size() >= MaxReplyBytes;
        if (line.size() > lineBefore)
            quiet.restart();
        else if (quiet.elapsed() > QuietLimitMs)
            break;
        m_view.keepAlive();
    }
    const auto control = std::find_if(line.cbegin(), line.cend(), [](char c) { return c >= 0x01 && c <= 0x1F; });
    return FromCp1251(line.constData(), int(control - line.cbegin()));
}

QString TUSBLink::Transact(const QString& text) {
    SendText(text);
    return ReadReply();
}

bool TUSBLink::runOperation(const QString& stepText, bool forgetFoundPortOnFailure, const std::function<void()>& body) {
    m_linkFailed = false;
    m_view.setStepText(stepText);
    m_view.setShown(true);
    const auto closeAndHide = qScopeGuard([this] {
        ClosePort();
        m_view.setShown(false);
    });
    const auto fail = [&](const KavorError& e) {
        ClosePort();
        if (forgetFoundPortOnFailure)
            FoundPort.clear();
        m_prompter.showError(e.text());
        return false;
    };
    try {
        const QString error = OpenPort(m_devicePort);
        if (!error.isEmpty())
            throw LinkFault(error);
        body();
        return true;
    } catch (const LinkFault& e) {
        m_linkFailed = true;
        // No device is left where it was found: the next automatic connection searches again, also after
        // a version step, where the read that used to forget the port is no longer attempted.
        FoundPort.clear();
        return fail(e);
    } catch (const KavorError& e) {
        return fail(e);
    }
}

QString TUSBLink::commandReply(const QString& command, const QString& line) {
    m_view.setStepText(QStringLiteral("Выполнение команды ") % command % QStringLiteral("..."));
    return Transact(line % CRLF);
}

void TUSBLink::readStatus(TConfig& config, const QString& command, const QString& what) {
    const QString reply = commandReply(command, command);
    if (!reply.startsWith(u'#'))
        throw KavorError(QStringLiteral("Ошибка ") + reply + QStringLiteral(" чтения ") + what);
    QString value = reply.mid(1);
    // A device whose modem has not asked the operator yet says so instead of an amount.
    if (command == QLatin1String("#B") && value.contains(QLatin1String("Not ready")))
        value = QStringLiteral("0");
    if (!config.ApplyReply(command, value))
        throw KavorError(QStringLiteral("Ошибка чтения ") + what);
}

QString TUSBLink::parameterReply(const QString& code) {
    const QString command = QStringLiteral("#R") + code;
    const QString reply = commandReply(command, command);
    if (reply.isEmpty())
        throw KavorError(QStringLiteral("Ошибка выполнения команды ") + command);
    if (!reply.startsWith(command))
        throw KavorError(QStringLiteral("Ошибка ") + reply + QStringLiteral(" выполнения команды ") + command);
    return reply;
}

bool TUSBLink::ReadConfig(TConfig& config) {
    return runOperation(QStringLiteral("Чтение данных..."), true, [&] {
        QStringList codes;
        config.GetReadCodes(codes);
        for (const QString& code : codes) {
            if (!config.ApplyReply(code, ParameterReplyValue(code, parameterReply(code))))
                throw KavorError(QStringLiteral("Неверный ответ на команду #R") + code);
        }
        readStatus(config, QStringLiteral("#B"), QStringLiteral("баланса"));
        readStatus(config, QStringLiteral("#L"), QStringLiteral("GSM уровня"));
        readStatus(config, QStringLiteral("#A"), QStringLiteral("IP"));
    });
}

bool TUSBLink::ReadReplies(const QStringList& codes, QStringList& replies, bool withMac) {
    QStringList read;
    const bool done = runOperation(QStringLiteral("Чтение данных..."), true, [&] {
        for (const QString& code : codes)
            read.append(parameterReply(code));
        if (!withMac)
            return;
        const QString mac = Transact(MacReadCommand + CRLF);
        if (mac.startsWith(MacReadCommand))
            read.append(mac);
    });
    if (done)
        replies = read;
    return done;
}

QString TUSBLink::ParameterReplyValue(const QString& code, const QString& reply) {
    return TrimBlanks(reply.mid(2 + code.size()));
}

bool TUSBLink::WriteConfig(const TConfig& config) {
    return runOperation(QStringLiteral("Запись данных..."), true, [&] {
        QStringList lines;
        config.GetWriteList(lines);
        for (const QString& line : lines) {
            const qsizetype equals = line.indexOf(u'=');
            const QString command = QStringLiteral("#W") + line.left(equals);
            const QString reply = commandReply(command, command + u' ' + line.mid(equals + 1));
            if (!reply.startsWith(QLatin1String("#OK")))
                throw KavorError(QStringLiteral("Ошибка ") + reply + QStringLiteral(" выполнения команды ") + command);
        }
    });
}

QString TUSBLink::ReadVersion() {
    QString version;
    runOperation(QStringLiteral("Чтение версии..."), false, [&] {
        const QString prefix = QStringLiteral("#Kavor");
        const QString reply = Transact(QStringLiteral("#V") + CRLF);
        if (!reply.startsWith(prefix)) {
            const QString text = QStringLiteral("Ошибка ") + reply + QStringLiteral(" чтения версии");
            // A device that says nothing at all is as good as gone; one that answers something else is not.
            if (reply.isEmpty())
                throw LinkFault(text);
            throw KavorError(text);
        }
        const qsizetype v = reply.indexOf(u'v', prefix.size());
        if (v < 0)
            throw KavorError(QStringLiteral("Ошибка чтения версии"));
        version = reply.mid(v + 1);
    });
    return version;
}

void TUSBLink::Reboot() {
    runOperation(QStringLiteral("Перезагрузка устройства..."), false, [&] {
        SendText(QStringLiteral("#S") + CRLF);
        // The command leaves before the port closes under it.
        QThread::msleep(10);
    });
}

QString TUSBLink::ReadJournal() {
    QString journal;
    runOperation(QStringLiteral("Чтение журнала..."), true, [&] {
        const QString reply = Transact(QStringLiteral("#J") + CRLF);
        if (!reply.startsWith(u'#'))
            throw KavorError(QStringLiteral("Ошибка ") + reply + QStringLiteral(" чтения журнала"));
        journal = reply.mid(1);
    });
    return journal;
}

bool TUSBLink::ReadMAC(std::array<quint8, 3>& bytes) {
    return runOperation(QStringLiteral("Чтение MAC-адреса..."), true, [&] {
        const QString reply = Transact(MacReadCommand + CRLF);
        if (!reply.startsWith(MacReadCommand))
            throw KavorError(QStringLiteral("Ошибка ") + reply + QStringLiteral(" чтения MAC-адреса"));
        // The caller's bytes change only with a whole address.
        if (!MacReplyBytes(reply, bytes))
            throw KavorError(QStringLiteral("Ошибка в результате чтения MAC-адреса"));
    });
}

bool TUSBLink::WriteMAC(const std::array<quint8, 3>& bytes) {
    return runOperation(QStringLiteral("Запись MAC-адреса..."), true, [&] {
        const QString reply =
            Transact(QStringLiteral("#WI03 %1,%2,%3").arg(bytes[0]).arg(bytes[1]).arg(bytes[2]) + CRLF);
        if (!reply.startsWith(QLatin1String("#OK")))
            throw KavorError(QStringLiteral("Ошибка ") + reply + QStringLiteral(" записи MAC-адреса"));
    });
}
