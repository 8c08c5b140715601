/*
 * Lets the user read a second-generation device's MAC address into the edit or write the edit's
 * address to it, starting from an address built from NextMAC. Each read or write opens its own USB
 * link over the chosen port, with a TFmUSBLink view and the shared prompter. After a successful
 * write the dialog calls RememberWrittenMAC with the address and NextMAC, then closes.
 */
#include "mainwindow/TFmMACAddr.h"

#include "platform/Prompter.h"
#include "platform/QtSerialPort.h"
#include "usblink/MacAddress.h"
#include "usblink/TUSBLink.h"
#include "usblink/ui/TFmUSBLink.h"

TFmMACAddr::TFmMACAddr(QWidget* owner, Prompter& prompter, QStringList devicePorts, int devicePortIndex)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_prompter(prompter),
      m_devicePorts(std::move(devicePorts)), m_devicePortIndex(devicePortIndex) {
    setupUi(this);
    setFixedSize(size());
    QFont font = EdMAC->font();
    font.setPixelSize(16);
    font.setBold(true);
    EdMAC->setFont(font);
    connect(BtRead, &QPushButton::clicked, this, &TFmMACAddr::BtReadClick);
    connect(BtWrite, &QPushButton::clicked, this, &TFmMACAddr::BtWriteClick);
    connect(BtClose, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
}

void TFmMACAddr::FormCreate() {
    NextMAC = NextMACSerial();
    EdMAC->setText(FormatMAC(DeviceMAC(NextMAC)));
}

void TFmMACAddr::BtReadClick() {
    TFmUSBLink view(this);
    TUSBLink link(std::make_unique<QtSerialPort>(), view, m_prompter, m_devicePorts);
    std::array<quint8, 3> bytes{};
    // ReadMAC runs only once Connect succeeds; if either fails, the edit keeps its text.
    if (link.Connect(m_devicePortIndex) && link.ReadMAC(bytes))
        EdMAC->setText(FormatMAC(DeviceMAC(bytes)));
}

void TFmMACAddr::BtWriteClick() {
    MacAddress mac{};
    // An empty fault means the text was parsed into mac.
    const QString fault = MacFault(EdMAC->text(), mac);
    if (!fault.isEmpty()) {
        m_prompter.showError(fault);
        return;
    }
    bool written = false;
    {
        TFmUSBLink view(this);
        TUSBLink link(std::make_unique<QtSerialPort>(), view, m_prompter, m_devicePorts);
        written = link.Connect(m_devicePortIndex) && link.WriteMAC(MacDeviceBytes(mac));
    }
    if (!written)
        return;
    RememberWrittenMAC(mac, NextMAC);
    accept();
}
