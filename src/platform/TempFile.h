#pragma once

#include <QString>

// The files exchanged with external programs ("KavorTemp.txt", "EETemp.hex", "FF.hex") live under their
// fixed names in a folder of this process's own: created on first use inside the system's temporary folder,
// open to this user only (mode 0700), so that no other local user can plant a file or a link under a name
// a tool then writes through; removed with everything in it when the program ends.

// The path of `name` in that folder, in the platform's separators. A file or link left under that name is
// deleted first; when it cannot be (or a folder stands there), raises KavorError "Ошибка удаления файла "
// and the path. Raises KavorError as well when the folder cannot be had.
QString TempFilePath(const QString& name);

// A temporary file for one step: TempFilePath(name) on construction, deleted again on every way out.
class TempFile {
public:
    explicit TempFile(const QString& name);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const QString& path() const { return m_path; }

private:
    QString m_path;
};
