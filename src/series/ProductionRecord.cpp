/*
 * Keeps one record file open for appending from construction on, so each series writes into a file
 * it has already checked. append turns an entry into fields in the Heading's order, Line quotes
 * and joins them, and write puts the bytes out and flushes them at once. Because the constructor
 * adds the heading only to an empty file, reopening an existing record continues it under its
 * first heading.
 */
#include "series/ProductionRecord.h"

#include "platform/KavorError.h"
#include "platform/RegularFile.h"

#include <QFileInfo>

namespace {

// The column order that append must keep: nine columns, one per ProductionEntry field.
const QStringList Heading{QStringLiteral("Время"),
                          QStringLiteral("Поколение"),
                          QStringLiteral("Порт"),
                          QStringLiteral("Микросхема или версия"),
                          QStringLiteral("Устройство до записи"),
                          QStringLiteral("Записанный MAC-адрес"),
                          QStringLiteral("Файл конфигурации"),
                          QStringLiteral("Резервная копия"),
                          QStringLiteral("Результат")};

// The time with its offset from UTC, so that records made in different zones compare.
QString isoTime(const QDateTime& time) {
    // toOffsetFromUtc with the time's own offset keeps the same instant but fixes the offset,
    // which the ISO text then carries.
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate);
}

} // namespace

ProductionRecord::ProductionRecord(const QString& path) : m_path(path), m_file(path) {
    const QFileInfo info(path);
    // A FIFO would block the series on its first line and a device node is no record.
    if (info.exists() && !info.isFile())
        throw KavorError(FileMessage(path, QStringLiteral("Это не обычный файл")));
    // Append mode never truncates, so lines from earlier series stay as they were.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw KavorError(FileMessage(path, m_file.errorString()));
    // Size 0 means a new or empty file. A file that already has lines gets no second mark or
    // heading.
    if (m_file.size() == 0)
        write(QByteArrayLiteral("\xEF\xBB\xBF") + Line(Heading));
}

void ProductionRecord::append(const ProductionEntry& entry) {
    write(Line({isoTime(entry.time), entry.generation, entry.port, entry.chipOrVersion, entry.deviceBefore,
                entry.macWritten, entry.configFile, entry.backupFile, entry.result}));
}

QString ProductionRecord::Result(bool written, const QString& failure) {
    if (written)
        return QStringLiteral("ok");
    // An empty failure means the write ended without showing any message, so a fixed text stands
    // in for it.
    return failure.isEmpty() ? QStringLiteral("Запись не выполнена") : failure;
}

QByteArray ProductionRecord::Line(const QStringList& fields) {
    QStringList quoted;
    for (const QString& field : fields) {
        // For example, a;b becomes "a;b", and say "x" becomes "say ""x""".
        const bool needsQuotes =
            field.contains(u';') || field.contains(u'"') || field.contains(u'\n') || field.contains(u'\r');
        quoted.append(needsQuotes ? u'"' + QString(field).replace(u'"', QStringLiteral("\"\"")) + u'"' : field);
    }
    return (quoted.join(u';') + QStringLiteral("\r\n")).toUtf8();
}

void ProductionRecord::write(const QByteArray& bytes) {
    // A short write or a failed flush raises an error. The lines written before this one are
    // already flushed and stay in the file.
    if (m_file.write(bytes) != bytes.size() || !m_file.flush())
        throw KavorError(FileMessage(m_path, m_file.errorString()));
}
