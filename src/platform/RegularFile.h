#pragma once

#include <QByteArray>
#include <QString>

// Whole-file reads and writes that touch regular files only: reading a FIFO would wait forever for a
// writer, and saving onto a device node would replace the node with a file. Failures raise KavorError with
// the system's text; naming the file is the caller's part, through FileMessage.

// Every message about a file names it: on a line of its own, above what went wrong.
QString FileMessage(const QString& path, const QString& text);

// The whole content of a regular file. A file of more than `maxSize` bytes is never read: `tooLarge` is
// raised instead.
QByteArray ReadRegularFile(const QString& path, qint64 maxSize, const QString& tooLarge);
// Writes `data` as the whole content of a regular file or of a new one. An existing file is replaced only
// once the new content is completely written, so every failure leaves it as it was.
void WriteRegularFile(const QString& path, const QByteArray& data);
