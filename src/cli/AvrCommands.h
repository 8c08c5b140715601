#pragma once

#include "cli/CliCommand.h"

#include <QList>

// The commands on a first-generation device through an in-system programmer: read and write.
QList<CliCommand> AvrCommands();
