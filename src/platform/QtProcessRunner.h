#pragma once

#include "platform/ProcessRunner.h"

#include <QProcess>

class OperationView;

// Programs run through QProcess. Waits call OperationView::keepAlive() between short slices, so the
// operation's window repaints and the desktop never takes the program for hung while a tool works.
class QtProcessRunner : public ProcessRunner {
public:
    explicit QtProcessRunner(OperationView& view);
    // A program still running is ended: nothing outlives the operation that started it.
    ~QtProcessRunner() override;

    bool start(const QString& commandLine, const QString& workingFolder, const QString& outputPath) override;
    bool waitForEnd(int timeoutMs) override;
    void end() override;
    int exitCode() const override;
    QString errorText() const override;

private:
    OperationView& m_view;
    QProcess m_process;
    QString m_errorText;
    // The last start() succeeded: exitCode() speaks of that program.
    bool m_started = false;
};
