#pragma once

#include <QString>
#include <QStringList>

// The desktop program's command line: `kavor-setup [FILE.kcf]`, `--help`, `--version`.
struct StartArguments {
    enum class Action { Run, Help, Version, Wrong };

    Action action = Action::Run;
    // The configuration to open at start; empty for none.
    QString file;
    // What was wrong with the command line (Action::Wrong).
    QString error;

    // `arguments` without the program's name. --help and --version win wherever they stand, so they are
    // answered before the window system is reached; "--" ends the options.
    static StartArguments parse(const QStringList& arguments);
    static QString helpText();
    static QString versionText();
};
