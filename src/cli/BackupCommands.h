#pragma once

#include "cli/CliCommand.h"

#include <QList>

// The commands on the backups device writes keep: listing them.
QList<CliCommand> BackupCommands();
