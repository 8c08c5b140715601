#pragma once

#include "cli/CliCommand.h"

#include <QList>

// The commands on firmware images: packing an image the way the program keeps it among its resources.
QList<CliCommand> FirmwareCommands();
