/*
 * Checks ProductionRecord, which appends one semicolon-separated line per ProductionEntry to a CSV
 * file. A new file gets a UTF-8 byte order mark and a heading once, and later openings only
 * append. The constructor throws KavorError with a text beginning with the path when that path is
 * not a regular file it can open.
 */
#include "series/ProductionRecord.h"
#include "platform/KavorError.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <sys/stat.h>

namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A fixed entry whose time carries a +03:00 offset, so its text is the same on any machine. Only
// the result field varies between calls.
ProductionEntry entry(const QString& result) {
    return {QDateTime(QDate(2026, 12, 13), QTime(9, 5, 7), QTimeZone(3 * 3600)),
            "Kavor-II",
            "/dev/ttyACM0",
            "2.14",
            "00:73:11:40:00:01",
            "00:73:11:40:00:02",
            "объект.kcf",
            "/b/2026 Kavor-II x.txt",
            result};
}

TEST(ProductionRecord, StartsWithTheMarkAndHeadingThenAppendsQuotedLinesAcrossOpenings) {
    QTemporaryDir dir;
    const QString path = dir.filePath("серия.csv");
    {
        ProductionRecord record(path);
        record.append(entry("ok"));
        // Flushed line by line: what is appended is in the file while the record is still open.
        EXPECT_TRUE(contents(path).endsWith(";ok\r\n")) << contents(path).toStdString();
    }
    // Opening the same path a second time adds no mark and no heading. A result holding a
    // semicolon, quotes and a newline is wrapped in quotes, with inner quotes doubled and the
    // newline kept inside.
    ProductionRecord(path).append(entry("Ошибка; устройство ответило \"#ERR\"\nна M20"));

    // Lines end in CRLF, and times are written in ISO form with their offset.
    const QByteArray expected =
        "\xEF\xBB\xBF"
        "Время;Поколение;Порт;Микросхема или версия;Устройство до записи;Записанный MAC-адрес;"
        "Файл конфигурации;Резервная копия;Результат\r\n"
        "2026-12-13T09:05:07+03:00;Kavor-II;/dev/ttyACM0;2.14;00:73:11:40:00:01;00:73:11:40:00:02;объект.kcf;"
        "/b/2026 Kavor-II x.txt;ok\r\n"
        "2026-12-13T09:05:07+03:00;Kavor-II;/dev/ttyACM0;2.14;00:73:11:40:00:01;00:73:11:40:00:02;объект.kcf;"
        "/b/2026 Kavor-II x.txt;\"Ошибка; устройство ответило \"\"#ERR\"\"\nна M20\"\r\n";
    EXPECT_EQ(contents(path), expected);
}

TEST(ProductionRecord, RefusesWhatIsNoRegularFileNamingIt) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe.csv");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A FIFO, a directory and a path inside a missing folder are each refused at construction.
    for (const QString& path : {fifo, dir.path(), dir.filePath("missing/record.csv")}) {
        try {
            ProductionRecord record(path);
            ADD_FAILURE() << "opened " << path.toStdString();
        } catch (const KavorError& e) {
            EXPECT_TRUE(e.text().startsWith(path)) << e.text().toStdString();
        }
    }
}

} // namespace
