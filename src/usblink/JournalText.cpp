/*
 * Splits the line at each "|", trims each piece with TrimBlanks and leaves out pieces that end up
 * empty.
 */
#include "usblink/JournalText.h"

#include "platform/Text.h"

QStringList JournalRecords(const QString& journal) {
    QStringList records;
    for (const QString& piece : journal.split(u'|')) {
        const QString record = TrimBlanks(piece);
        if (!record.isEmpty())
            records.append(record);
    }
    return records;
}
