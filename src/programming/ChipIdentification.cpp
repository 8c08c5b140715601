/*
 * Turns the signature text in a programming tool's output into a KavorChip. Each parser looks for
 * its own tool's wording, cuts out six hex digits and hands them upper-cased to
 * KavorChipBySignature. When the output holds no signature, raiseOutput makes the joined output
 * lines the KavorError text.
 */
#include "programming/ChipIdentification.h"

#include "platform/KavorError.h"
#include "platform/Text.h"
#include "programming/KavorChip.h"

namespace {

// Three signature bytes of two hex digits each.
constexpr int SignatureDigits = 6;

[[noreturn]] void raiseOutput(const QStringList& lines) {
    throw KavorError(lines.join(QLatin1Char('\n')));
}

// "0X1E 0X95 0X0F", exactly so, as "1E950F"; anything else as a signature no chip has.
QString fromStk500Form(const QString& text) {
    // Trace: "0X1E 0X95 0X0F" is 14 characters, with the digits at 2–3, 7–8 and 12–13, giving
    // "1E950F".
    const bool shaped = text.size() == 14 && text.startsWith(QLatin1String("0X")) &&
                        text.mid(4, 3) == QLatin1String(" 0X") && text.mid(9, 3) == QLatin1String(" 0X");
    return shaped ? text.mid(2, 2) + text.mid(7, 2) + text.mid(12, 2) : QString();
}

} // namespace

const KavorChip& ChipFromStk500Output(const QStringList& lines) {
    const QString phrase = QStringLiteral("Signature is");
    for (const QString& line : lines) {
        const qsizetype at = line.indexOf(phrase);
        if (at < 0)
            continue;
        // For the line "Signature is 0x1e 0x95 0x0f", removing the phrase, trimming and
        // upper-casing gives "0X1E 0X95 0X0F". Only the first line holding the phrase is used,
        // even when its text is malformed.
        return KavorChipBySignature(fromStk500Form(TrimBlanks(QString(line).remove(at, phrase.size())).toUpper()));
    }
    raiseOutput(lines);
}

const KavorChip& ChipFromAtprogramOutput(const QStringList& lines) {
    const QString text = lines.join(QLatin1Char('\n'));
    const QString refusal = QStringLiteral("Unexpected signature");
    QString signature;
    if (const qsizetype at = text.indexOf(refusal); at >= 0) {
        const QString rest = text.mid(at + refusal.size());
        // For "0x001e950f", the six digits after "0x00" are taken: "1E950F".
        if (const qsizetype number = rest.indexOf(QLatin1String("0x00")); number >= 0)
            signature = rest.mid(number + 4, SignatureDigits).toUpper();
    } else if (const qsizetype record = text.toUpper().indexOf(QLatin1String(":030000001E")); record >= 0) {
        // The record's data begins after the colon, the byte count, the address and the record type.
        signature = text.mid(record + 9, SignatureDigits).toUpper();
    }
    if (signature.isEmpty())
        raiseOutput(lines);
    return KavorChipBySignature(signature);
}

const KavorChip& ChipFromAvrdudeOutput(const QStringList& lines) {
    const QString text = lines.join(QLatin1Char('\n'));
    const QString phrase = QStringLiteral("device signature = 0x");
    // A start of -1 searches from the end, so the last reading wins. The case-insensitive match
    // also accepts "0X".
    const qsizetype at = text.lastIndexOf(phrase, -1, Qt::CaseInsensitive);
    if (at < 0)
        raiseOutput(lines);
    return KavorChipBySignature(text.mid(at + phrase.size(), SignatureDigits).toUpper());
}
