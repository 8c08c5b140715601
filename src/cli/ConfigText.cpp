/*
 * Converts a ConfigDocument to its text form and back. Writing emits the header lines, then each
 * stored line whose code the catalogue knows and that is not read-only. Reading starts from
 * Fresh() for the generation named by the first non-empty line, then applies each later line over
 * it. Header lines are matched by their exact text; every other line is taken as a parameter
 * through the store's own body-line parsing.
 */
#include "cli/ConfigText.h"

#include "platform/KavorError.h"

namespace {

const QString Generation = QStringLiteral("generation ");
const QString Fixed = QStringLiteral("fixed ");
const QString Password = QStringLiteral("password ");

KavorError lineError(int number, const QString& text) {
    return KavorError(QStringLiteral("Строка %1: %2").arg(number).arg(text));
}

// "generation 1" or "generation 2"; 0 for anything else.
int generationOf(const QString& line) {
    // Exact matches only: "generation 1 " with a trailing space, or "generation  2" with two
    // spaces, gives 0.
    if (line == Generation + u'1')
        return 1;
    if (line == Generation + u'2')
        return 2;
    return 0;
}

void takeParameter(ConfigDocument& document, const QString& line, int number) {
    const std::optional<TConfigLine> parsed = TConfig::ParseBodyLine(line);
    if (!parsed)
        throw lineError(number, QStringLiteral("Неверный формат строки"));
    const QString& code = parsed->code;
    // A code is taken whole: the catalogue's lookup also finds a row by the beginning of its code.
    const TParamDesc* row = document.config.FindParam(code, 0);
    // Without the whole-code comparison, a shortened code would set the value of a longer one that
    // starts with it.
    if (!row || row->code() != code)
        throw lineError(number, QStringLiteral("Неизвестный параметр ") + code);
    // Read-only values come only from the device, so a text may not set them; ConfigToText leaves
    // them out for the same reason.
    if (row->has(pfReadOnly))
        throw lineError(number, QStringLiteral("Параметр '%1' только считывается с устройства").arg(row->name()));
    // The value and the level are taken as a file load takes them; false means the value is not
    // one a file accepts.
    if (!document.config.TakeFileLine(code, parsed->value, parsed->level))
        throw lineError(number, InvalidValueText(row->name()));
}

} // namespace

QString ConfigToText(const ConfigDocument& document) {
    // Only what a file would keep, so that the text reads back as the same configuration.
    document.config.FileData(document.fixed, document.password);
    // The header always comes first, because ConfigFromText needs the generation line before
    // anything else.
    QString text = Generation + QString::number(document.generation()) + u'\n';
    text += Fixed + (document.fixed ? u'1' : u'0') + u'\n';
    if (!document.password.isEmpty())
        text += Password + document.password + u'\n';
    for (const TConfigLine& line : document.config.Lines()) {
        // Stored lines whose code the catalogue does not find are dropped as well.
        const TParamDesc* row = document.config.FindParam(line.code, 0);
        if (row && !row->has(pfReadOnly))
            text += TConfig::BodyLineText(line) + u'\n';
    }
    return text;
}

ConfigDocument ConfigFromText(const QString& text) {
    QStringList lines = text.split(u'\n');
    ConfigDocument document;
    int generation = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        // Numbers count every physical line, empty ones included, so they match an editor's
        // numbering.
        const int number = int(i + 1);
        // Only the first non-empty line can name the generation. A later "generation" line falls
        // through to takeParameter.
        if (generation == 0) {
            generation = generationOf(line);
            if (generation == 0)
                throw lineError(number, QStringLiteral("ожидается \"generation 1\" или \"generation 2\""));
            // Resetting here gives every parameter the text does not list the fresh value of that
            // generation.
            document = ConfigDocument::Fresh(generation);
        } else if (line == Fixed + u'0' || line == Fixed + u'1') {
            document.fixed = line.back() == u'1';
        } else if (line.startsWith(Password)) {
            const QString password = line.mid(Password.size());
            const QString fault = TConfig::PasswordFault(password);
            if (!fault.isEmpty())
                throw lineError(number, fault);
            document.password = password;
        } else {
            takeParameter(document, line, number);
        }
    }
    // An empty text, or one with only empty lines, names no generation.
    if (generation == 0)
        throw KavorError(QStringLiteral("Нет строки \"generation 1\" или \"generation 2\""));
    return document;
}
