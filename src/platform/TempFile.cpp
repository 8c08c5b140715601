#include "platform/TempFile.h"

#include "platform/KavorError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Lives until the program ends; its destructor removes the folder and whatever is left in it.
const QTemporaryDir& privateFolder() {
    static const QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/KavorSetup-XXXXXX"));
    return folder;
}

// Deletes the file or link under `path` (a link itself, never what it points to); true when nothing stands
// there afterwards. A folder is not a file and stays.
bool removeEntry(const QString& path) {
    const QFileInfo entry(path);
    return (!entry.exists() && !entry.isSymLink()) || QFile::remove(path);
}

} // namespace

QString TempFilePath(const QString& name) {
    const QTemporaryDir& folder = privateFolder();
    if (!folder.isValid())
        throw KavorError(QStringLiteral("Ошибка создания временной папки: ") + folder.errorString());
    const QString path = QDir::toNativeSeparators(folder.filePath(name));
    if (!removeEntry(path))
        throw KavorError(QStringLiteral("Ошибка удаления файла ") + path);
    return path;
}

TempFile::TempFile(const QString& name) : m_path(TempFilePath(name)) {}

TempFile::~TempFile() {
    removeEntry(m_path);
}
