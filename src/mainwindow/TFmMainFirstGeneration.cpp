// The main window's commands on first-generation devices.
#include "mainwindow/TFmMain.h"

#include "platform/Prompter.h"

void TFmMain::readFirstGeneration() {
    m_prompter.showError(QStringLiteral("Чтение устройств Kavor ещё не подключено"));
}

void TFmMain::writeFirstGeneration() {
    m_prompter.showError(QStringLiteral("Запись устройств Kavor ещё не подключена"));
}
