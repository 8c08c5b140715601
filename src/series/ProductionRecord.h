#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>

// One device of a series as the production record keeps it.
struct ProductionEntry {
    QDateTime time;
    QString generation; // "Kavor", "Kavor-II"
    QString port;
    QString chipOrVersion;
    QString deviceBefore; // the MAC address or identifier the device had, empty when unknown
    QString macWritten;   // empty when none was written
    QString configFile;
    QString backupFile;
    QString result; // "ok" or the message of the failure
};

// The production record of a series: a table a spreadsheet opens (UTF-8 with a byte order mark, fields
// separated by ";" and quoted where they must be), one line per device. Lines are only ever appended and
// each is flushed before append() returns, so a crash loses at most the device in progress and an earlier
// record is never rewritten.
class ProductionRecord {
public:
    // Opens the file for appending; a new or empty file gets the mark and the heading line first. Raises
    // KavorError naming the file when it cannot be opened or is no regular file.
    explicit ProductionRecord(const QString& path);

    void append(const ProductionEntry& entry);
    const QString& path() const { return m_path; }

    // The result field of a write: "ok", else the first failure shown, or "Запись не выполнена" when none was.
    static QString Result(bool written, const QString& failure);
    // One line of fields, CR LF ended: a field holding ";", a quote or a line break is quoted, its quotes doubled.
    static QByteArray Line(const QStringList& fields);

private:
    void write(const QByteArray& bytes);

    QString m_path;
    QFile m_file;
};
