#pragma once

#include "platform/SerialPortInfoSource.h"

#include <QList>
#include <QString>
#include <QStringList>

// One item of a port list in the settings: the name the port is opened by, and the text a person sees,
// which says what device the system reports on that port.
struct PortChoice {
    QString name;
    QString label;
};

// The items of the settings' port lists: the designed names in their designed order (the settings keep
// item indexes), each labelled with what the system reports of the device on it.
class PortChoices {
public:
    // "ttyUSB0 — CP2102 USB to UART Bridge Controller, Silicon Labs, 0001": the product, manufacturer and
    // serial number the system reports, those it knows; the bare name for a port present without them;
    // "ttyUSB3 — нет устройства" for a port that is not there.
    static QString label(const QString& name, const QList<SerialPortDescription>& present);
    // The serial programmer's ports (ProgramSettings::ProgrammerPortNames()), labelled from `present`, what
    // SerialPortInfoSource::availablePorts() gave: both lists are filled from one look at the system.
    static QList<PortChoice> programmerPorts(const QList<SerialPortDescription>& present);
    // "Авто", then the programmer's ports (ProgramSettings::DevicePortNames()).
    static QList<PortChoice> devicePorts(const QList<SerialPortDescription>& present);

private:
    static QList<PortChoice> describe(const QStringList& names, const QList<SerialPortDescription>& present);
};
