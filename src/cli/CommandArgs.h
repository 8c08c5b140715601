#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

// A command used the wrong way: kavorctl shows the text and the command's usage lines, and ends with status 2.
class UsageError : public std::exception {
public:
    explicit UsageError(QString text) : m_text(std::move(text)), m_utf8(m_text.toUtf8()) {}

    const QString& text() const noexcept { return m_text; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_text;
    QByteArray m_utf8;
};

// The arguments of one command split into the options it knows and the positional arguments in order. An
// option is "--name VALUE", "--name=VALUE" or "-o VALUE" when it takes a value, "--name" when it does not;
// "--" ends the options; "-" alone is a positional argument (standard input or output). Anything else that
// looks like an option, an option given twice and a value missing raise UsageError.
class CommandArgs {
public:
    struct Option {
        QString name; // with its dashes: "--port", "-o"
        bool takesValue;
    };

    CommandArgs(const QStringList& arguments, const QList<Option>& known);

    bool has(const QString& name) const { return m_values.contains(name); }
    QString value(const QString& name) const { return m_values.value(name); }
    // The value, or nothing when the option was not given (an empty value is a value given).
    std::optional<QString> optionalValue(const QString& name) const {
        return has(name) ? std::optional<QString>(value(name)) : std::nullopt;
    }
    // The value of an option the command cannot do without.
    QString required(const QString& name) const;
    const QStringList& positional() const { return m_positional; }
    // Raises UsageError unless there are from `least` to `most` positional arguments (`most` < 0: no limit).
    void expectPositional(int least, int most) const;
    // Raises UsageError for an option given that is not among `allowed`: a command whose forms take
    // different options knows them all, and each form refuses the others.
    void expectOnly(const QList<Option>& allowed) const;

private:
    QMap<QString, QString> m_values;
    QStringList m_positional;
};
