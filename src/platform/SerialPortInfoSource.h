#pragma once

#include <QList>
#include <QString>

// What the system reports of a serial port present on the machine. The texts are empty where the system
// knows nothing (a port that is not a USB device).
struct SerialPortDescription {
    QString portName; // "ttyUSB0", "COM3": the name the settings lists use
    QString product;
    QString manufacturer;
    QString serialNumber;
};

// The serial ports present right now, as the system knows them.
class SerialPortInfoSource {
public:
    virtual ~SerialPortInfoSource() = default;
    virtual QList<SerialPortDescription> availablePorts() const = 0;
};
