#pragma once

#include <QString>

enum class MessageKind { Error, Warning, Information };

// What an operation may show a person besides its progress: a message box and a yes/no question.
// Windows implement it with message boxes, the command-line tool prints and answers from its options,
// tests record every call.
class Prompter {
public:
    enum class Answer { Yes, No, Cancel };

    virtual ~Prompter() = default;

    virtual void showMessage(MessageKind kind, const QString& caption, const QString& text) = 0;
    // True for "yes". `details` is what the person may want to read before answering (the values a write
    // changes); it is shown apart from the question, empty for none.
    virtual bool askYesNo(const QString& caption, const QString& text, const QString& details = QString()) = 0;
    // A question that may also be declined as a whole: "cancel" means the person wants to stay where
    // they were, as closing the question box does.
    virtual Answer askYesNoCancel(const QString& caption, const QString& text) = 0;

    // The conventional error box: caption "Ошибка", error icon.
    void showError(const QString& text) { showMessage(MessageKind::Error, QStringLiteral("Ошибка"), text); }
};
