// The type of configuration files the package gives the desktop: found by name, and by content for a file
// of the current format whatever its name.
#include "QtPrinters.h"
#include "RecordingPrompter.h"

#include "config/TConfig.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QTemporaryDir>

namespace {

const QString KavorType = QStringLiteral("application/x-kavor-configuration");

// Qt reads the type definitions of the data folders named before its first look-up: only the package's
// (and Qt's own built-in ones).
class ConfigurationMimeType : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static QTemporaryDir data;
        QDir(data.path()).mkpath(QStringLiteral("mime/packages"));
        QFile::copy(QStringLiteral(MIME_PACKAGE_PATH), data.filePath(QStringLiteral("mime/packages/kavor.xml")));
        qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
        qputenv("XDG_DATA_DIRS", data.path().toLocal8Bit());
    }

    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QString save(const QString& name, int generation, bool fixed, const QString& password) {
        TConfig config;
        config.SetDeviceType(generation);
        if (generation == 0)
            config.LoadDefaultImage();
        RecordingPrompter prompter;
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(config.SaveToFile(path, fixed, password, prompter));
        return path;
    }

    QMimeDatabase m_types;
    QTemporaryDir m_dir;
};

TEST_F(ConfigurationMimeType, SavedFilesAreKnownByContentAndAnyKcfByName) {
    for (const QString& path : {save("first", 0, false, ""), save("second", 1, true, "ключ"),
                                save("second.dat", 1, false, ""), write("Объект.KCF", "not a configuration")})
        EXPECT_EQ(m_types.mimeTypeForFile(path).name(), KavorType) << path.toStdString();
    // The start of the layout version alone is not enough.
    for (const QString& path : {write("start", "F\x86\x12\x12 and nothing of the rest"), write("plain", "Fixed\n")})
        EXPECT_NE(m_types.mimeTypeForFile(path).name(), KavorType) << path.toStdString();
}

} // namespace
