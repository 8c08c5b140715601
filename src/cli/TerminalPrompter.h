#pragma once

#include "platform/Prompter.h"

class Console;

// Messages and questions on the terminal. Nobody sits at a script to answer a question, so the answer is
// given beforehand: with --yes every question the desktop program would ask is answered yes; without it
// the question stops the command with "Операция прервана", raised the way an operation raises it when a
// person declines.
class TerminalPrompter : public Prompter {
public:
    TerminalPrompter(Console& console, bool answerYes) : m_console(console), m_answerYes(answerYes) {}

    void showMessage(MessageKind kind, const QString& caption, const QString& text) override;
    // The details go to standard error before the question, so a log shows what was agreed to.
    bool askYesNo(const QString& caption, const QString& text, const QString& details = QString()) override;
    Answer askYesNoCancel(const QString& caption, const QString& text) override;

    // Whether an error was shown: a device operation that goes on after a failed step (a write after the
    // version could not be read) has still failed for a script.
    bool errorShown() const { return m_errorShown; }
    // The first error or warning shown, for a record of what went wrong; empty for none.
    const QString& firstFailure() const { return m_firstFailure; }

private:
    // Prints the question with the answer given; raises KavorError when it is not yes.
    void answer(const QString& text);

    Console& m_console;
    bool m_answerYes;
    bool m_errorShown = false;
    QString m_firstFailure;
};
