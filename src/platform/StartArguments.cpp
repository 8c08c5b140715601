/*
 * Reads the arguments left to right into one StartArguments: --help and --version return at once,
 * the first bad option or second file name turns the result into Wrong, and a plain argument
 * becomes the file.
 */
#include "platform/StartArguments.h"

StartArguments StartArguments::parse(const QStringList& arguments) {
    StartArguments result;
    // After "--", every argument counts as a file name, even "-h" or "-x".
    bool options = true;
    for (const QString& argument : arguments) {
        if (options && (argument == QLatin1String("--help") || argument == QLatin1String("-h")))
            return {Action::Help, {}, {}};
        if (options && argument == QLatin1String("--version"))
            return {Action::Version, {}, {}};
        // Once the result is Wrong, later arguments are only checked for --help and --version, so
        // "-x --help" yields Help rather than Wrong.
        if (result.action == Action::Wrong)
            continue;
        if (options && argument == QLatin1String("--")) {
            options = false;
        } else if (options && argument.startsWith(QLatin1Char('-')) && argument != QLatin1String("-")) {
            result = {Action::Wrong, {}, QStringLiteral("Неизвестный ключ: ") + argument};
        } else if (!result.file.isEmpty()) {
            result = {Action::Wrong, {}, QStringLiteral("Можно открыть только один файл: ") + argument};
        } else {
            result.file = argument;
        }
    }
    return result;
}

QString StartArguments::helpText() {
    return QStringLiteral("Использование: kavor-setup [ФАЙЛ.kcf]\n"
                          "\n"
                          "Конфигуратор Kavor: открывает ФАЙЛ.kcf, а без него — конфигурацию,\n"
                          "лежащую в папке программы.\n"
                          "\n"
                          "  -h, --help   показать эту справку\n"
                          "  --version    показать версию программы\n");
}

QString StartArguments::versionText() {
    return QStringLiteral("kavor-setup " KAVOR_VERSION "\n");
}
