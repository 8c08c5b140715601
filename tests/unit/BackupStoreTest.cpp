/*
 * Tests BackupStore, which keeps backups as files in one folder and names each one by a timestamp,
 * a generation name and a device. list() reads those names back, skips any name that does not fit
 * the form, puts the newest first and can filter by device. keep() writes into a folder that may
 * not exist yet and never reuses a name. It saves a configuration file when the held store can be
 * loaded back from one, and otherwise writes the raw reply bytes under the given extension.
 */
#include "backup/BackupStore.h"
#include "backup/ConfigChanges.h"
#include "config/TConfig.h"

#include "QtPrinters.h"
#include "RecordingPrompter.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Drops the temporary folder from a path, so the expected names do not depend on where
// QTemporaryDir puts its files.
QString fileName(const QString& path) {
    return QFileInfo(path).fileName();
}

// Creates an empty file: list() is expected to work from names alone, so the content does not
// matter.
void touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

TEST(BackupStore, ListsNewestFirstAndFiltersByDeviceInEitherSpelling) {
    QTemporaryDir dir;
    const BackupStore store(dir.path());
    // Two names share one timestamp and device and differ only in a " (2)" suffix and extension;
    // ".kcf", ".txt" and ".eep" are all listed. "notes.txt" and the name whose date has no
    // underscore-joined time are expected to be left out.
    for (const char* name :
         {"2026-01-02_10-00-00 Kavor-II 00-73-11-40-00-02.kcf", "2026-03-01_09-30-00 Kavor ident 12AB.kcf",
          "2026-01-02_10-00-00 Kavor-II 00-73-11-40-00-02 (2).txt", "2025-12-31_23-59-59 Kavor unknown.eep",
          "notes.txt", "2026-01-02 Kavor-II x.kcf"})
        touch(dir.filePath(name));

    // Each entry is flattened to "time|generation|device|file" so one list comparison checks
    // parsing and order together.
    QStringList listed;
    for (const BackupEntry& e : store.list())
        listed.append(e.time.toString("yyyy-MM-dd HH:mm:ss") + '|' + e.generation + '|' + e.device + '|' +
                      fileName(e.path));
    // The device field is everything after the generation, so "ident 12AB" keeps its space; with
    // equal times the " (2)" copy is expected first.
    EXPECT_EQ(
        listed,
        (QStringList{
            "2026-03-01 09:30:00|Kavor|ident 12AB|2026-03-01_09-30-00 Kavor ident 12AB.kcf",
            "2026-01-02 10:00:00|Kavor-II|00-73-11-40-00-02|2026-01-02_10-00-00 Kavor-II 00-73-11-40-00-02 (2).txt",
            "2026-01-02 10:00:00|Kavor-II|00-73-11-40-00-02|2026-01-02_10-00-00 Kavor-II 00-73-11-40-00-02.kcf",
            "2025-12-31 23:59:59|Kavor|unknown|2025-12-31_23-59-59 Kavor unknown.eep",
        }));
    // The colon spelling of the MAC address must match names that store it with dashes, and both
    // spellings find the same two files.
    for (const QString device : {"00:73:11:40:00:02", "00-73-11-40-00-02"})
        EXPECT_EQ(store.list(device).size(), 2) << device.toStdString();
    // An ident matches regardless of letter case, but a different ident matches nothing.
    EXPECT_EQ(store.list("ident 12ab").size(), 1);
    EXPECT_EQ(store.list("ident 99").size(), 0);
}

// keep() is called twice with the same arguments, and the expected file is a loadable
// configuration rather than the "raw" text.
TEST(BackupStore, KeepsAFileThatLoadsBackOrTheRawBytesAndNeverOverwritesABackup) {
    QTemporaryDir dir;
    // The "new/backups" folder does not exist yet, so keep() has to create it before writing.
    const BackupStore store(dir.filePath("new/backups"));
    TConfig held = ConfigChanges::ReadTarget();
    ASSERT_TRUE(held.ApplyReply("M20", "24"));
    // The level set here is expected to be gone in the kept file, which loads back at level 0 and
    // not fixed.
    ASSERT_TRUE(held.SetAccess("M20", alNoRead));

    const QString first = store.keep(1, "00-73-11-40-00-02", &held, "raw", "txt");
    const QString second = store.keep(1, "00-73-11-40-00-02", &held, "raw", "txt");
    // Both calls fall within the same second, so keep() must pick a second, different name rather
    // than overwrite the first.
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.endsWith(" Kavor-II 00-73-11-40-00-02.kcf")) << first.toStdString();
    TConfig loaded;
    QString password;
    bool fixed = true;
    RecordingPrompter prompter;
    ASSERT_TRUE(loaded.LoadFromFile(second, password, fixed, prompter)) << prompter.texts().join('\n').toStdString();
    int level = -1;
    EXPECT_EQ(loaded.GetValue("M20", &level), "24");
    EXPECT_EQ(level, 0);
    EXPECT_FALSE(fixed);

    // A text longer than its parameter holds comes from a device, never loads from a file: the bytes are kept.
    ASSERT_TRUE(held.ApplyReply("G03", QString(60, u'x')));
    // An empty device string comes out as "unknown" in the name, and the given "txt" extension is
    // used because the value cannot be saved to a file.
    const QString raw = store.keep(1, QString(), &held, "#RG03 xxx\r\n", "txt");
    EXPECT_TRUE(raw.endsWith(" Kavor-II unknown.txt")) << raw.toStdString();
    QFile file(raw);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("#RG03 xxx\r\n"));
    // Three files in all: the two configuration backups and the raw one.
    EXPECT_EQ(store.list().size(), 3);
}

} // namespace
