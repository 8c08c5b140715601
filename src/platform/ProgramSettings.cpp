/*
 * Loads and stores the settings through RegReadInt, RegReadStr and their write counterparts, one
 * stored name per field, and produces the port name lists whose indexes Port and USBPort hold.
 */
#include "platform/ProgramSettings.h"

#include "platform/Registry.h"

ProgramSettings ProgramSettings::read() {
    ProgramSettings s;
    // Each read passes the field's default, so a value never stored keeps the default set in the
    // declaration.
    s.TypeProgr = RegReadInt(QStringLiteral("TypeProgr"), s.TypeProgr);
    s.Port = RegReadInt(QStringLiteral("Port"), s.Port);
    s.PortPath = RegReadStr(QStringLiteral("PortPath"), s.PortPath);
    s.Baudrate = RegReadInt(QStringLiteral("Baudrate"), s.Baudrate);
    s.ProgrSpeed = RegReadStr(QStringLiteral("ProgrSpeed"), s.ProgrSpeed);
    // Flags are stored as integers: a missing one counts as 1, and any nonzero value reads as
    // true.
    s.Verify = RegReadInt(QStringLiteral("Verify"), 1) != 0;
    s.Protect = RegReadInt(QStringLiteral("Protect"), 1) != 0;
    s.STKPath = RegReadStr(QStringLiteral("STKPath"), s.STKPath);
    const int typeDvc = RegReadInt(QStringLiteral("TypeDvc"), s.TypeDvc);
    // A stored 2 or -1 becomes 1; only 0 stays 0.
    s.TypeDvc = typeDvc == 0 ? 0 : 1;
    s.USBPort = RegReadInt(QStringLiteral("USBPort"), s.USBPort);
    s.USBPortPath = RegReadStr(QStringLiteral("USBPortPath"), s.USBPortPath);
    s.AvrdudeArgs = RegReadStr(QStringLiteral("AvrdudeArgs"), s.AvrdudeArgs);
    s.BackupBeforeWrite = RegReadInt(QStringLiteral("BackupBeforeWrite"), 1) != 0;
    s.VerifyKavorII = RegReadInt(QStringLiteral("VerifyKavorII"), 1) != 0;
    return s;
}

void ProgramSettings::write() const {
    RegWriteInt(QStringLiteral("TypeProgr"), TypeProgr);
    RegWriteInt(QStringLiteral("Port"), Port);
    RegWriteInt(QStringLiteral("Baudrate"), Baudrate);
    RegWriteInt(QStringLiteral("Verify"), Verify ? 1 : 0);
    RegWriteInt(QStringLiteral("Protect"), Protect ? 1 : 0);
    RegWriteStr(QStringLiteral("STKPath"), STKPath);
    RegWriteStr(QStringLiteral("ProgrSpeed"), ProgrSpeed);
    RegWriteInt(QStringLiteral("TypeDvc"), TypeDvc);
    RegWriteInt(QStringLiteral("USBPort"), USBPort);
    RegWriteStr(QStringLiteral("AvrdudeArgs"), AvrdudeArgs);
    RegWriteStr(QStringLiteral("PortPath"), PortPath);
    RegWriteStr(QStringLiteral("USBPortPath"), USBPortPath);
    RegWriteInt(QStringLiteral("BackupBeforeWrite"), BackupBeforeWrite ? 1 : 0);
    RegWriteInt(QStringLiteral("VerifyKavorII"), VerifyKavorII ? 1 : 0);
}

QStringList ProgramSettings::ProgrammerPortNames() {
    QStringList names;
#ifdef Q_OS_WIN
    // Twenty names, COM1 to COM20, so Port indexes 0 to 19.
    for (int i = 1; i <= 20; ++i)
        names.append(QStringLiteral("COM%1").arg(i));
#else
    // Twenty names as well: ttyUSB0 to ttyUSB9 at indexes 0 to 9, then ttyACM0 to ttyACM9 at 10 to
    // 19.
    for (const char* prefix : {"ttyUSB", "ttyACM"})
        for (int i = 0; i < 10; ++i)
            names.append(QLatin1String(prefix) + QString::number(i));
#endif
    return names;
}

QStringList ProgramSettings::DevicePortNames() {
    // A USBPort index i above 0 therefore names ProgrammerPortNames()[i - 1]; on Windows index 3
    // is COM3.
    return QStringList{QStringLiteral("Авто")} + ProgrammerPortNames();
}
