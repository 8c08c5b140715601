// The main window's commands on second-generation devices: each creates a link with its window for the
// command and lets it go at the end. The link reports its own failures; the commands stop quietly.
#include "mainwindow/TFmMain.h"

#include "backup/BackupStore.h"
#include "editor/ParamListModel.h"
#include "mainwindow/TFmJournal.h"
#include "mainwindow/TFmMACAddr.h"
#include "platform/Prompter.h"
#include "platform/QtSerialPort.h"
#include "usblink/GuardedWrite.h"
#include "usblink/TUSBLink.h"
#include "usblink/ui/TFmUSBLink.h"

#include <QCheckBox>
#include <QComboBox>

void TFmMain::readSecondGeneration() {
    TFmUSBLink view(this);
    TUSBLink link(std::make_unique<QtSerialPort>(), view, m_prompter, CBUSBPort->linkPorts());
    if (!link.Connect(CBUSBPort->linkPortIndex()))
        return;
    const QString version = link.ReadVersion();
    if (link.LinkFailed())
        return;
    // The device's values go into a copy, so that a read failing part-way leaves Config as the tree
    // shows it.
    TConfig read = Config;
    if (!link.ReadConfig(read))
        return;
    Config = read;
    FillList();
    SetStatusText(TUSBLink::VersionText(version));
    SetModified(true);
}

// The question comes after the device was read, with what the write changes in its details. Declining it
// leaves the status as it was.
void TFmMain::writeSecondGeneration() {
    // A value not set is kept in files, but a device takes none for a number, a choice or the identifier.
    if (const QStringList unset = Config.UnsetForDevice(); !unset.isEmpty()) {
        showValueToPutRight(m_model->lineOf(unset.constFirst()), int(unset.size()) - 1);
        return;
    }
    TFmUSBLink view(this);
    TUSBLink link(std::make_unique<QtSerialPort>(), view, m_prompter, CBUSBPort->linkPorts());
    if (!link.Connect(CBUSBPort->linkPortIndex()))
        return;
    const BackupStore backups(BackupStore::DefaultFolder());
    GuardedWrite write(link, m_prompter, backups, {CBBackup->isChecked(), CBVerifyKavorII->isChecked()});
    write.Run(Config);
    if (!write.Declined())
        SetStatusText(write.Version().isEmpty() ? QString() : TUSBLink::VersionText(write.Version()));
}

void TFmMain::ActJournalExecute() {
    QString journal;
    {
        TFmUSBLink view(this);
        TUSBLink link(std::make_unique<QtSerialPort>(), view, m_prompter, CBUSBPort->linkPorts());
        if (!link.Connect(CBUSBPort->linkPortIndex()))
            return;
        // A failed read has been reported; the window still opens, empty.
        journal = link.ReadJournal();
    }
    TFmJournal journalWindow(this);
    journalWindow.SetJournal(journal);
    journalWindow.exec();
}

void TFmMain::ActMACAddrExecute() {
    TFmMACAddr macWindow(this, m_prompter, CBUSBPort->linkPorts(), CBUSBPort->linkPortIndex());
    macWindow.exec();
}
