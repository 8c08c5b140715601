#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

class TConfig;

// One kept configuration, as its file name tells it.
struct BackupEntry {
    QDateTime time;
    // "Kavor" or "Kavor-II".
    QString generation;
    // The MAC address, "ident " and the identifier, or "unknown".
    QString device;
    QString path;
};

// The folder where a write keeps what a device held before it was overwritten, one file a write, named
// "<yyyy-MM-dd_HH-mm-ss> <generation> <device>" so that a person finds it: a configuration file (.kcf) when
// the device's configuration decodes and a file keeps it, else the bytes as the device gave them (.eep for a
// first-generation EEPROM as Intel HEX, .txt for a second-generation device's reply lines).
class BackupStore {
public:
    // "Norvask/KavorSetup/backups" in the user's data folder (~/.local/share on Linux).
    static QString DefaultFolder();
    static QString GenerationName(int deviceType);
    // The device part of a name for a first-generation identifier ("ident 1234") or "unknown" for none.
    static QString IdentDevice(const QString& ident);

    explicit BackupStore(QString folder);
    const QString& folder() const { return m_folder; }

    // Makes the folder and tries a file in it, so that a write can stop before the device is touched.
    // Raises KavorError naming the folder.
    void checkWritable() const;
    // Keeps `decoded` (levels 0, not fixed) when it is given and a file can keep it, else `raw` with
    // `rawSuffix`. Returns the path written; raises KavorError naming the file when it cannot be written.
    QString keep(int deviceType, const QString& device, const TConfig* decoded, const QByteArray& raw,
                 const QString& rawSuffix) const;
    // The backups of the folder, newest first; `device` (empty for all) keeps those of one device, its
    // MAC address also given with ":" or in other letter case.
    QList<BackupEntry> list(const QString& device = QString()) const;

private:
    QString m_folder;
};
