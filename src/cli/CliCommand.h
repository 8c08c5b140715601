#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class Console;

// Exit statuses of kavorctl.
enum ExitStatus : int {
    ExitSuccess = 0,
    ExitFailed = 1, // the operation failed, after its message
    ExitUsage = 2,  // the command was used the wrong way, after a usage line
};

// One entry of kavorctl's command table: the first word on the command line, the forms it takes and what
// it does, and the code that runs it. `run` gets the arguments after the name; it raises UsageError for
// wrong usage and may raise KavorError for a failure, both shown by the dispatcher.
struct CliCommand {
    QString name;
    QStringList usage;   // forms without the program's name, "show FILE.kcf"
    QString description; // the rest of the --help text
    std::function<int(const QStringList& arguments, Console& console)> run;
};
