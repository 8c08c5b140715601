#pragma once

#include <QStringList>

struct KavorChip;

// The chip an external tool's signature read names, from the lines of its output (no process involved).
// Each raises KavorError "Неизвестный тип кристалла" for a signature no device is built on, NoChipText() for
// the signature of no chip at all (all ones or all zeros), and the whole output text (its lines joined with
// line breaks) when the output holds no signature.

// The first line holding "Signature is", that phrase taken out, trimmed and upper-cased: "0X1E 0X95 0X0F".
const KavorChip& ChipFromStk500Output(const QStringList& lines);
// The signature read names the ATmega8. Another chip is refused with "Unexpected signature" and its
// signature as a 32-bit number, "0x001e950f"; the ATmega8 itself answers with the Intel HEX record
// ":030000001E9307..." of its three signature bytes.
const KavorChip& ChipFromAtprogramOutput(const QStringList& lines);
// "device signature = 0x1e950f", the last such line: avrdude reads again after an unprogrammed answer.
const KavorChip& ChipFromAvrdudeOutput(const QStringList& lines);
