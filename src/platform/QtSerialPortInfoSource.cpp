/*
 * Builds the port list from QSerialPortInfo, then on Unix adds the entries under /dev matching
 * ttyACM* or ttyUSB* that the system's list lacks, with empty texts; system() hands out one shared
 * instance.
 */
#include "platform/QtSerialPortInfoSource.h"

#include <QDir>
#include <QSerialPortInfo>

QList<SerialPortDescription> QtSerialPortInfoSource::availablePorts() const {
    QList<SerialPortDescription> ports;
    QStringList names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        ports.append({info.portName(), info.description(), info.manufacturer(), info.serialNumber()});
        names.append(info.portName());
    }
#ifdef Q_OS_UNIX
    const QStringList usbPorts{QStringLiteral("ttyACM*"), QStringLiteral("ttyUSB*")};
    for (const QString& name : QDir(QStringLiteral("/dev")).entryList(usbPorts, QDir::System | QDir::Files)) {
        // Matching is by name, so a port both sources see appears once, with the system's
        // description.
        if (!names.contains(name))
            ports.append({name, {}, {}, {}});
    }
#endif
    return ports;
}

const QtSerialPortInfoSource& QtSerialPortInfoSource::system() {
    static const QtSerialPortInfoSource source;
    return source;
}
