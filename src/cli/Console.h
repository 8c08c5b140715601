#pragma once

#include <QString>

#include <cstdio>

// Where kavorctl writes: results on standard output, so that a script can take them as they are; messages,
// questions and progress on standard error. Progress is a status line redrawn in place, shown only when
// standard error is a terminal: a log file or a pipe gets the messages alone.
class Console {
public:
    Console(FILE* results, FILE* messages);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Raises KavorError when the result cannot be written (a full disk behind a redirection).
    void printResult(const QString& text);
    // One message on lines of its own, below a status line that stays as it was.
    void printMessage(const QString& text);

    bool messagesOnTerminal() const { return m_terminal; }
    // Replaces the status line; nothing when standard error is not a terminal.
    void showStatus(const QString& text);
    // Leaves the status line as it stands and goes on below it.
    void endStatus();

private:
    FILE* m_results;
    FILE* m_messages;
    bool m_terminal;
    bool m_statusOpen = false;
};
