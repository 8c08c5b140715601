/*
 * Works out what a second-generation write changes in a device. AsWritten passes each line of the
 * write list through the reply decoder into a fresh ReadTarget configuration, so the written side
 * is decoded the same way a read would decode it. The constructor then compares that result with
 * the configuration the device holds, code by code, and skips parameters that are unknown or
 * read-only. text() turns the changes into one line each.
 */
#include "backup/ConfigChanges.h"

#include "config/ParamTable.h"
#include "platform/Text.h"

namespace {

// A value as the tree shows it: the choice's text, "(пусто)" for nothing.
QString shown(const TParamDesc& row, const QString& value) {
    // An empty value never reaches the choice lookup, so "before" and "after" are never blank.
    if (value.isEmpty())
        return QStringLiteral("(пусто)");
    if (row.Kind == pkChoice) {
        const QStringList choices = row.choices();
        bool ok = false;
        const int i = value.toInt(&ok);
        // A value that is not a number, or that falls outside the choice list, is shown as it
        // stands. For example, "5" against three choices prints "5".
        if (ok && i >= 0 && i < choices.size())
            return choices.at(i);
    }
    return value;
}

} // namespace

TConfig ConfigChanges::ReadTarget() {
    TConfig config;
    config.SetDeviceType(1);
    return config;
}

TConfig ConfigChanges::AsWritten(const TConfig& config, QStringList& codes) {
    QStringList lines;
    config.GetWriteList(lines);
    TConfig written = ReadTarget();
    codes.clear();
    for (const QString& line : lines) {
        const qsizetype equals = line.indexOf(u'=');
        const QString code = line.left(equals);
        codes.append(code);
        // A value the device would refuse is caught by the write itself; here it only stays blank.
        written.ApplyReply(code, TrimBlanks(line.mid(equals + 1)));
    }
    return written;
}

ConfigChanges::ConfigChanges(const TConfig& held, const TConfig& written) {
    for (const TConfigLine& line : written.Lines()) {
        const TParamDesc* row = written.FindParam(line.code, 0);
        if (!row || row->has(pfReadOnly))
            continue;
        const QString before = held.GetValue(line.code);
        const QString after = written.GetValue(line.code);
        if (before != after)
            m_changes.append({line.code, row->name(), shown(*row, before), shown(*row, after)});
    }
}

QString ConfigChanges::text() const {
    if (m_changes.isEmpty())
        return QStringLiteral("Устройство уже содержит эти значения.");
    QStringList lines;
    for (const Change& change : m_changes)
        lines.append(change.caption + QStringLiteral(": ") + change.before + QStringLiteral(" → ") + change.after);
    return lines.join(u'\n');
}
