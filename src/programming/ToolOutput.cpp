#include "programming/ToolOutput.h"

#include "platform/Text.h"

ToolOutput::ToolOutput(const QByteArray& bytes) {
    QString text = FromCp1251(bytes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_lines = text.split(QLatin1Char('\n'));
    // The break after the last line ends it; it starts no empty line of its own.
    if (m_lines.constLast().isEmpty())
        m_lines.removeLast();
}
