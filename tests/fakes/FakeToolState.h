#pragma once

#include "EmulatedAvrChip.h"

#include <QString>

// The chip behind the fake programming tools, kept in a file between their runs: the chip's name, its flash,
// EEPROM, fuse and lock bytes. Tests make the file, the fakes change it, tests look at it afterwards.
namespace FakeToolState {

// Throws std::runtime_error when the file cannot be read or holds no chip.
EmulatedAvrChip load(const QString& path);
// Throws std::runtime_error when the file cannot be written.
void save(const QString& path, const EmulatedAvrChip& chip);

} // namespace FakeToolState
