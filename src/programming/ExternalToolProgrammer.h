#pragma once

#include "programming/Programmer.h"
#include "programming/ToolCommands.h"
#include "programming/ToolFlavour.h"
#include "programming/ToolOutput.h"

#include <memory>

class ProcessRunner;

// The AVR ISP MkII driven through a command-line programming tool (STK500.exe, atprogram.exe or avrdude),
// named by TProgrParam::STKPath. Each step runs the tool once or twice, hidden, with files exchanged in the
// process's private temporary folder, and judges what it printed. The tools erase inside their own
// commands and show no progress: the progress bar stays hidden.
class ExternalToolProgrammer : public Programmer {
public:
    struct Timing {
        // A tool that has not ended by then is ended, and what it printed is judged as usual.
        int deadlineMs = 10 * 60 * 1000;
        // The output file is loaded in this many attempts, this far apart, before it is given up.
        int loadAttempts = 201;
        int loadRetryMs = 300;
    };

    // Raises "Неизвестная программа для программирования" when STKPath names no known tool.
    ExternalToolProgrammer(const TProgrParam& param, OperationView& view, std::unique_ptr<ProcessRunner> runner,
                           Timing timing);
    ExternalToolProgrammer(const TProgrParam& param, OperationView& view, std::unique_ptr<ProcessRunner> runner);
    ~ExternalToolProgrammer() override;

    const KavorChip& identifyChip() override;
    void readEEPROM(quint8* image, int count) override;
    void writeFlash(const QStringList& hexLines, bool verify) override;
    void writeEEPROM(const quint8* image, int count, bool verify) override;
    void writeFuses(bool protect) override;
    void release() override;

    // Runs the tool once with `arguments`, in the folder of the program's own executable, and keeps what it
    // printed in toolOutput(). Raises when the tool cannot be started, its output cannot be had, or the
    // output reports a programmer or target that does not answer; whether the command did its work is the
    // caller's to judge.
    void RunProgrammer(const QString& arguments);
    const ToolOutput& toolOutput() const { return m_toolOutput; }

private:
    // RunProgrammer, then the command's success as its output and exit show it; the output text is raised
    // when it does not show.
    void run(const ToolCommand& command);
    // The whole of a file a tool wrote, in up to `attempts` tries: the handle of a tool that just ended may
    // still hold it for a while.
    QByteArray loadToolFile(const QString& path, int attempts);
    // Writes the lines of an Intel HEX text into a file for the tool.
    static void saveHexFile(const QString& path, const QStringList& lines);

    OperationView& m_view;
    std::unique_ptr<ProcessRunner> m_runner;
    Timing m_timing;
    ToolFlavour m_flavour;
    QString m_toolPath;
    ToolCommands m_commands;
    ToolOutput m_toolOutput;
    const KavorChip* m_chip = nullptr;
};
