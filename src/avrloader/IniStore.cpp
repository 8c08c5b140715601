/*
 * Parses INI-style lines into named sections of key/value pairs and answers lookups against them.
 * Section and key names are upper-cased both when stored and when looked up, so lookups ignore
 * case, while values keep their case. Each setLines call replaces everything read before.
 */
#include "avrloader/IniStore.h"

#include "platform/Text.h"

void IniStore::setLines(const QStringList& lines) {
    m_sections.clear();
    QHash<QString, QString>* current = nullptr;
    for (const QString& raw : lines) {
        const QString line = TrimBlanks(raw);
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            // A repeated header returns the existing map, so its keys merge, and a later duplicate
            // key overwrites the earlier one.
            current = &m_sections[TrimBlanks(line.mid(1, line.size() - 2)).toUpper()];
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Lines before any header, lines without '=', and lines starting with '=' (an empty key)
        // are dropped.
        if (current == nullptr || eq <= 0)
            continue;
        current->insert(TrimBlanks(line.left(eq)).toUpper(), TrimBlanks(line.mid(eq + 1)));
    }
}

bool IniStore::sectionExists(const QString& section) const {
    return m_sections.contains(section.toUpper());
}

QString IniStore::readString(const QString& section, const QString& key, const QString& fallback) const {
    const auto sectionIt = m_sections.constFind(section.toUpper());
    if (sectionIt == m_sections.cend())
        return fallback;
    return sectionIt->value(key.toUpper(), fallback);
}

int IniStore::readInteger(const QString& section, const QString& key, int fallback) const {
    const QString text = readString(section, key, QString());
    bool ok = false;
    const int value =
        text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toInt(&ok, 16) : text.toInt(&ok, 10);
    return ok ? value : fallback;
}
