/*
 * Builds a command body that, whatever its arguments, raises KavorError saying that kavorctl group
 * is not implemented yet.
 */
#include "cli/CliCommand.h"

#include "platform/KavorError.h"

std::function<int(const QStringList&, Console&)> NotBuiltYet(const QString& group) {
    return [group](const QStringList&, Console&) -> int {
        throw KavorError(QStringLiteral("Команда kavorctl %1 пока не реализована").arg(group));
    };
}
