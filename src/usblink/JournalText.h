#pragma once

#include <QString>
#include <QStringList>

// The records of a device journal, which travels as one line with the records separated by "|": each
// record without the blanks and control characters around it, empty records left out.
QStringList JournalRecords(const QString& journal);
