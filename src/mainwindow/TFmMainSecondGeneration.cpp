// The main window's commands on second-generation devices.
#include "mainwindow/TFmMain.h"

#include "platform/Prompter.h"

void TFmMain::readSecondGeneration() {
    m_prompter.showError(QStringLiteral("Чтение устройств Kavor-II ещё не подключено"));
}

void TFmMain::writeSecondGeneration() {
    m_prompter.showError(QStringLiteral("Запись устройств Kavor-II ещё не подключена"));
}

void TFmMain::ActJournalExecute() {
    m_prompter.showError(QStringLiteral("Журнал устройств Kavor-II ещё не подключён"));
}

void TFmMain::ActMACAddrExecute() {
    m_prompter.showError(QStringLiteral("Запись MAC-адреса ещё не подключена"));
}
