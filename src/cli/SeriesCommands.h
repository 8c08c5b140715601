#pragma once

#include "cli/CliCommand.h"

#include <QList>

// Writing one configuration into many second-generation devices, one after another, with a production record.
QList<CliCommand> SeriesCommands();
