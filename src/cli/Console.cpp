#include "cli/Console.h"

#include "platform/KavorError.h"

#ifdef Q_OS_WIN
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace {

bool writeAll(FILE* stream, const QByteArray& bytes) {
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream) == size_t(bytes.size()) &&
           std::fflush(stream) == 0;
}

QByteArray asLine(const QString& text) {
    QByteArray bytes = text.toUtf8();
    if (!bytes.endsWith('\n'))
        bytes += '\n';
    return bytes;
}

} // namespace

Console::Console(FILE* results, FILE* messages)
    : m_results(results), m_messages(messages), m_terminal(isatty(fileno(messages)) != 0) {}

Console::~Console() {
    endStatus();
}

void Console::printResult(const QString& text) {
    if (!writeAll(m_results, text.toUtf8()))
        throw KavorError(QStringLiteral("Не удалось вывести результат"));
}

void Console::printMessage(const QString& text) {
    endStatus();
    // Nothing is left to tell the person when standard error itself fails.
    writeAll(m_messages, asLine(text));
}

void Console::showStatus(const QString& text) {
    if (!m_terminal)
        return;
    // Back to the line's start, the new text, and the rest of a longer earlier text erased.
    writeAll(m_messages, "\r" + text.toUtf8() + "\x1b[K");
    m_statusOpen = true;
}

void Console::endStatus() {
    if (!m_statusOpen)
        return;
    writeAll(m_messages, "\n");
    m_statusOpen = false;
}
