#include "platform/RegularFile.h"

#include "platform/KavorError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The system has a text for a folder; a FIFO, a socket or a device node it opens like a file, so that
// refusal is worded here.
KavorError notARegularFile(bool folder) {
    return KavorError(folder ? QString::fromLocal8Bit(std::strerror(EISDIR)) : QStringLiteral("Это не обычный файл"));
}

// Something other than a regular file stands under `path`; a name nothing stands under is not refused.
void refuseOtherThanFile(const QString& path) {
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        throw notARegularFile(info.isDir());
}

// Opens for reading without waiting: the check before opening keeps device nodes closed, and the one on the
// open handle catches a file swapped for something else in between.
void openForReading(QFile& file, const QString& path) {
    refuseOtherThanFile(path);
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw KavorError(qt_error_string(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const bool folder = S_ISDIR(info.st_mode);
        ::close(fd);
        throw notARegularFile(folder);
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw KavorError(file.errorString());
    }
#else
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        throw KavorError(file.errorString());
#endif
}

} // namespace

QString FileMessage(const QString& path, const QString& text) {
    return QDir::toNativeSeparators(path) + u'\n' + text;
}

QByteArray ReadRegularFile(const QString& path, qint64 maxSize, const QString& tooLarge) {
    QFile file;
    openForReading(file, path);
    if (file.size() > maxSize)
        throw KavorError(tooLarge);
    const QByteArray data = file.read(maxSize + 1);
    if (file.error() != QFileDevice::NoError)
        throw KavorError(file.errorString());
    if (data.size() > maxSize)
        throw KavorError(tooLarge);
    return data;
}

void WriteRegularFile(const QString& path, const QByteArray& data) {
    refuseOtherThanFile(path);
    QSaveFile file(path);
    // Unbuffered, so that a short write is seen here and never committed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw KavorError(file.errorString());
    // The system's own text for the short write (a full disk, a size limit): Qt's error string says less.
    if (file.write(data) != data.size())
        throw KavorError(qt_error_string());
    if (!file.commit())
        throw KavorError(file.errorString());
}
