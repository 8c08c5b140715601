#pragma once

#include "ui_TFmMACAddr.h"

#include <QDialog>
#include <QStringList>

class Prompter;

// Reads and writes the MAC address of a second-generation device, proposing the address after the last
// one written ("LastMACAddr").
class TFmMACAddr : public QDialog, public Ui::FmMACAddr {
    Q_OBJECT

public:
    // The device is reached on the port `devicePortIndex` of `devicePorts` (the settings' list, "Авто"
    // first); failures are shown through `prompter`.
    TFmMACAddr(QWidget* owner, Prompter& prompter, QStringList devicePorts, int devicePortIndex);

    void BtReadClick();
    // Writes the address of EdMAC and closes the window; on any failure it stays open as it was.
    void BtWriteClick();

    // The serial number proposed when the window opened: the last one written plus 1.
    quint32 NextMAC = 0;

private:
    void FormCreate();

    Prompter& m_prompter;
    const QStringList m_devicePorts;
    const int m_devicePortIndex;
};
