#pragma once

#include "cli/CliCommand.h"

#include <QList>

// The commands on configuration files: show, export, import, new, set, diff, fix and unfix. Each reads and
// writes files through the store's own file operations, and writes a file only once the whole command has
// succeeded.
QList<CliCommand> FileCommands();
