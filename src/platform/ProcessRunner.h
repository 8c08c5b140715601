#pragma once

#include <QString>

// Runs one external program at a time for a device operation, the way programming tools are run: hidden,
// from a command line, with nothing on its standard input and everything it prints in a file. The real one
// wraps QProcess; the operation decides what the output means.
class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;

    // Starts the program `commandLine` names, split into the program and its arguments the way the platform
    // splits command lines (double quotes group, a quote inside a word does too), in `workingFolder`. Its
    // standard output and error both go into `outputPath`, created or emptied first. False when it cannot be
    // started; errorText() then holds the system's reason.
    virtual bool start(const QString& commandLine, const QString& workingFolder, const QString& outputPath) = 0;
    // Waits until the program ends, at most `timeoutMs`; true when it ended. The operation's window is kept
    // alive meanwhile.
    virtual bool waitForEnd(int timeoutMs) = 0;
    // Ends the program if it still runs, and waits until it is gone (bounded: a program the system cannot
    // end is let go).
    virtual void end() = 0;
    // The exit code of a program that ended by itself; -1 for one that crashed, was ended or never ran.
    virtual int exitCode() const = 0;
    // The system's reason for the last failure to start, without any prefix of Qt's own.
    virtual QString errorText() const = 0;
};
