#include "cli/DeviceCommands.h"

QList<CliCommand> DeviceCommands() {
    const QString port = QStringLiteral("device [--port NAME|PATH|auto] ");
    return {
        {QStringLiteral("device"),
         {port + QStringLiteral("read -o FILE.kcf [--like FILE.kcf]"), port + QStringLiteral("write FILE.kcf [--yes]"),
          port + QStringLiteral("version"), port + QStringLiteral("journal"), port + QStringLiteral("mac-read"),
          port + QStringLiteral("mac-write MAC|next [--yes]"), port + QStringLiteral("reboot")},
         QStringLiteral("Работа с устройством второго поколения (\"Kavor-II\") через его последовательный порт.\n"),
         NotBuiltYet(QStringLiteral("device"))},
    };
}
