#include "cli/FirmwareCommands.h"

QList<CliCommand> FirmwareCommands() {
    return {
        {QStringLiteral("firmware"),
         {QStringLiteral("firmware pack --chip m8|m168|m328p IN -o OUT")},
         QStringLiteral("Упаковывает образ прошивки (IN - Intel HEX или двоичный) так, как программа хранит\n"
                        "прошивки.\n"),
         NotBuiltYet(QStringLiteral("firmware"))},
    };
}
