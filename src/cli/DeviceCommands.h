#pragma once

#include "cli/CliCommand.h"

#include <QList>

// The commands on a second-generation device over its serial port: read, write, version, journal, MAC
// address and reboot.
QList<CliCommand> DeviceCommands();
