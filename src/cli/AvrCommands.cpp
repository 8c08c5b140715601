#include "cli/AvrCommands.h"

QList<CliCommand> AvrCommands() {
    const QString serial = QStringLiteral("avr --programmer serial --port NAME|PATH [--baud 19200|115200] ");
    const QString isp = QStringLiteral("avr --programmer isp --tool PATH [--speed TEXT] [--tool-args TEXT] ");
    const QString read = QStringLiteral("read -o FILE.kcf [--like FILE.kcf]");
    const QString write = QStringLiteral("write FILE.kcf [--new-sim] [--no-verify] [--no-protect] [--yes]");
    return {
        {QStringLiteral("avr"),
         {serial + read, serial + write, isp + read, isp + write},
         QStringLiteral("Чтение и запись устройства первого поколения (\"Kavor\") через программатор.\n"),
         NotBuiltYet(QStringLiteral("avr"))},
    };
}
