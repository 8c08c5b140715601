#include "platform/QtProcessRunner.h"

#include "platform/OperationView.h"

#include <QDeadlineTimer>

namespace {

// How long a wait blocks between two calls of keepAlive(): the window's own pace of repaints.
constexpr int WaitSliceMs = 15;
// A program asked to end gets this long to do so by itself; then it is killed, and after as long again it
// is let go (a process stuck in the kernel cannot be waited for).
constexpr int EndGraceMs = 3000;
// Starting is a fork and an exec; a system that takes longer is not going to manage.
constexpr int StartTimeoutMs = 30000;

} // namespace

QtProcessRunner::QtProcessRunner(OperationView& view) : m_view(view) {}

QtProcessRunner::~QtProcessRunner() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(EndGraceMs);
    }
}

bool QtProcessRunner::start(const QString& commandLine, const QString& workingFolder, const QString& outputPath) {
    m_errorText.clear();
    m_started = false;
    QStringList arguments = QProcess::splitCommand(commandLine);
    m_process.setProgram(arguments.isEmpty() ? QString() : arguments.takeFirst());
    m_process.setArguments(arguments);
    m_process.setWorkingDirectory(workingFolder);
    m_process.setStandardInputFile(QProcess::nullDevice());
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setStandardOutputFile(outputPath, QIODevice::Truncate);
    m_process.start();
    const QDeadlineTimer startDeadline(StartTimeoutMs);
    while (!(m_started = m_process.waitForStarted(WaitSliceMs)) && m_process.state() == QProcess::Starting &&
           !startDeadline.hasExpired())
        m_view.keepAlive();
    if (m_started)
        return true;
    // Qt puts the failing call before the system's text ("execvp: No such file or directory").
    const QString text = m_process.errorString();
    const qsizetype colon = text.indexOf(QLatin1String(": "));
    m_errorText = colon >= 0 ? text.mid(colon + 2) : text;
    if (m_process.state() != QProcess::NotRunning)
        end();
    return false;
}

bool QtProcessRunner::waitForEnd(int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (m_process.state() != QProcess::NotRunning) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return false;
        m_process.waitForFinished(int(qMin<qint64>(left, WaitSliceMs)));
        m_view.keepAlive();
    }
    return true;
}

void QtProcessRunner::end() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asked first, so that a tool can let go of the programmer in order.
    m_process.terminate();
    if (waitForEnd(EndGraceMs))
        return;
    m_process.kill();
    waitForEnd(EndGraceMs);
}

int QtProcessRunner::exitCode() const {
    if (!m_started || m_process.state() != QProcess::NotRunning || m_process.exitStatus() != QProcess::NormalExit)
        return -1;
    return m_process.exitCode();
}

QString QtProcessRunner::errorText() const {
    return m_errorText;
}
