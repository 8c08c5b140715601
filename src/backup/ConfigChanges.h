#pragma once

#include "config/TConfig.h"

#include <QList>
#include <QString>
#include <QStringList>

// What a write of a second-generation configuration changes in a device, parameter by parameter. Both sides
// are compared the way a device read decodes them, so a value sent in another form that the device takes the
// same ("007" for 7) is no change.
class ConfigChanges {
public:
    struct Change {
        QString code;
        QString caption;
        QString before;
        QString after;
    };

    // The values a write of `config` leaves in a device that keeps what it is sent: each line of the write
    // list decoded as the reply to its read, every line at level 0. `codes` receives the base codes written.
    // Raises KavorError as GetWriteList does.
    static TConfig AsWritten(const TConfig& config, QStringList& codes);
    // A fresh second-generation configuration with every level 0, so that a read takes every value.
    static TConfig ReadTarget();

    // `held` is what the device holds, `written` an AsWritten configuration.
    ConfigChanges(const TConfig& held, const TConfig& written);

    const QList<Change>& changes() const { return m_changes; }
    // One line a change, "Период тестовых сообщений (ч): 24 → 12"; "Устройство уже содержит эти значения."
    // when there is none.
    QString text() const;

private:
    QList<Change> m_changes;
};
