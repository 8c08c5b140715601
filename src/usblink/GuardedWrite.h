#pragma once

#include "config/TConfig.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

class BackupStore;
class Prompter;
class TUSBLink;

// A second-generation write that keeps what the device held and proves what it took: it reads the
// device's configuration (every parameter, whatever its access level in the file), keeps it in the backup
// folder, asks the write question with the list of what changes, writes, reads every written parameter back
// and compares it with what was written, and restarts the device only when they match. Every failure is
// shown through the prompter and ends the write where it happened; a backup once written stays.
class GuardedWrite {
public:
    struct Options {
        bool backup = true;
        bool verify = true;
    };

    GuardedWrite(TUSBLink& link, Prompter& prompter, const BackupStore& backups, Options options);

    // The last three bytes of a MAC address Run gives the device once its configuration is written (and
    // matched), before the restart, which may take it off the line for a while.
    void AssignMAC(const std::array<quint8, 3>& bytes) { m_mac = bytes; }

    // On a connected link. True when the configuration was written (and matched), and the device restarted.
    bool Run(const TConfig& config);
    // What a write of `config` would change, as the question lists it; false (shown) when the device could
    // not be read. Writes nothing.
    bool ReadChanges(const TConfig& config, QString& changes);

    // The version Run read, empty before it or after that read failed.
    const QString& Version() const { return m_version; }
    // Whether Run ended because the question was answered "no".
    bool Declined() const { return m_declined; }
    // The backup Run wrote, empty for none.
    const QString& BackupPath() const { return m_backupPath; }
    // The device as its backup is named: its MAC address with "-" (read only with the backup), else "unknown".
    const QString& Device() const { return m_device; }

private:
    // The configuration as written and the device's own (every read code, with its MAC read when `withMac`);
    // false after a failure was shown.
    bool readDevice(const TConfig& config, bool withMac);

    TUSBLink& m_link;
    Prompter& m_prompter;
    const BackupStore& m_backups;
    const Options m_options;
    std::optional<std::array<quint8, 3>> m_mac;

    QString m_version;
    QString m_backupPath;
    bool m_declined = false;
    TConfig m_written;
    QStringList m_writtenCodes;
    TConfig m_held;
    // Whether every reply of the device's read decoded into m_held.
    bool m_heldDecoded = false;
    QStringList m_heldReplies;
    QString m_device;
};
