#include "backup/BackupStore.h"

#include "config/TConfig.h"
#include "platform/KavorError.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>

namespace {

const QString TimeFormat = QStringLiteral("yyyy-MM-dd_HH-mm-ss");
const QString ConfigSuffix = QStringLiteral("kcf");

// A second write within the same second to the same device gets " (2)", " (3)" before its suffix.
const QRegularExpression BackupName(
    QStringLiteral(R"(^(\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d) (Kavor|Kavor-II) (.+?)(?: \(\d+\))?\.(?:kcf|eep|txt)$)"));

// MAC addresses are named with "-" (a file name on Windows cannot hold ":"); a filter may give either.
QString deviceKey(const QString& device) {
    return QString(device).replace(u':', u'-').toUpper();
}

QString failure(const QString& path, const QString& reason) {
    return FileMessage(path, QStringLiteral("Не удалось записать резервную копию: ") + reason);
}

} // namespace

QString BackupStore::DefaultFolder() {
    // Named as the settings are: the program and the command-line tool share it whatever their own names.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Norvask/KavorSetup/backups");
}

QString BackupStore::GenerationName(int deviceType) {
    return deviceType == 0 ? QStringLiteral("Kavor") : QStringLiteral("Kavor-II");
}

QString BackupStore::IdentDevice(const QString& ident) {
    return ident.trimmed().isEmpty() ? QStringLiteral("unknown") : QStringLiteral("ident ") + ident.trimmed();
}

BackupStore::BackupStore(QString folder) : m_folder(std::move(folder)) {}

void BackupStore::checkWritable() const {
    if (!QDir().mkpath(m_folder))
        throw KavorError(failure(m_folder, QStringLiteral("папка не создается")));
    QTemporaryFile probe(m_folder + QStringLiteral("/probe-XXXXXX"));
    if (!probe.open())
        throw KavorError(failure(m_folder, probe.errorString()));
}

QString BackupStore::keep(int deviceType, const QString& device, const TConfig* decoded, const QByteArray& raw,
                          const QString& rawSuffix) const {
    QByteArray data;
    QString suffix = rawSuffix;
    if (decoded) {
        TConfig open = *decoded;
        for (const TConfigLine& line : decoded->Lines())
            open.SetAccess(line.code, alEditable);
        try {
            data = open.FileData(false, QString());
            suffix = ConfigSuffix;
        } catch (const KavorError&) {
            // A value a file cannot keep: the device's own bytes are kept instead, so nothing is lost.
        }
    }
    if (suffix != ConfigSuffix)
        data = raw;

    const QString stem = m_folder + u'/' + QDateTime::currentDateTime().toString(TimeFormat) + u' ' +
                         GenerationName(deviceType) + u' ' +
                         QString(device.isEmpty() ? QStringLiteral("unknown") : device);
    QString path = stem + u'.' + suffix;
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + QStringLiteral(" (%1).").arg(n) + suffix;
    if (!QDir().mkpath(m_folder))
        throw KavorError(failure(path, QStringLiteral("папка не создается")));
    try {
        WriteRegularFile(path, data);
    } catch (const KavorError& e) {
        throw KavorError(failure(path, e.text()));
    }
    return path;
}

QList<BackupEntry> BackupStore::list(const QString& device) const {
    QList<BackupEntry> entries;
    const QDir dir(m_folder);
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files)) {
        const QRegularExpressionMatch match = BackupName.match(file.fileName());
        if (!match.hasMatch())
            continue;
        if (!device.isEmpty() && deviceKey(match.captured(3)) != deviceKey(device))
            continue;
        entries.append({QDateTime::fromString(match.captured(1), TimeFormat), match.captured(2), match.captured(3),
                        file.filePath()});
    }
    // The name sorts as the time does; a later copy of the same second has the greater number.
    std::sort(entries.begin(), entries.end(), [](const BackupEntry& a, const BackupEntry& b) {
        return a.time != b.time                 ? a.time > b.time
               : a.path.size() != b.path.size() ? a.path.size() > b.path.size()
                                                : a.path > b.path;
    });
    return entries;
}
