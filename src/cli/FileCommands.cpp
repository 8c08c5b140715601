/*
 * Implements the commands that work on configuration files. Each command parses its arguments with
 * CommandArgs and loads a ConfigDocument through a non-assuming TerminalPrompter. It then prints
 * the document or changes it in memory, and calls save only once every check and change has
 * passed. Text forms take the path readText, then decodeUtf8, then ConfigFromText. Any KavorError
 * raised along the way is thrown again with FileMessage naming the file or standard input it
 * concerns. Commands that write a new file go through saveNew, so an existing file is checked
 * before it is replaced.
 */
#include "cli/FileCommands.h"

#include "cli/CommandArgs.h"
#include "cli/ConfigDocument.h"
#include "cli/ConfigText.h"
#include "cli/Console.h"
#include "cli/TerminalPrompter.h"
#include "config/Gadgets.h"
#include "platform/KavorError.h"
#include "platform/RegularFile.h"
#include "platform/Text.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <cstdio>
#include <optional>

namespace {

// Shared by several commands; each command passes CommandArgs only the options it accepts.
const CommandArgs::Option Output{QStringLiteral("-o"), true};
const CommandArgs::Option PasswordOption{QStringLiteral("--password"), true};
const CommandArgs::Option GenerationOption{QStringLiteral("--generation"), true};

// A text form is a few kilobytes; anything far larger is no configuration and is not read into memory.
constexpr qint64 MaxTextSize = 1024 * 1024;
// The same message is used whether the limit is hit by a regular file or by standard input.
const QString TooLarge = QStringLiteral("Файл слишком велик");
// "-" names standard input in place of a text to read and standard output in place of one to write.
const QString StandardStream = QStringLiteral("-");

// The caption used in error messages is the parameter name in single quotes: a name X gives 'X'.
QString captionOf(const TParamDesc& row) {
    return QStringLiteral("'") + row.name() + u'\'';
}

// A parameter as show and diff list it: level, code, value and caption, separated by tabs (no value holds a
// tab, as files and devices refuse control characters).
QString parameterLine(const TConfig& config, const TConfigLine& line) {
    // A code the catalogue lacks still gives a line, with an empty caption. Level 0, code G01,
    // value " a " and name N give "0\tG01\ta\tN\n": the first arg fills %1, and the three-string
    // arg fills %2 to %4.
    const TParamDesc* row = config.FindParam(line.code, 0);
    return QStringLiteral("%1\t%2\t%3\t%4\n")
        .arg(line.level)
        .arg(line.code, TrimBlanks(line.value), row ? row->name() : QString());
}

// A named file is bounded by ReadRegularFile. Standard input is read in 4096-byte chunks, and the
// size is checked after each chunk. A text of exactly MaxTextSize bytes is therefore accepted, and
// at most MaxTextSize + 4096 bytes are held before giving up.
QByteArray readText(const QString& path) {
    if (path != StandardStream)
        return ReadRegularFile(path, MaxTextSize, TooLarge);
    QByteArray bytes;
    char buffer[4096];
    size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
        bytes.append(buffer, qsizetype(count));
        if (bytes.size() > MaxTextSize)
            throw KavorError(TooLarge);
    }
    // fread returns 0 both at end of input and on error, so ferror tells the two apart.
    if (std::ferror(stdin))
        throw KavorError(QStringLiteral("Не удалось прочитать стандартный ввод"));
    return bytes;
}

// A stateful decoder is used so that hasError reports invalid UTF-8. QString::fromUtf8 would
// instead silently replace it.
QString decodeUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringConverter::Utf8);
    QString text = decoder(bytes);
    if (decoder.hasError())
        throw KavorError(QStringLiteral("Текст не в кодировке UTF-8"));
    return text;
}

// The text form read from a file or standard input; every message names where it came from.
ConfigDocument readTextForm(const QString& path) {
    // This fixed name stands for standard input in messages, because "-" would mean nothing to the
    // reader.
    const QString source = path == StandardStream ? QStringLiteral("(стандартный ввод)") : path;
    try {
        // Read, decode and parse failures are all caught by the single handler below.
        return ConfigFromText(decodeUtf8(readText(path)));
    } catch (const KavorError& e) {
        throw KavorError(FileMessage(source, e.text()));
    }
}

// The header holds three lines, then one parameter line follows in the order of config.Lines().
// The password is reported only as yes or no, never as its text.
int show(const QStringList& arguments, Console& console) {
    const CommandArgs args(arguments, {});
    args.expectPositional(1, 1);
    TerminalPrompter prompter(console, false);
    ConfigDocument document;
    // A false load ends the command with ExitFailed and prints no further message here.
    if (!document.load(args.positional().at(0), prompter))
        return ExitFailed;
    QString text = QStringLiteral("generation %1\nfixed %2\npassword %3\n")
                       .arg(document.generation())
                       .arg(document.fixed ? 1 : 0)
                       .arg(document.password.isEmpty() ? QStringLiteral("no") : QStringLiteral("yes"));
    for (const TConfigLine& line : document.config.Lines())
        text += parameterLine(document.config, line);
    console.printResult(text);
    return ExitSuccess;
}

// Conversion errors name the input file, while write errors name the output file. The file is
// written only after the whole text has been built.
int exportText(const QStringList& arguments, Console& console) {
    const CommandArgs args(arguments, {Output});
    args.expectPositional(1, 1);
    const QString path = args.positional().at(0);
    TerminalPrompter prompter(console, false);
    ConfigDocument document;
    if (!document.load(path, prompter))
        return ExitFailed;
    QString text;
    try {
        text = ConfigToText(document);
    } catch (const KavorError& e) {
        throw KavorError(FileMessage(path, e.text()));
    }
    const QString output = args.value(Output.name);
    // An empty -o value or "-" sends the text to standard output through the console instead of a
    // file.
    if (output.isEmpty() || output == StandardStream) {
        console.printResult(text);
        return ExitSuccess;
    }
    try {
        WriteRegularFile(output, text.toUtf8());
    } catch (const KavorError& e) {
        throw KavorError(FileMessage(output, e.text()));
    }
    return ExitSuccess;
}

// Saves a configuration as a new file at `path`, replacing what is there unless that would unfix a
// configuration fixed there with a password the command was not given.
int saveNew(const ConfigDocument& document, const QString& path, const CommandArgs& args, Console& console) {
    // The result of checkReplaces is not read, so a refusal can only surface as an exception,
    // before save is reached and the existing file is touched.
    document.checkReplaces(path, args.optionalValue(PasswordOption.name));
    TerminalPrompter prompter(console, false);
    return document.save(path, prompter) ? ExitSuccess : ExitFailed;
}

// The -o option is required, and the whole text is parsed and validated before saveNew looks at
// the output path.
int importText(const QStringList& arguments, Console& console) {
    const CommandArgs args(arguments, {Output, PasswordOption});
    args.expectPositional(1, 1);
    const QString output = args.required(Output.name);
    return saveNew(readTextForm(args.positional().at(0)), output, args, console);
}

// Only the exact strings "1" and "2" are accepted, so "01" or " 2" is a usage error and toInt
// cannot fail.
int newConfig(const QStringList& arguments, Console& console) {
    const CommandArgs args(arguments, {GenerationOption, Output, PasswordOption});
    args.expectPositional(0, 0);
    const QString generation = args.required(GenerationOption.name);
    if (generation != u"1" && generation != u"2")
        throw UsageError(QStringLiteral("Поколение устройства: 1 или 2"));
    const QString output = args.required(Output.name);
    return saveNew(ConfigDocument::Fresh(generation.toInt()), output, args, console);
}

// One CODE=VALUE[:LEVEL] argument. An empty level means that assign keeps the parameter's current
// level.
struct Assignment {
    QString code;
    QString value;
    std::optional<int> level;
};

// CODE=VALUE or CODE=VALUE:LEVEL; a value that itself ends in ":" and digits is given with its level after it.
Assignment parseAssignment(const QString& argument) {
    // A result of -1 (no "=") and a result of 0 (empty code) are both rejected. Only the first "="
    // splits the argument, so the value itself may contain "=".
    const qsizetype eq = argument.indexOf(u'=');
    if (eq <= 0)
        throw UsageError(QStringLiteral("Ожидается КОД=ЗНАЧЕНИЕ: %1").arg(argument));
    Assignment assignment{argument.left(eq), argument.mid(eq + 1), std::nullopt};
    // Take "G01=a:1:0": the value is "a:1:0", only ":0" reaches the end, so the level is 0 and the
    // value is "a:1". Likewise "T=12:30" would read as value "12" with level 30, so such a value
    // needs "12:30:0".
    static const QRegularExpression levelSuffix(QStringLiteral(":([0-9]+)$"));
    const QRegularExpressionMatch match = levelSuffix.match(assignment.value);
    if (match.hasMatch()) {
        assignment.level = DecimalNumber(match.captured(1));
        assignment.value.chop(match.capturedLength(0));
    }
    return assignment;
}

// A value as the parameter tree takes one: trimmed, and for a choice either its number or its text.
QString valueAsTyped(const TParamDesc& row, const QString& typed) {
    const QString value = TrimBlanks(typed);
    if (row.Kind == pkChoice) {
        const qsizetype index = row.choices().indexOf(value);
        if (index >= 0)
            return QString::number(index);
    }
    return value;
}

// Changes one parameter as the desktop program lets a person change it: an editable parameter's value, and,
// while the configuration is not fixed, any value and level. Raises KavorError naming the parameter.
void assign(ConfigDocument& document, const Assignment& assignment) {
    // The checks run in this order: unknown code, read-only, level range, the two
    // fixed-configuration rules, and last SetValue's own validation.
    TConfig& config = document.config;
    const TParamDesc* row = config.FindParam(assignment.code, 0);
    // The row FindParam returns must carry exactly the code asked for; any other row counts as an
    // unknown parameter.
    if (!row || row->code() != assignment.code)
        throw KavorError(QStringLiteral("Неизвестный параметр ") + assignment.code);
    if (row->has(pfReadOnly))
        throw KavorError(QStringLiteral("Параметр %1 только считывается с устройства").arg(captionOf(*row)));
    // GetValue fills level with the current access level, and this becomes newLevel when the
    // argument gave none.
    int level = alEditable;
    const QString current = config.GetValue(assignment.code, &level);
    const int newLevel = assignment.level.value_or(level);
    if (newLevel < alEditable || newLevel > alNoRead)
        throw KavorError(QStringLiteral("Недопустимый уровень доступа параметра ") + captionOf(*row));
    const QString value = valueAsTyped(*row, assignment.value);
    // Once fixed, no level may change, and a parameter that is not editable may not change value.
    // Restating its current value still passes, and the comparison uses the converted value, so
    // "Yes" against a stored "1" counts as unchanged.
    if (document.fixed && newLevel != level)
        throw KavorError(QStringLiteral("Конфигурация зафиксирована: уровень доступа параметра %1 изменить нельзя")
                             .arg(captionOf(*row)));
    if (document.fixed && level != alEditable && value != current)
        throw KavorError(
            QStringLiteral("Конфигурация зафиксирована: параметр %1 изменить нельзя").arg(captionOf(*row)));
    // SetValue has the last say on whether the value is valid; a refusal is reported by parameter
    // name.
    if (!config.SetValue(assignment.code, value, newLevel))
        throw KavorError(InvalidValueText(row->name()));
}

// All arguments are parsed before the file is loaded, so a malformed one is a usage error with
// nothing read. Assignments apply in order to the in-memory document, so a later one to the same
// code wins. Any failure throws before save, leaving the file unchanged.
int set(const QStringList& arguments, Console& console) {
    const CommandArgs args(arguments, {});
    args.expectPositional(2, -1);
    const QString path = args.positional().at(0);
    QList<Assignment> assignments;
    for (const QString& argument : args.positional().mid(1))
        assignments.append(parseAssignment(argument));

    TerminalPrompter prompter(console, false);
    ConfigDocument document;
    if (!document.load(path, prompter))
        return ExitFailed;
    try {
        for (const Assignment& assignment : assignments)
            assign(document, assignment);
    } catch (const KavorError& e) {
        throw KavorError(FileMessage(path, e.text()));
    }
    return document.save(path, prompter) ? ExitSuccess : ExitFailed;
}

// Both files must load before anything is printed. The header lambda prints nothing for equal
// lines, and for an empty side it prints only the other side's line.
int diff(const QStringList& arguments, Console& console) {
    const CommandArgs args(arguments, {});
    args.expectPositional(2, 2);
    TerminalPrompter prompter(console, false);
    ConfigDocument a;
    ConfigDocument b;
    if (!a.load(args.positional().at(0), prompter) || !b.load(args.positional().at(1), prompter))
        return ExitFailed;

    QString text;
    const auto header = [&text](const QString& left, const QString& right) {
        if (left == right)
            return;
        if (!left.isEmpty())
            text += u'-' + left + u'\n';
        if (!right.isEmpty())
            text += u'+' + right + u'\n';
    };
    // Unlike show, diff prints the password text itself. An empty password gives no line at all.
    const auto passwordLine = [](const ConfigDocument& d) {
        return d.password.isEmpty() ? QString() : QStringLiteral("password ") + d.password;
    };
    header(QStringLiteral("generation %1").arg(a.generation()), QStringLiteral("generation %1").arg(b.generation()));
    header(QStringLiteral("fixed %1").arg(a.fixed ? 1 : 0), QStringLiteral("fixed %1").arg(b.fixed ? 1 : 0));
    header(passwordLine(a), passwordLine(b));

    // In catalogue order; a parameter only one generation has is listed on its side alone.
    for (const TParamDesc* row = ParamTable; row->Name; ++row) {
        if (!row->Code)
            continue;
        const auto lineOf = [row](const ConfigDocument& d) -> QString {
            // A parameter outside this document's generation mask gives an empty line, so header
            // lists it only on the other side.
            if (!row->has(d.config.Mask()))
                return {};
            int level = alEditable;
            const QString value = d.config.GetValue(row->code(), &level);
            // The trailing newline is chopped because header adds its own after the "-" or "+"
            // line.
            return parameterLine(d.config, {row->code(), value, level}).chopped(1);
        };
        header(lineOf(a), lineOf(b));
    }
    console.printResult(text);
    return ExitSuccess;
}

// When the file is already fixed and no password is given, or the same one is given, nothing is
// written. When it is fixed without a password, a given password is checked and stored. When it is
// not fixed, a missing --password keeps the file's existing password.
int fix(const QStringList& arguments, Console& console) {
    const CommandArgs args(arguments, {PasswordOption});
    args.expectPositional(1, 1);
    const QString path = args.positional().at(0);
    const std::optional<QString> password = args.optionalValue(PasswordOption.name);
    TerminalPrompter prompter(console, false);
    ConfigDocument document;
    if (!document.load(path, prompter))
        return ExitFailed;
    if (document.fixed && (!password || *password == document.password))
        return ExitSuccess;
    // A fixed configuration's password is changed only by unfixing it first, which takes the old one.
    if (document.fixed && !document.password.isEmpty())
        throw KavorError(FileMessage(
            path, QStringLiteral("Конфигурация уже зафиксирована; чтобы сменить пароль, расфиксируйте ее")));
    if (password) {
        // PasswordFault returns empty text for an acceptable password. It is checked before the
        // document changes, so a refused password leaves the file as it was.
        const QString fault = TConfig::PasswordFault(*password);
        if (!fault.isEmpty())
            throw KavorError(fault);
        document.password = *password;
    }
    document.fixed = true;
    return document.save(path, prompter) ? ExitSuccess : ExitFailed;
}

// A file that is not fixed succeeds without being written. Whether a fixed one may be unfixed is
// decided by unlockedBy, and the message differs by whether --password was given at all.
int unfix(const QStringList& arguments, Console& console) {
    const CommandArgs args(arguments, {PasswordOption});
    args.expectPositional(1, 1);
    const QString path = args.positional().at(0);
    const std::optional<QString> password = args.optionalValue(PasswordOption.name);
    TerminalPrompter prompter(console, false);
    ConfigDocument document;
    if (!document.load(path, prompter))
        return ExitFailed;
    if (!document.fixed)
        return ExitSuccess;
    if (!document.unlockedBy(password))
        throw KavorError(FileMessage(path, password ? QStringLiteral("Неверный пароль конфигурации")
                                                    : QStringLiteral("Конфигурация зафиксирована паролем; "
                                                                     "укажите его ключом --password")));
    // The password stays with the configuration, as in the desktop program: fixing again offers it.
    document.fixed = false;
    return document.save(path, prompter) ? ExitSuccess : ExitFailed;
}

} // namespace

// The table's order is the order in which the tool's usage lists these commands. Each entry holds
// a name, usage forms, a help description and a handler.
QList<CliCommand> FileCommands() {
    return {
        {QStringLiteral("show"),
         {QStringLiteral("show FILE.kcf")},
         QStringLiteral("Показывает конфигурацию: поколение устройства (generation 1|2), фиксирована ли она\n"
                        "(fixed 0|1), задан ли пароль (password yes|no), затем по строке на параметр в порядке\n"
                        "списка: уровень доступа, код, значение и название через табуляцию.\n"
                        "Уровни доступа: 0 - изменение разрешено, 1 - запрещено изменение,\n"
                        "2 - запрещено чтение и изменение.\n"),
         show},
        {QStringLiteral("export"),
         {QStringLiteral("export FILE.kcf [-o OUT]")},
         QStringLiteral("Выводит конфигурацию текстом в UTF-8 (в файл OUT или на стандартный вывод): строки\n"
                        "\"generation 1|2\", \"fixed 0|1\", \"password ПАРОЛЬ\" (только если пароль задан), затем\n"
                        "строку \"УРОВЕНЬКОД=ЗНАЧЕНИЕ\" на каждый параметр, как в файле конфигурации.\n"
                        "Значения, которые только считываются с устройства, не выводятся.\n"),
         exportText},
        {QStringLiteral("import"),
         {QStringLiteral("import TEXT -o FILE.kcf [--password PASSWORD]")},
         QStringLiteral("Создает файл конфигурации из текста (см. export); TEXT \"-\" - стандартный ввод.\n"
                        "Каждое значение проверяется так же, как при загрузке файла; параметры, которых нет\n"
                        "в тексте, получают значения новой конфигурации (см. new). Файл с конфигурацией,\n"
                        "зафиксированной паролем, заменяется только такой же зафиксированной конфигурацией\n"
                        "или с ключом --password, указывающим ее пароль.\n"),
         importText},
        {QStringLiteral("new"),
         {QStringLiteral("new --generation 1|2 -o FILE.kcf [--password PASSWORD]")},
         QStringLiteral("Создает новую конфигурацию: для первого поколения (\"Kavor\") - встроенные значения\n"
                        "по умолчанию, для второго (\"Kavor-II\") - пустые значения. Файл с конфигурацией,\n"
                        "зафиксированной паролем, заменяется только с ключом --password, указывающим ее пароль.\n"),
         newConfig},
        {QStringLiteral("set"),
         {QStringLiteral("set FILE.kcf CODE=VALUE[:LEVEL] ...")},
         QStringLiteral("Меняет значения (и уровни доступа) параметров в файле. Значение выбора можно задать\n"
                        "номером или текстом (M06-1=1 или M06-1=Да). Значение, которое само оканчивается\n"
                        "двоеточием и цифрами, задается вместе с уровнем: G01=a:1:0.\n"
                        "Если хоть одно значение недопустимо, файл не меняется.\n"
                        "В зафиксированной конфигурации меняются только значения параметров с уровнем 0;\n"
                        "остальное - после unfix.\n"),
         set},
        {QStringLiteral("diff"),
         {QStringLiteral("diff A.kcf B.kcf")},
         QStringLiteral("Выводит различия двух конфигураций: строки A с \"-\", строки B с \"+\" - поколение,\n"
                        "фиксацию, пароль и параметры (уровень, код, значение, название, как в show).\n"
                        "Одинаковые конфигурации не дают ни одной строки.\n"),
         diff},
        {QStringLiteral("fix"),
         {QStringLiteral("fix FILE.kcf [--password PASSWORD]")},
         QStringLiteral("Фиксирует конфигурацию: уровни доступа и поколение больше не меняются. --password\n"
                        "задает пароль, без которого ее нельзя расфиксировать; без ключа остается пароль файла.\n"),
         fix},
        {QStringLiteral("unfix"),
         {QStringLiteral("unfix FILE.kcf [--password PASSWORD]")},
         QStringLiteral("Расфиксирует конфигурацию; если она зафиксирована паролем, нужен --password.\n"),
         unfix},
    };
}
