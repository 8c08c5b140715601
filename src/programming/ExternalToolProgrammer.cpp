/*
 * Drives a command-line programming tool step by step as a Programmer. Each step goes through run,
 * which calls RunProgrammer. RunProgrammer starts the tool through ProcessRunner with its output
 * sent to a temporary file, waits up to the deadline, loads the file with retries and raises on a
 * reported failure. run then checks the step's success phrases and exit code. identifyChip must
 * come first, since it stores the chip that ToolCommands builds every later command line from;
 * data passes to and from the tool as Intel HEX files.
 */
#include "programming/ExternalToolProgrammer.h"

#include "avrloader/IntelHex.h"
#include "platform/KavorError.h"
#include "platform/OperationView.h"
#include "platform/ProcessRunner.h"
#include "platform/TempFile.h"
#include "programming/ChipIdentification.h"
#include "programming/EepromImage.h"
#include "programming/TProgrParam.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <array>

namespace {

// Far more than any tool prints or any EEPROM needs; a file beyond it is not held in memory.
constexpr qint64 MaxToolFileSize = 16 * 1024 * 1024;
// The pause between two load attempts is cut into slices of this length, the window kept alive between.
constexpr int PauseSliceMs = 15;

} // namespace

ExternalToolProgrammer::ExternalToolProgrammer(const TProgrParam& param, OperationView& view,
                                               std::unique_ptr<ProcessRunner> runner, Timing timing)
    : m_view(view), m_runner(std::move(runner)), m_timing(timing), m_flavour(RequiredToolFlavour(param.STKPath)),
      m_toolPath(param.STKPath), m_commands(m_flavour, param.Speed, param.AvrdudeArgs) {}

ExternalToolProgrammer::ExternalToolProgrammer(const TProgrParam& param, OperationView& view,
                                               std::unique_ptr<ProcessRunner> runner)
    : ExternalToolProgrammer(param, view, std::move(runner), Timing()) {}

ExternalToolProgrammer::~ExternalToolProgrammer() = default;

void ExternalToolProgrammer::RunProgrammer(const QString& arguments) {
    // The tool's printed output goes into this file, which TempFile holds only for the length of
    // this call.
    const TempFile output(QStringLiteral("KavorTemp.txt"));
    if (!m_runner->start(m_commands.commandLine(m_toolPath, arguments), QCoreApplication::applicationDirPath(),
                         output.path()))
        throw KavorError(QStringLiteral("Ошибка запуска программатора: ") + m_runner->errorText());
    if (!m_runner->waitForEnd(m_timing.deadlineMs))
        m_runner->end();
    // Replaces the previous run's output, so toolOutput() shows only the latest run.
    m_toolOutput = ToolOutput(loadToolFile(output.path(), m_timing.loadAttempts));
    // ToolFailure catches a programmer or target that does not answer; whether the command did its
    // work is left to run().
    const QString failure = ToolFailure(m_flavour, m_toolOutput.text());
    if (!failure.isEmpty())
        throw KavorError(failure);
}

void ExternalToolProgrammer::run(const ToolCommand& command) {
    RunProgrammer(command.arguments);
    const QString text = m_toolOutput.text();
    // Every listed phrase must appear; an empty list passes, leaving the exit code alone to
    // decide.
    const bool phrasesShown = std::all_of(command.successPhrases.begin(), command.successPhrases.end(),
                                          [&](const QString& phrase) { return text.contains(phrase); });
    // The exit code counts only for commands marked cleanExit; on failure the whole output text
    // becomes the error.
    if (!phrasesShown || (command.cleanExit && m_runner->exitCode() != 0))
        throw KavorError(text);
}

QByteArray ExternalToolProgrammer::loadToolFile(const QString& path, int attempts) {
    // The attempt count starts at 1, so attempts = 1 tries once with no pause; the default 201
    // tries with 300 ms pauses wait about a minute in all.
    for (int attempt = 1;; ++attempt) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            // The size limit is checked before readAll, so an oversized file is never loaded; it
            // raises at once instead of retrying.
            if (file.size() > MaxToolFileSize)
                throw KavorError(QStringLiteral("Файл ") + path + QStringLiteral(" слишком велик"));
            const QByteArray bytes = file.readAll();
            // A read error falls through to another attempt, just like a failed open.
            if (file.error() == QFileDevice::NoError)
                return bytes;
        }
        if (attempt >= attempts)
            throw KavorError(QStringLiteral("Файл ") + path + QStringLiteral(" недоступен"));
        // The pause is sliced so the view stays alive; each sleep is the smaller of 15 ms and the
        // time left, never below 0.
        const QDeadlineTimer pause(m_timing.loadRetryMs);
        while (!pause.hasExpired()) {
            m_view.keepAlive();
            QThread::msleep(ulong(qBound<qint64>(0, pause.remainingTime(), qint64(PauseSliceMs))));
        }
    }
}

void ExternalToolProgrammer::saveHexFile(const QString& path, const QStringList& lines) {
    // A new file under a name nothing stands under (TempFile saw to that); a file the tool reads at once
    // needs no flush to the disk.
    const QByteArray text = (lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n")).toLatin1();
    QFile file(path);
    // NewOnly makes the open fail if the file already exists; a short write or a failed flush
    // raises with Qt's error text.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(text) != text.size() || !file.flush())
        throw KavorError(QStringLiteral("Ошибка записи файла ") + path + u'\n' + file.errorString());
}

// Stores the chip for the later steps, using the parser for this flavour's signature output.
const KavorChip& ExternalToolProgrammer::identifyChip() {
    run(m_commands.readSignature());
    switch (m_flavour) {
    case ToolFlavour::Stk500:
        m_chip = &ChipFromStk500Output(m_toolOutput.lines());
        break;
    case ToolFlavour::Atprogram:
        m_chip = &ChipFromAtprogramOutput(m_toolOutput.lines());
        break;
    case ToolFlavour::Avrdude:
        m_chip = &ChipFromAvrdudeOutput(m_toolOutput.lines());
        break;
    }
    return *m_chip;
}

// The whole EEPROM is read into a 4096-byte buffer, and only the first `count` bytes go out,
// capped at 4096.
void ExternalToolProgrammer::readEEPROM(quint8* image, int count) {
    m_view.setProgressVisible(false);
    m_view.setStepText(QStringLiteral("Читаю EEPROM..."));
    const TempFile file(QStringLiteral("EETemp.hex"));
    for (const ToolCommand& command : m_commands.readEEPROM(*m_chip, file.path()))
        run(command);
    std::array<quint8, EepromImage::Size> eeprom{};
    // The tool said it wrote the file: it is there, or never will be.
    HexToBin(ToolOutput(loadToolFile(file.path(), 1)).lines(), eeprom.data(), int(eeprom.size()));
    std::copy_n(eeprom.begin(), std::min<int>(count, int(eeprom.size())), image);
}

void ExternalToolProgrammer::writeFlash(const QStringList& hexLines, bool verify) {
    // The HEX file exists only while the tool runs within this call.
    const TempFile file(QStringLiteral("FF.hex"));
    saveHexFile(file.path(), hexLines);
    run(m_commands.programFlash(*m_chip, file.path(), verify));
}

void ExternalToolProgrammer::writeEEPROM(const quint8* image, int count, bool verify) {
    QStringList lines;
    // Records start at address 0, so the file covers the EEPROM from its start.
    BinToHex(lines, image, count, 0);
    const TempFile file(QStringLiteral("EETemp.hex"));
    saveHexFile(file.path(), lines);
    run(m_commands.programEEPROM(*m_chip, file.path(), verify));
}

void ExternalToolProgrammer::writeFuses(bool protect) {
    // Fuses may take several tool runs; the first failing run raises and the rest are not run.
    for (const ToolCommand& command : m_commands.writeFuses(*m_chip, protect))
        run(command);
}

void ExternalToolProgrammer::release() {
    // Every tool run lets go of the programmer when it ends.
}
