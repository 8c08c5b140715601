#pragma once

#include "cli/CliCommand.h"

#include <QList>

// The command-line tool: finds the command named by the first argument in the table the command groups
// make up, answers --help, and turns usage errors and failures into their messages and exit statuses.
class Kavorctl {
public:
    Kavorctl();

    int run(const QStringList& arguments, Console& console) const;

private:
    const CliCommand* find(const QString& name) const;
    QString usage() const;

    QList<CliCommand> m_commands;
};
