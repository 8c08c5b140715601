#pragma once

#include "config/TConfig.h"

#include <QString>

// What the fuzz targets hold kavorcore to. A broken promise prints what was seen and aborts, which is how
// libFuzzer learns of a finding and keeps the input.

[[noreturn]] void FuzzFailure(const QString& what);

inline void FuzzRequire(bool holds, const QString& what) {
    if (!holds)
        FuzzFailure(what);
}

// However a store was filled (a file, a device, a memory image), saving it either writes a file that loads
// back as the very same store, or refuses with a message naming a parameter whose value or level a load would
// indeed refuse. Checked from the outside, through the public operations only.
void RequireSavesOrNamesAParameter(const TConfig& config, bool fixed, const QString& password);

// A second-generation store a person has filled: every value valid, the parameters spread over the three
// access levels. What a device sends is taken into such a store.
TConfig FilledSecondGenerationStore();

// What a device's replies may never do to a store: add, remove or move a line, change an access level, or
// change a value kept at level 2.
void RequireLinesAndKeptValues(const TConfig& before, const TConfig& after);
