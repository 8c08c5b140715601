/*
 * Answers the platform's prompts without a person. Messages go to standard error and are tallied
 * for errorShown() and firstFailure(). Every question goes through answer(), which either prints
 * the --yes answer or raises.
 */
#include "cli/TerminalPrompter.h"

#include "cli/Console.h"
#include "platform/KavorError.h"
#include "platform/Text.h"

void TerminalPrompter::showMessage(MessageKind kind, const QString&, const QString& text) {
    m_errorShown = m_errorShown || kind == MessageKind::Error;
    // Warnings count for firstFailure() as well as errors; only the first one is kept.
    if (kind != MessageKind::Information && m_firstFailure.isEmpty())
        m_firstFailure = text;
    m_console.printMessage(text);
}

bool TerminalPrompter::askYesNo(const QString&, const QString& text, const QString& details) {
    if (!details.isEmpty())
        m_console.printMessage(details);
    answer(text);
    // Reached only when answer() did not raise, so no is never returned.
    return true;
}

Prompter::Answer TerminalPrompter::askYesNoCancel(const QString&, const QString& text) {
    answer(text);
    return Answer::Yes;
}

void TerminalPrompter::answer(const QString& text) {
    // The question stays in the log with its answer, so a run can be told apart from one that asked nothing.
    const QString question = TrimBlanks(text);
    if (m_answerYes) {
        m_console.printMessage(question + QStringLiteral(" Да (--yes)"));
        return;
    }
    m_console.printMessage(question + QStringLiteral(" Нет: ответ «да» дает ключ --yes"));
    throw KavorError(QStringLiteral("Операция прервана"));
}
