#pragma once

#include "platform/Prompter.h"

#include <QList>
#include <QString>

// Records every message and question. A question it was not told to expect is recorded as unexpected and
// answered the safe way ("no", or "cancel" where that is offered), so a test sees it instead of blocking.
class RecordingPrompter : public Prompter {
public:
    struct Message {
        MessageKind kind;
        QString caption;
        QString text;
    };

    void showMessage(MessageKind kind, const QString& caption, const QString& text) override;
    bool askYesNo(const QString& caption, const QString& text, const QString& details = QString()) override;
    Answer askYesNoCancel(const QString& caption, const QString& text) override;

    // Answers for the next questions, in order; a yes/no question takes anything but Yes as "no".
    void expectQuestion(bool answer) { m_answers.append(answer ? Answer::Yes : Answer::No); }
    void expectQuestion(Answer answer) { m_answers.append(answer); }

    QList<Message> messages;
    // Each question as "caption: text".
    QList<QString> questions;
    // The details of each yes/no question, in order (empty for a question without any).
    QStringList questionDetails;
    int unexpectedQuestions = 0;

    // The texts of the messages, for comparing in one assertion.
    QStringList texts() const;

private:
    Answer take(const QString& caption, const QString& text, Answer unexpected);

    QList<Answer> m_answers;
};
