#pragma once

#include "avrloader/AvrTypes.h"

#include <QtGlobal>

// True when a stored phone-number field holds no number: its first byte, taken as a signed 8-bit value,
// is no digit code (0 to 15).
bool PhoneEmpty(const quint8* field);
// True when a stored own identifier is not specified: one of its four digit codes lies outside 1 to 15
// (an empty identifier is stored as four zero bytes).
bool IdentifierMissing(const quint8* field);

// Refuses, with KavorError carrying the reason, a configuration the firmware of `chip` cannot carry out or
// that contradicts itself. Nothing has reached the device yet when it refuses.
void CheckConfiguration(TChipType chip, const quint8* mainBlock, const quint8* extBlock);
