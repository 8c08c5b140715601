// The main window's commands on first-generation devices.
#include "mainwindow/TFmMain.h"

#include "backup/BackupStore.h"
#include "mainwindow/TSpeedForm.h"
#include "platform/Prompter.h"
#include "programming/DeviceProgramming.h"
#include "programming/EepromBackup.h"
#include "programming/ui/TFmProgr.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

// Builds the panel that confirms a first-generation write. Its OK and Cancel buttons only set the
// modal result, which `SFWrite->ShowModal()` in writeFirstGeneration returns. The panel is made
// once, so its controls, such as CBNewSIM, keep their state from one call to the next.
void TFmMain::createWritePanel() {
    SFWrite = new TSpeedForm(this);
    SFWrite->setObjectName(QStringLiteral("SFWrite"));
    SFWrite->setCaption(QStringLiteral("Предупреждение"));
    Ui::WritePanel::setupUi(SFWrite->contents());
    connect(BtWriteOK, &QPushButton::clicked, this, [this] { SFWrite->SetModalResult(TSpeedForm::mrOk); });
    connect(BtWriteCancel, &QPushButton::clicked, this, [this] { SFWrite->SetModalResult(TSpeedForm::mrCancel); });
}

// Reads the setup panel's controls at the moment of the call, so every operation uses the settings
// shown when it starts. Any baud-rate index other than 0 counts as 115200. The speed is trimmed,
// but the avrdude arguments are passed exactly as typed.
TProgrParam TFmMain::programmerSettings() const {
    TProgrParam param;
    param.TypeProgr = CBTypeProgr->currentIndex();
    param.Port = CBPort->portName();
    param.STKPath = FNSTK->FileName();
    param.Speed = EdSpeed->text().trimmed();
    param.AvrdudeArgs = EdAvrdudeArgs->text();
    param.Baud115200 = CBBaudrate->currentIndex() != 0;
    param.Verify = CBVerify->isChecked();
    param.Protect = CBProtect->isChecked();
    return param;
}

void TFmMain::readFirstGeneration() {
    const TProgrParam param = programmerSettings();
    // ReadConfiguration fills this in, and it is used only for the completion message and the
    // status text.
    quint8 version = 0;
    {
        // The progress window and the programming object are destroyed at the end of this block,
        // before the tree is refilled and "Готово" is shown.
        TFmProgr progress(this);
        DeviceProgramming programming(progress, m_prompter);
        // On failure nothing after the block runs: the tree, the status and Modified stay as they
        // were.
        if (!programming.ReadConfiguration(param, Config, version))
            return;
    }
    FillList();
    m_prompter.showMessage(MessageKind::Information, QStringLiteral("Готово"),
                           DeviceProgramming::ReadDoneText(version));
    SetStatusText(QStringLiteral("Kavor:  ") + DeviceProgramming::DeviceSummary(version));
    // After a first-generation read the configuration counts as unmodified, whereas the second
    // generation's read marks it modified.
    SetModified(false);
}

void TFmMain::writeFirstGeneration() {
    // The confirmation comes first, so cancelling it stops the write before an image or a backup
    // is prepared.
    if (SFWrite->ShowModal() != TSpeedForm::mrOk)
        return;
    TProgrParam param = programmerSettings();
    // The new-SIM tick comes from the write panel, not from the setup panel.
    param.NewSIM = CBNewSIM->isChecked();
    std::optional<DeviceProgramming::ConfigurationImage> image = DeviceProgramming::ImageToWrite(Config, m_prompter);
    // An empty image means ImageToWrite refused the configuration, and the write ends here.
    if (!image)
        return;
    // The keeper uses the backup folder and whether a backup was ticked; an empty result stops the
    // write before the device is touched.
    const std::optional<DeviceProgramming::EepromKeeper> keeper =
        EepromBackupKeeper(BackupStore(BackupStore::DefaultFolder()), CBBackup->isChecked(), m_prompter);
    if (!keeper)
        return;
    // The status is cleared before writing, so a failed write leaves no earlier summary on show.
    SetStatusText(QString());
    {
        TFmProgr progress(this);
        DeviceProgramming programming(progress, m_prompter);
        if (!programming.WriteImage(param, *image, *keeper))
            return;
    }
    m_prompter.showMessage(MessageKind::Information, QStringLiteral("Готово"), QStringLiteral("Запись завершена"));
    SetStatusText(DeviceProgramming::WrittenSummary());
}
