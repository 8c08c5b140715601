/*
 * Checks the main and extension configuration blocks, raw byte arrays read at fixed offsets,
 * before anything is written. PhoneEmpty and IdentifierMissing decide what counts as unset.
 * CheckConfiguration applies one set of rules to ctMEGA8 and another to every other chip, then the
 * identifier rule to all.
 */
#include "programming/ConfigurationChecks.h"

#include "platform/KavorError.h"

#include <algorithm>

namespace {

// Main block fields.
constexpr int PstnAttemptsOffset = 0;
constexpr int GsmAttemptsOffset = 1;
constexpr int IdentifierOffset = 51;
constexpr int IdentifierSize = 4;
constexpr int PstnPhone1Offset = 77;
constexpr int PstnPhone2Offset = 91;
constexpr int GsmPhone1Offset = 106;
constexpr int GsmPhone2Offset = 120;
// Extension block fields.
constexpr int FixedNumberOnlyOffset = 33;
constexpr int KolvetOffset = 35;

[[noreturn]] void refuse(const char* text) {
    throw KavorError(QString::fromUtf8(text));
}

} // namespace

bool PhoneEmpty(const quint8* field) {
    // Read as signed, so any byte of 0x80 or more is empty, just like 16 to 127: 0xFF gives -1
    // (empty), while 0x05 is a digit.
    const auto first = qint8(field[0]);
    return first < 0 || first > 15;
}

bool IdentifierMissing(const quint8* field) {
    // Every one of the four codes must lie in 1 to 15; a single zero, as in {1,2,0,4}, marks the
    // identifier missing.
    return std::any_of(field, field + IdentifierSize, [](quint8 digit) { return digit < 1 || digit > 15; });
}

void CheckConfiguration(TChipType chip, const quint8* mainBlock, const quint8* extBlock) {
    // For ctMEGA8 only the first PSTN phone and two extension flags are checked. Other chips need
    // at least one phone of a channel whenever that channel's attempt count is nonzero.
    if (chip == ctMEGA8) {
        if (PhoneEmpty(mainBlock + PstnPhone1Offset) && extBlock[FixedNumberOnlyOffset] != 0)
            refuse("Не указан фиксированный телефон");
        if (extBlock[KolvetOffset] != 0)
            refuse("Данное устройство не поддерживает протокол Kolvet");
    } else {
        if (PhoneEmpty(mainBlock + PstnPhone1Offset) && PhoneEmpty(mainBlock + PstnPhone2Offset) &&
            mainBlock[PstnAttemptsOffset] != 0)
            refuse("Включена связь по ГТС, но не указан ни один телефонный номер ГТС");
        if (PhoneEmpty(mainBlock + GsmPhone1Offset) && PhoneEmpty(mainBlock + GsmPhone2Offset) &&
            mainBlock[GsmAttemptsOffset] != 0)
            refuse("Включена связь по GSM, но не указан ни один телефонный номер GSM");
    }
    // Checked for every chip, after the chip-specific rules, so the first rule that fails supplies
    // the message.
    if (IdentifierMissing(mainBlock + IdentifierOffset))
        refuse("Не указан идентификатор");
}
