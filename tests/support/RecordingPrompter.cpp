/*
 * Answers questions from the queue that expectQuestion fills, in order; once it is empty, each
 * further question is counted as unexpected and gets the fallback answer its caller passes to
 * take.
 */
#include "RecordingPrompter.h"

#include <QStringList>

void RecordingPrompter::showMessage(MessageKind kind, const QString& caption, const QString& text) {
    messages.append({kind, caption, text});
}

bool RecordingPrompter::askYesNo(const QString& caption, const QString& text, const QString& details) {
    questionDetails.append(details);
    // A queued Cancel, like No, comes back as false here.
    return take(caption, text, Answer::No) == Answer::Yes;
}

Prompter::Answer RecordingPrompter::askYesNoCancel(const QString& caption, const QString& text) {
    return take(caption, text, Answer::Cancel);
}

Prompter::Answer RecordingPrompter::take(const QString& caption, const QString& text, Answer unexpected) {
    // The question is logged before the queue is checked, so unexpected questions appear in
    // questions too.
    questions.append(caption + ": " + text);
    if (m_answers.isEmpty()) {
        ++unexpectedQuestions;
        return unexpected;
    }
    return m_answers.takeFirst();
}

QStringList RecordingPrompter::texts() const {
    QStringList result;
    for (const Message& m : messages)
        result.append(m.text);
    return result;
}
