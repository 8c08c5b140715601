#include "editor/PhoneHistory.h"

#include "config/Gadgets.h"
#include "config/ParamTable.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

constexpr int MinLength = 7;

// The room of the longest phone parameter, which every number offered must fit.
int widestPhoneSize() {
    int widest = 0;
    for (const TParamDesc* row = ParamTable; row->Name; ++row) {
        if (row->has(pfPhone))
            widest = std::max(widest, row->Size);
    }
    return widest;
}

// Long enough not to be a prefix, and made of what a phone parameter takes, within its room.
bool isKept(const QString& number) {
    static const int room = widestPhoneSize();
    return number.size() >= MinLength && IsValidPhone(number, room);
}

} // namespace

void PhoneHistory::add(const QString& phone) {
    const QString number = phone.trimmed();
    if (!isKept(number))
        return;
    const auto less = [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; };
    const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), number, less);
    if (at != m_entries.end() && at->compare(number, Qt::CaseInsensitive) == 0)
        return;
    m_entries.insert(at, number);
}

QString PhoneHistory::text() const {
    QString result;
    for (const QString& entry : m_entries)
        result += entry + QLatin1Char('\n');
    return result;
}

void PhoneHistory::setText(const QString& text) {
    m_entries.clear();
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    for (const QString& line : text.split(lineBreak, Qt::SkipEmptyParts))
        add(line);
}
