#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What one run of an external tool printed, as lines.
class ToolOutput {
public:
    ToolOutput() = default;
    // `bytes` as the tool wrote them: Windows-1251 text whose lines end in CR LF, LF or CR.
    explicit ToolOutput(const QByteArray& bytes);

    const QStringList& lines() const { return m_lines; }
    // The lines joined with line breaks: the error shown when a step's success phrase is missing.
    QString text() const { return m_lines.join(QLatin1Char('\n')); }

private:
    QStringList m_lines;
};
