/*
 * RequireSavesOrNamesAParameter calls FileData. On success, requireLoadsBackTheSame loads the
 * bytes into a fresh TConfig and compares generation, fixed flag, password and every line not
 * marked pfReadOnly. On a refusal, it takes the parameter caption out of the error text and
 * accepts only a writable line with that caption that loadTakes rejects, or else the exact
 * PasswordFault text. Every broken check ends in FuzzFailure, which aborts.
 */
#include "FuzzCheck.h"

#include "platform/KavorError.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// The starts of FileData's two refusals that name a parameter; the caption follows, up to a
// closing quote.
const QString BadValue = QStringLiteral("Недопустимое значение параметра '");
const QString BadLevel = QStringLiteral("Недопустимый уровень доступа параметра '");

// A store of the generation with every line blank, as a load starts from.
TConfig blankStore(int deviceType) {
    TConfig store;
    store.SetDeviceType(1);
    store.SetDeviceType(deviceType != 0 ? 1 : 0);
    return store;
}

// What a configuration file's line may carry: a value SetValue takes, or the single blank of an empty one.
bool loadTakes(const TConfig& config, const TConfigLine& line) {
    // A level outside alEditable..alNoRead is never taken.
    if (line.level < alEditable || line.level > alNoRead)
        return false;
    // A fresh blank store of the same generation judges the value alone, apart from whatever the
    // checked store already holds.
    TConfig probe = blankStore(config.DeviceType());
    return probe.SetValue(line.code, line.value, line.level) || line.value == u" ";
}

QString captionIn(const QString& text, const QString& prefix) {
    // Returns the text between prefix and final quote, or empty: BadValue + "Port'" gives "Port".
    return text.startsWith(prefix) && text.endsWith(u'\'') ? text.mid(prefix.size()).chopped(1) : QString();
}

void requireLoadsBackTheSame(const TConfig& config, bool fixed, const QString& password, const QByteArray& data) {
    TConfig loaded;
    QString loadedPassword;
    // Starts as the opposite of fixed, so a load that never sets the flag fails the check below.
    bool loadedFixed = !fixed;
    try {
        loaded.TakeFileData(data, loadedPassword, loadedFixed);
    } catch (const KavorError& e) {
        FuzzFailure(QStringLiteral("a saved file does not load: ") + e.text());
    }
    FuzzRequire((loaded.DeviceType() != 0) == (config.DeviceType() != 0), QStringLiteral("the generation changed"));
    FuzzRequire(loadedFixed == fixed, QStringLiteral("the fixed flag changed"));
    FuzzRequire(loadedPassword == password, QStringLiteral("the password changed: ") + loadedPassword);
    // Lines are matched by code, not position, and read-only parameters are not compared.
    for (const TConfigLine& line : config.Lines()) {
        if (config.FindParam(line.code, 0)->has(pfReadOnly))
            continue;
        const auto it = std::find_if(loaded.Lines().begin(), loaded.Lines().end(),
                                     [&](const TConfigLine& l) { return l.code == line.code; });
        FuzzRequire(
            it != loaded.Lines().end() && it->value == line.value && it->level == line.level,
            QStringLiteral("%1 came back otherwise: '%2' at level %3").arg(line.code, line.value).arg(line.level));
    }
}

} // namespace

void FuzzFailure(const QString& what) {
    std::fprintf(stderr, "\nfuzz check failed: %s\n", what.toUtf8().constData());
    std::abort();
}

void RequireSavesOrNamesAParameter(const TConfig& config, bool fixed, const QString& password) {
    QByteArray data;
    try {
        data = config.FileData(fixed, password);
    } catch (const KavorError& e) {
        // At most one prefix matches, so the sum is that caption or empty.
        const QString caption = captionIn(e.text(), BadValue) + captionIn(e.text(), BadLevel);
        if (caption.isEmpty()) {
            // With no caption, the only refusal accepted is the exact, non-empty PasswordFault
            // text.
            FuzzRequire(!TConfig::PasswordFault(password).isEmpty() && e.text() == TConfig::PasswordFault(password),
                        QStringLiteral("a save was refused without naming what to fix: ") + e.text());
            return;
        }
        for (const TConfigLine& line : config.Lines()) {
            const TParamDesc* row = config.FindParam(line.code, 0);
            // The refusal holds only when a writable line carries the named caption and its value
            // or level would not load.
            if (row && row->name() == caption && !row->has(pfReadOnly) && !loadTakes(config, line))
                return;
        }
        FuzzFailure(QStringLiteral("a save named a parameter a file would take as it is: ") + e.text());
    }
    requireLoadsBackTheSame(config, fixed, password, data);
}

TConfig FilledSecondGenerationStore() {
    TConfig config;
    config.SetDeviceType(1);
    int i = 0;
    // Iterates a copy of the lines, since SetValue changes the store while the loop runs.
    for (const TConfigLine& line : QList<TConfigLine>(config.Lines())) {
        const TParamDesc* row = config.FindParam(line.code, 0);
        const int level = i++ % 3;
        if (row->Kind == pkAddress)
            config.SetValue(line.code, QStringLiteral("10.0.0.%1").arg(i), level);
        else if (row->Kind == pkIdent)
            config.SetValue(line.code, QStringLiteral("12AB"), level);
        else
            config.SetValue(line.code, QString::number(i % 2), level);
    }
    return config;
}

void RequireLinesAndKeptValues(const TConfig& before, const TConfig& after) {
    FuzzRequire(after.Lines().size() == before.Lines().size(), QStringLiteral("a reply removed or added a line"));
    for (qsizetype i = 0; i < before.Lines().size(); ++i) {
        const TConfigLine& was = before.Lines().at(i);
        const TConfigLine& now = after.Lines().at(i);
        FuzzRequire(now.code == was.code && now.level == was.level,
                    QStringLiteral("a reply moved a line or changed a level: ") + was.code);
        FuzzRequire(was.level != alNoRead || now.value == was.value,
                    QStringLiteral("a reply changed a value at level 2: ") + was.code);
    }
}
