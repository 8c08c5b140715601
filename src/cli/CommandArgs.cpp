/*
 * Splits a command's arguments in one left-to-right pass. Each argument is positional, the "--"
 * marker, or a known option whose value comes after "=" or from the next argument. The options
 * given sit in a map keyed by their name with its dashes. The checks that follow (required(),
 * expectPositional(), expectOnly()) only look at what the constructor kept.
 */
#include "cli/CommandArgs.h"

namespace {

const CommandArgs::Option* findOption(const QList<CommandArgs::Option>& known, const QString& name) {
    for (const CommandArgs::Option& option : known) {
        if (option.name == name)
            return &option;
    }
    return nullptr;
}

// A lone "-" is positional, and so is anything that does not start with a dash.
bool looksLikeOption(const QString& argument) {
    return argument.size() > 1 && argument.startsWith(u'-');
}

} // namespace

CommandArgs::CommandArgs(const QStringList& arguments, const QList<Option>& known) {
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (optionsEnded || !looksLikeOption(argument)) {
            m_positional.append(argument);
            continue;
        }
        if (argument == u"--") {
            optionsEnded = true;
            continue;
        }
        // Only long options split at "=": "--port=COM3" gives the name "--port" and the value
        // "COM3". "-o=x" is looked up whole, so it is an unknown option.
        const qsizetype eq = argument.startsWith(u"--") ? argument.indexOf(u'=') : -1;
        const QString name = eq < 0 ? argument : argument.left(eq);
        const Option* option = findOption(known, name);
        if (!option)
            throw UsageError(QStringLiteral("Неизвестный ключ %1").arg(name));
        // Only the name is compared, so "--port a --port=b" is refused as well.
        if (m_values.contains(name))
            throw UsageError(QStringLiteral("Ключ %1 указан дважды").arg(name));
        QString value;
        if (!option->takesValue) {
            if (eq >= 0)
                throw UsageError(QStringLiteral("Ключ %1 не принимает значения").arg(name));
        } else if (eq >= 0) {
            value = argument.mid(eq + 1);
        } else if (i + 1 < arguments.size()) {
            // The next argument becomes the value even when it starts with a dash: "-o -" gives -o
            // the value "-".
            value = arguments.at(++i);
        } else {
            throw UsageError(QStringLiteral("Не указано значение ключа %1").arg(name));
        }
        m_values.insert(name, value);
    }
}

QString CommandArgs::required(const QString& name) const {
    if (!has(name))
        throw UsageError(QStringLiteral("Не указан ключ %1").arg(name));
    return value(name);
}

void CommandArgs::expectPositional(int least, int most) const {
    if (m_positional.size() < least)
        throw UsageError(QStringLiteral("Не хватает аргументов"));
    // The first surplus argument is named. With most 1 and the arguments [read, x, y], the message
    // names "x", the one at index 1.
    if (most >= 0 && m_positional.size() > most)
        throw UsageError(QStringLiteral("Лишний аргумент %1").arg(m_positional.at(most)));
}

void CommandArgs::expectOnly(const QList<Option>& allowed) const {
    // Keys come in the map's sorted order, so with several foreign options the first one
    // alphabetically is reported.
    for (const QString& name : m_values.keys()) {
        if (!findOption(allowed, name))
            throw UsageError(QStringLiteral("Ключ %1 здесь не применяется").arg(name));
    }
}
