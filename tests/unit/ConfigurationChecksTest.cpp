/*
 * Checks CheckConfiguration's refusals on hand-built raw blocks for the three supported chips, and
 * checks PhoneEmpty's rule for a phone field. Blocks builds a configuration that every chip
 * accepts. Each CheckCase changes it through one lambda and gives the refusal text expected on the
 * ATmega8, the ATmega168 and the ATmega328P. refusalOf turns a thrown KavorError into its text, so
 * one parameterised test compares all three chips for each case.
 */
#include "platform/KavorError.h"
#include "programming/ConfigurationChecks.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace {

// Main block and extension block of a configuration every chip accepts: both PSTN and both GSM phones
// given, three attempts each, the identifier 1234, neither "fixed number only" nor Kolvet.
struct Blocks {
    // A 167-byte main block and a 37-byte extension block, both zero-initialised, so every byte
    // the constructor leaves alone reads 0.
    std::array<quint8, 167> main{};
    std::array<quint8, 37> ext{};

    Blocks() {
        // main[0] counts PSTN attempts: noPstnPhonesWithoutPstnAttempts sets it to 0, and a
        // configuration with no PSTN phones is then accepted.
        main[0] = 3;
        main[1] = 3;
        // The fields at 77 and 91 are the PSTN phones and those at 106 and 120 the GSM ones, as
        // the cases below clear them. A first byte of 8 is below 0x10, so PhoneEmpty counts the
        // field as holding a number.
        for (const int phone : {77, 91, 106, 120}) {
            main[phone] = 8;
            main[phone + 1] = 0xFF;
        }
        // Writes the identifier 1234 into bytes 51 to 54, one digit per byte.
        for (int i = 0; i < 4; ++i)
            main[51 + i] = quint8(i + 1);
    }
    // A first byte of 0xFF is at or above 0x10, so PhoneEmpty then reports the field empty.
    void clearPhone(int offset) { main[offset] = 0xFF; }
};

// Returns the text of the KavorError that CheckConfiguration throws, or an empty string when it
// returns normally. Any other exception escapes and fails the test.
QString refusalOf(TChipType chip, const Blocks& b) {
    try {
        CheckConfiguration(chip, b.main.data(), b.ext.data());
    } catch (const KavorError& e) {
        return e.text();
    }
    return QString();
}

const QString NoFixedPhone = QStringLiteral("Не указан фиксированный телефон");
const QString NoKolvet = QStringLiteral("Данное устройство не поддерживает протокол Kolvet");
const QString NoPstnPhone = QStringLiteral("Включена связь по ГТС, но не указан ни один телефонный номер ГТС");
const QString NoGsmPhone = QStringLiteral("Включена связь по GSM, но не указан ни один телефонный номер GSM");
const QString NoIdentifier = QStringLiteral("Не указан идентификатор");

struct CheckCase {
    const char* name;
    std::function<void(Blocks&)> change;
    // Refusal on an ATmega8, an ATmega168 and an ATmega328P; empty: accepted.
    QString m8;
    QString m168;
    QString m328p;
};

// Names the case in the test list instead of dumping its bytes.
void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.name;
}

class Checks : public ::testing::TestWithParam<CheckCase> {};

// The same change runs once on a fresh Blocks, and that one result is checked against all three
// chips.
TEST_P(Checks, RefuseWhatTheChipsFirmwareCannotCarryOut) {
    const CheckCase& c = GetParam();
    Blocks b;
    c.change(b);
    EXPECT_EQ(refusalOf(ctMEGA8, b), c.m8);
    EXPECT_EQ(refusalOf(ctMEGA168, b), c.m168);
    EXPECT_EQ(refusalOf(ctMEGA328P, b), c.m328p);
}

INSTANTIATE_TEST_SUITE_P(
    Configurations, Checks,
    ::testing::Values(
        CheckCase{"consistent", [](Blocks&) {}, {}, {}, {}},
        CheckCase{"noFixedPhoneButNotRequired", [](Blocks& b) { b.clearPhone(77); }, {}, {}, {}},
        CheckCase{"fixedNumberOnlyWithoutIt",
                  [](Blocks& b) {
                      b.clearPhone(77);
                      // With ext[33] set and phone 77 cleared, only the ATmega8 refuses; the other
                      // two accept.
                      b.ext[33] = 1;
                  },
                  NoFixedPhone,
                  {},
                  {}},
        CheckCase{"kolvet", [](Blocks& b) { b.ext[35] = 1; }, NoKolvet, {}, {}},
        CheckCase{"noPstnPhonesWithoutPstnAttempts",
                  [](Blocks& b) {
                      b.clearPhone(77);
                      b.clearPhone(91);
                      // With main[0] at 0, missing PSTN phones are no longer refused on any chip.
                      b.main[0] = 0;
                  },
                  {},
                  {},
                  {}},
        CheckCase{"onlySecondPstnPhone", [](Blocks& b) { b.clearPhone(77); }, {}, {}, {}},
        CheckCase{"noPstnPhonesWithPstnAttempts",
                  [](Blocks& b) {
                      b.clearPhone(77);
                      b.clearPhone(91);
                  },
                  {},
                  NoPstnPhone,
                  NoPstnPhone},
        CheckCase{"noGsmPhonesWithGsmAttempts",
                  [](Blocks& b) {
                      b.clearPhone(106);
                      b.clearPhone(120);
                  },
                  {},
                  NoGsmPhone,
                  NoGsmPhone},
        CheckCase{"pstnBeforeGsm",
                  [](Blocks& b) {
                      // With all four phones cleared, only the PSTN text comes back, which shows
                      // that PSTN phones are checked before GSM ones.
                      for (const int phone : {77, 91, 106, 120})
                          b.clearPhone(phone);
                  },
                  {},
                  NoPstnPhone,
                  NoPstnPhone},
        CheckCase{"noIdentifier", [](Blocks& b) { b.main.fill(0); }, NoIdentifier, NoIdentifier, NoIdentifier},
        CheckCase{"identifierWithAGap", [](Blocks& b) { b.main[53] = 0; }, NoIdentifier, NoIdentifier, NoIdentifier},
        CheckCase{"identifierBeyondADigit", [](Blocks& b) { b.main[52] = 16; }, NoIdentifier, NoIdentifier,
                  NoIdentifier},
        CheckCase{"identifierFromTheEdgeDigits",
                  [](Blocks& b) {
                      b.main[51] = 1;
                      // Accepted on every chip, so 1 and 15 are both in range, while 16 and a 0
                      // inside the digits are refused.
                      b.main[52] = 10; // the digit 0
                      b.main[53] = 15;
                  },
                  {},
                  {},
                  {}},
        CheckCase{"identifierCheckedLast",
                  [](Blocks& b) {
                      b.main[51] = 0;
                      // The ATmega8 reports Kolvet while the others report the identifier, so the
                      // identifier is checked after the Kolvet refusal.
                      b.ext[35] = 1;
                  },
                  NoKolvet, NoIdentifier, NoIdentifier}),
    [](const auto& info) { return std::string(info.param.name); });

// The table shows that only the first byte decides: values below 0x10 hold a number, 0x10 and
// above mean empty.
TEST(PhoneEmpty, HoldsANumberOnlyWhenTheFirstByteIsADigitCode) {
    for (const auto& [first, empty] : {std::pair<quint8, bool>{0x00, false},
                                       {0x08, false},
                                       {0x0F, false},
                                       {0x10, true},
                                       {0x7F, true},
                                       {0x80, true},
                                       {0xFF, true}}) {
        // A 14-byte field with only its first three bytes set and the rest zero.
        const quint8 field[14] = {first, 1, 2};
        EXPECT_EQ(PhoneEmpty(field), empty) << int(first);
    }
}

} // namespace
