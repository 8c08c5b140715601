#include "config/TConfig.h"

#include "config/Gadgets.h"
#include "platform/Text.h"

namespace {

// Numbers are kept as plain decimal text, because that text goes unchanged into files and device commands.
bool isValidNumber(const TParamDesc& row, const QString& value) {
    const int n = DecimalNumber(value);
    const int limit = row.Size > 1 ? 65535 : row.has(pfMax99) ? 99 : 255;
    return n >= 0 && n <= limit;
}

bool isValidText(const TParamDesc& row, const QString& value) {
    // Every character must survive the 8-bit code page of files and devices, so a length in characters
    // is a length in bytes. A control character would split the line a file or a device command carries
    // the value in. The image keeps a terminating zero except in the PIN field.
    if (!IsCp1251Text(value))
        return false;
    for (const QChar c : value) {
        if (c.unicode() < 0x20)
            return false;
    }
    const qsizetype need = value.size() + (row.code() == QLatin1String("G04") ? 0 : 1);
    if (need > row.Size)
        return false;
    return !row.has(pfPhone) || IsValidPhone(value, row.Size);
}

bool isValidValue(const TParamDesc& row, const QString& value) {
    switch (row.Kind) {
    case pkNumber:
    case pkChoice:
        return isValidNumber(row, value);
    case pkText:
        return isValidText(row, value);
    case pkAddress:
        return TextToAddress(value, nullptr);
    case pkIdent:
        return TextToIdent(value, nullptr);
    default:
        return false;
    }
}

} // namespace

bool TConfig::SetDeviceType(int type) {
    if (type == m_deviceType)
        return false;
    resetLines(type);
    return true;
}

void TConfig::LoadDefaults(int type) {
    resetLines(type);
    if (m_deviceType == 0)
        LoadDefaultImage();
}

void TConfig::resetLines(int type) {
    m_lines.clear();
    m_index.clear();
    m_deviceType = type;
    const quint32 mask = Mask();
    for (const TParamDesc* row = ParamTable; row->Name; ++row) {
        if (row->Flags & mask)
            appendLine({row->code(), QStringLiteral(" "), alEditable});
    }
}

void TConfig::appendLine(const TConfigLine& line) {
    m_index.insert(line.code.toUpper(), int(m_lines.size()));
    m_lines.append(line);
}

int TConfig::indexOf(const QString& code) const {
    return m_index.value(code.toUpper(), -1);
}

QString TConfig::GetValue(const QString& code, int* level) const {
    if (level)
        *level = alEditable;
    const int i = indexOf(code);
    if (i < 0)
        return {};
    if (level)
        *level = m_lines.at(i).level;
    return TrimBlanks(m_lines.at(i).value);
}

bool TConfig::SetAccess(const QString& code, int level) {
    const int i = indexOf(code);
    if (i < 0 || !FindParam(code, 0))
        return false;
    m_lines[i].level = level;
    return true;
}

bool TConfig::SetValue(const QString& code, const QString& value, int level) {
    const int i = indexOf(code);
    if (i < 0)
        return false;
    const TParamDesc* row = FindParam(code, 0);
    if (!row)
        return false;
    if (isValidValue(*row, value)) {
        m_lines[i] = {code, value, level};
        return true;
    }
    // A blank second-generation value is one not set yet: kept (as the single blank of an empty value) so
    // that an incomplete configuration can be saved; the check before a write refuses what a device would.
    if (m_deviceType == 0 || !TrimBlanks(value).isEmpty())
        return false;
    m_lines[i] = {code, QStringLiteral(" "), level};
    return true;
}

QStringList TConfig::UnsetForDevice() const {
    QStringList unset;
    if (m_deviceType == 0)
        return unset;
    for (const TConfigLine& line : m_lines) {
        const TParamDesc* row = FindParam(line.code, 0);
        // Text goes to the device as it is and an empty address as 0.0.0.0; a number, a choice or an
        // identifier has no form without digits.
        if (row && !row->has(pfReadOnly) && row->Kind != pkText && row->Kind != pkAddress &&
            TrimBlanks(line.value).isEmpty())
            unset.append(line.code);
    }
    return unset;
}

const TParamDesc* TConfig::FindParam(const QString& code, int index) const {
    return ::FindParam(Mask(), code, index);
}

void TConfig::assignValue(const QString& code, const QString& value) {
    const QString stored = value.isEmpty() ? QStringLiteral(" ") : value;
    const int i = indexOf(code);
    if (i < 0)
        appendLine({code, stored, alEditable});
    else
        m_lines[i].value = stored;
}
