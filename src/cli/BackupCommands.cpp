/*
 * Provides the "backups" command, which prints what BackupStore::list finds in the default backup
 * folder. The listing is newest first, optionally limited to one device by --device. Each entry is
 * one line of tab-separated fields.
 */
#include "cli/BackupCommands.h"

#include "backup/BackupStore.h"
#include "cli/CommandArgs.h"
#include "cli/Console.h"

namespace {

const CommandArgs::Option Device{QStringLiteral("--device"), true};

// One backup a line, newest first: time, generation, device and path, separated by tabs for a script.
int list(const QStringList& arguments, Console& console) {
    const CommandArgs args(arguments, {Device});
    // Takes no positional arguments; --device is the only option.
    args.expectPositional(0, 0);
    const BackupStore backups(BackupStore::DefaultFolder());
    QString text;
    // Without --device the filter is an empty string, which lists the backups of every device.
    for (const BackupEntry& entry : backups.list(args.optionalValue(Device.name).value_or(QString())))
        text += QStringList{entry.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), entry.generation, entry.device,
                            entry.path}
                    .join(u'\t') +
                u'\n';
    console.printResult(text);
    return ExitSuccess;
}

} // namespace

QList<CliCommand> BackupCommands() {
    return {
        {QStringLiteral("backups"),
         {QStringLiteral("backups [--device MAC|IDENT]")},
         QStringLiteral("Выводит резервные копии, которые сохраняет запись в устройство, новые первыми: время,\n"
                        "поколение, устройство и путь к файлу, через табуляцию. --device оставляет копии одного\n"
                        "устройства: MAC-адрес (00-73-11-40-00-02 или 00:73:11:40:00:02) или \"ident 1234\".\n"),
         list},
    };
}
