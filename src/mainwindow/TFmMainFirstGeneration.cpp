// The main window's commands on first-generation devices.
#include "mainwindow/TFmMain.h"

#include "mainwindow/TSpeedForm.h"
#include "platform/Prompter.h"
#include "programming/DeviceProgramming.h"
#include "programming/FirmwareImage.h"
#include "programming/KavorChip.h"
#include "programming/ui/TFmProgr.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <array>

void TFmMain::createWritePanel() {
    SFWrite = new TSpeedForm(this);
    SFWrite->setObjectName(QStringLiteral("SFWrite"));
    SFWrite->setCaption(QStringLiteral("Предупреждение"));
    Ui::WritePanel::setupUi(SFWrite->contents());
    connect(BtWriteOK, &QPushButton::clicked, this, [this] { SFWrite->SetModalResult(TSpeedForm::mrOk); });
    connect(BtWriteCancel, &QPushButton::clicked, this, [this] { SFWrite->SetModalResult(TSpeedForm::mrCancel); });
}

TProgrParam TFmMain::programmerSettings() const {
    TProgrParam param;
    param.TypeProgr = CBTypeProgr->currentIndex();
    param.Port = CBPort->currentText();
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
    std::array<quint8, MainBlockSize> mainBlock{};
    std::array<quint8, ExtBlockSize> extBlock{};
    quint8 version = 0;
    quint8 simByte = 0;
    {
        TFmProgr progress;
        DeviceProgramming programming(progress, m_prompter);
        if (!programming.ReadDevice(param, mainBlock.data(), extBlock.data(), version, simByte))
            return;
    }
    Config.FromImage(true, mainBlock.data(), version, &simByte, extBlock.data());
    FillList();
    const QString versionName = FirmwareVersionText(version);
    const QString chip = KavorChipName(DeviceProgramming::DetectedChip());
    m_prompter.showMessage(MessageKind::Information, QStringLiteral("Готово"),
                           QStringLiteral("Чтение конфигурации завершено\n") + versionName + u'\n' + chip);
    SetStatusText(QStringLiteral("Kavor:  ") + versionName + QStringLiteral(",  ") + chip);
    SetModified(false);
}

void TFmMain::writeFirstGeneration() {
    if (SFWrite->ShowModal() != TSpeedForm::mrOk)
        return;
    TProgrParam param = programmerSettings();
    param.NewSIM = CBNewSIM->isChecked();
    std::array<quint8, MainBlockSize> mainBlock{};
    std::array<quint8, ExtBlockSize> extBlock{};
    quint8 simByte = 0;
    if (!Config.ToImage(mainBlock.data(), extBlock.data(), &simByte)) {
        m_prompter.showError(QStringLiteral("Ошибка в параметрах"));
        return;
    }
    SetStatusText(QString());
    {
        TFmProgr progress;
        DeviceProgramming programming(progress, m_prompter);
        if (!programming.WriteDevice(param, mainBlock.data(), extBlock.data(), simByte))
            return;
    }
    m_prompter.showMessage(MessageKind::Information, QStringLiteral("Готово"), QStringLiteral("Запись завершена"));
    // The blocks were written in the program's own layout, whatever the device held before.
    SetStatusText(QStringLiteral("Kavor: ") + FirmwareVersionText(ImageLayoutVersion) + QStringLiteral(",  ") +
                  KavorChipName(DeviceProgramming::DetectedChip()));
}
