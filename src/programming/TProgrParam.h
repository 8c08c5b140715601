#pragma once

#include <QString>

// The programmer settings of one first-generation operation, filled from the setup panel for each command.
struct TProgrParam {
    // 0: the serial programmer ("AVR Loader"); anything else: the AVR ISP MkII through the tool in STKPath.
    int TypeProgr = 0;
    // The serial programmer's port: a port name ("COM1", "ttyUSB0") or a full device path.
    QString Port;
    // The external tool's full path; its file name chooses the tool.
    QString STKPath;
    // The ISP clock handed to atprogram ("2mhz"); empty for none.
    QString Speed;
    // The options that tell avrdude its programmer and port ("-c avrispmkii -P usb"), a bit clock among them
    // when wanted; used when STKPath names avrdude.
    QString AvrdudeArgs;
    // The serial programmer's line speed: 115200 baud when set, 19200 otherwise.
    bool Baud115200 = true;
    // Read every memory back after writing it.
    bool Verify = true;
    // Program the lock bits after the fuses.
    bool Protect = true;
    // A new SIM card was put into the device. Writing sets it also when the device had no SIM binding and
    // the new configuration has one.
    bool NewSIM = false;
};
