#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

// A production record as the tests read it: its lines decoded (the byte order mark dropped) and split at CR LF;
// "<unreadable>" alone when the file cannot be read.
inline QStringList RecordLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<unreadable>")};
    return QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// A field of one record line, split plainly at ";": the fields the tests look at hold none.
inline QString RecordField(const QString& line, int index) {
    return line.split(u';').value(index);
}
