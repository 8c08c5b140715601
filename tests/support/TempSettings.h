#pragma once

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

// Points the program's settings and its data folder (where writes keep their backups) at a folder of its own
// for the life of the test executable, and empties the settings before each test.
class TempSettings {
public:
    TempSettings() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("data"))));
    }

    static void clear() { QSettings(QStringLiteral("Norvask"), QStringLiteral("KavorSetup")).clear(); }

    // Whether the value is stored at all (an empty text is stored).
    static bool contains(const QString& name) {
        return QSettings(QStringLiteral("Norvask"), QStringLiteral("KavorSetup")).contains(name);
    }

private:
    QTemporaryDir m_dir;
};
