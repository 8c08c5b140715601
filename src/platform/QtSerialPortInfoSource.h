#pragma once

#include "platform/SerialPortInfoSource.h"

// The ports the running system reports (QSerialPortInfo). On Linux also the nodes under /dev named like
// USB serial ports that the system's list leaves out (links a device rule or an emulator made), without a
// description.
class QtSerialPortInfoSource : public SerialPortInfoSource {
public:
    QList<SerialPortDescription> availablePorts() const override;

    // The one the program uses.
    static const QtSerialPortInfoSource& system();
};
