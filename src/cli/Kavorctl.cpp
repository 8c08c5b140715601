/*
 * Dispatches the command-line tool. The constructor joins the command groups into one table in a
 * fixed order. run then takes the first argument as the command name, answers the general or
 * per-command help, and passes the remaining arguments to the command's handler. A UsageError
 * prints its message with that command's usage lines and gives ExitUsage. Any other KavorError
 * prints its message and gives ExitFailed.
 */
#include "cli/Kavorctl.h"

#include "cli/AvrCommands.h"
#include "cli/BackupCommands.h"
#include "cli/CommandArgs.h"
#include "cli/Console.h"
#include "cli/DeviceCommands.h"
#include "cli/SeriesCommands.h"
#include "cli/FileCommands.h"
#include "cli/FirmwareCommands.h"
#include "platform/KavorError.h"

namespace {

const QString Program = QStringLiteral("kavorctl");

QString usageLines(const CliCommand& command) {
    QString text;
    for (const QString& form : command.usage)
        text += QStringLiteral("  %1 %2\n").arg(Program, form);
    return text;
}

QString helpText(const CliCommand& command) {
    return QStringLiteral("Использование:\n") + usageLines(command) + u'\n' + command.description;
}

bool asksForHelp(const QString& argument) {
    return argument == u"--help" || argument == u"-h";
}

// --help anywhere among a command's options asks for its help; after "--" it is an argument like any other.
bool helpRequested(const QStringList& arguments) {
    for (const QString& argument : arguments) {
        if (argument == u"--")
            return false;
        if (asksForHelp(argument))
            return true;
    }
    return false;
}

} // namespace

Kavorctl::Kavorctl() {
    // The group order fixes both the usage listing and the lookup: find returns the first entry
    // with a matching name.
    for (const QList<CliCommand>& group :
         {FileCommands(), DeviceCommands(), AvrCommands(), FirmwareCommands(), BackupCommands(), SeriesCommands()})
        m_commands += group;
}

const CliCommand* Kavorctl::find(const QString& name) const {
    for (const CliCommand& command : m_commands) {
        if (command.name == name)
            return &command;
    }
    return nullptr;
}

QString Kavorctl::usage() const {
    QString text = QStringLiteral("Использование:\n");
    for (const CliCommand& command : m_commands)
        text += usageLines(command);
    return text + QStringLiteral("Описание команды: %1 КОМАНДА --help\n").arg(Program);
}

int Kavorctl::run(const QStringList& arguments, Console& console) const {
    const CliCommand* command = nullptr;
    try {
        if (arguments.isEmpty()) {
            console.printMessage(QStringLiteral("Не указана команда\n") + usage());
            return ExitUsage;
        }
        // "help", "--help" and "-h" list every command only when they come first; after a command
        // name they ask for that command's help.
        if (asksForHelp(arguments.first()) || arguments.first() == u"help") {
            console.printResult(usage());
            return ExitSuccess;
        }
        command = find(arguments.first());
        if (!command) {
            console.printMessage(QStringLiteral("Неизвестная команда %1\n").arg(arguments.first()) + usage());
            return ExitUsage;
        }
        const QStringList rest = arguments.mid(1);
        if (helpRequested(rest)) {
            console.printResult(helpText(*command));
            return ExitSuccess;
        }
        // The handler never sees the command name, only the arguments after it.
        return command->run(rest, console);
    } catch (const UsageError& e) {
        // Only the failing command's usage lines are appended, not the whole table.
        console.printMessage(e.text() + QStringLiteral("\nИспользование:\n") + usageLines(*command));
        return ExitUsage;
    } catch (const KavorError& e) {
        console.printMessage(e.text());
        return ExitFailed;
    }
}
