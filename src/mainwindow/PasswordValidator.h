#pragma once

#include <QValidator>

// Refuses, as it is typed, a password a configuration file could not keep as typed, and remembers why, for
// the line edit to say so when it rejects the input.
class PasswordValidator : public QValidator {
    Q_OBJECT

public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override;
    // Why the last refused input was refused.
    const QString& fault() const { return m_fault; }

private:
    mutable QString m_fault;
};
