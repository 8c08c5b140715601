// Configuration files: one scrambled record holding a header and the store's lines as text, or, in the
// older format that is still read, a first-generation memory image with one access-level byte per tree row.
#include "config/TConfig.h"

#include "config/Gadgets.h"
#include "platform/KavorError.h"
#include "platform/Prompter.h"
#include "platform/RegularFile.h"
#include "platform/Text.h"

#include <QtEndian>

#include <algorithm>

namespace {

// The plain record's layout; integers are 32-bit little-endian and unaligned.
constexpr int VersionOffset = 0;
constexpr int PasswordOffset = 4;
constexpr int PasswordBytes = 16;
constexpr int PasswordChars = PasswordBytes - 1;
constexpr int MainSizeOffset = 20;
constexpr int ExtSizeOffset = 24;
constexpr int FixedOffset = 28;
constexpr int LineCountOffset = 32;
constexpr int SimByteOffset = 36;
constexpr int DeviceTypeOffset = 37;
constexpr int MarkOffset = 41;
constexpr int BodyOffset = 101;
constexpr quint32 CurrentFormatMark = 0x12C49801;

// The older format: the image blocks, then one signed level byte per first-generation tree row.
constexpr int OldMainBlockOffset = BodyOffset;
constexpr int OldExtBlockOffset = OldMainBlockOffset + MainBlockSize;
constexpr int OldLevelsOffset = OldExtBlockOffset + ExtBlockSize;
constexpr int FirstGenerationTreeRows = 50;

// No configuration comes near this size; anything larger is not read into memory at all.
constexpr qint64 MaxFileSize = 1024 * 1024;

const QString BadFormat = QStringLiteral("Неверный формат файла");
const QString BadData = QStringLiteral("Недопустимые данные");

void putInt(QByteArray& record, int offset, quint32 value) {
    qToLittleEndian(value, reinterpret_cast<uchar*>(record.data() + offset));
}

qint32 getInt(const QByteArray& record, int offset) {
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | quint8(record.at(offset + i));
    return qint32(value);
}

const quint8* bytesAt(const QByteArray& record, int offset) {
    return reinterpret_cast<const quint8*>(record.constData() + offset);
}

// The password field keeps at most 15 bytes and ends at the first zero byte.
bool passwordLoadsBack(const QString& password) {
    return password.size() <= PasswordChars && IsCp1251Text(password) && !password.contains(u'\0');
}

// The plain record of a file: the header and the body lines of the store lines a file keeps.
QByteArray plainRecord(int deviceType, bool fixed, const QString& password, const QString& body, int count) {
    const QByteArray bodyBytes = ToCp1251(body);
    QByteArray record(BodyOffset + bodyBytes.size() + 1, '\0');
    putInt(record, VersionOffset, ImageLayoutVersion);
    const QByteArray passwordBytes = ToCp1251(password);
    std::copy(passwordBytes.begin(), passwordBytes.end(), record.begin() + PasswordOffset);
    putInt(record, MainSizeOffset, MainBlockSize);
    putInt(record, ExtSizeOffset, ExtBlockSize);
    putInt(record, FixedOffset, fixed ? 1 : 0);
    putInt(record, LineCountOffset, quint32(count));
    // Any type but 0 is the second generation; the file says so plainly.
    putInt(record, DeviceTypeOffset, deviceType != 0 ? 1 : 0);
    putInt(record, MarkOffset, CurrentFormatMark);
    std::copy(bodyBytes.begin(), bodyBytes.end(), record.begin() + BodyOffset);
    return record;
}

// Lines as the design's string list splits text: CR, LF or CR LF end a line; a final break adds no line.
QStringList splitLines(const QString& text) {
    QStringList lines;
    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype end = pos;
        while (end < text.size() && text.at(end) != u'\r' && text.at(end) != u'\n')
            ++end;
        lines.append(text.mid(pos, end - pos));
        pos = end + 1;
        if (end < text.size() && text.at(end) == u'\r' && pos < text.size() && text.at(pos) == u'\n')
            ++pos;
    }
    return lines;
}

// The lines of a current-format body, from offset 101 up to its terminating zero.
QStringList bodyLines(const QByteArray& record) {
    const qsizetype end = record.indexOf('\0', BodyOffset);
    if (end < 0)
        throw KavorError(BadFormat);
    return splitLines(FromCp1251(record.mid(BodyOffset, end - BodyOffset)));
}

void takeOlderFormat(TConfig& config, const QByteArray& record) {
    const int levelBytes = std::clamp(getInt(record, LineCountOffset), 0, FirstGenerationTreeRows);
    if (record.size() < OldLevelsOffset + levelBytes)
        throw KavorError(BadFormat);
    config.SetDeviceType(0);
    config.FromImage(false, bytesAt(record, OldMainBlockOffset), ImageLayoutVersion, bytesAt(record, SimByteOffset),
                     bytesAt(record, OldExtBlockOffset));
    // Tree positions count the separator rows too; their bytes are not used. A level beyond the three there
    // are is taken as the nearest one, so that the configuration opens and can be saved again.
    int position = 0;
    for (const TParamDesc* row = ParamTable; row->Name && position < levelBytes; ++row) {
        if (!row->isSeparator() && !row->has(pfGen1))
            continue;
        if (!row->isSeparator()) {
            const int level = qint8(record.at(OldLevelsOffset + position));
            config.SetAccess(row->code(), std::clamp(level, int(alEditable), int(alNoRead)));
        }
        ++position;
    }
}

} // namespace

QString TConfig::PasswordFault(const QString& password) {
    if (password.size() > PasswordChars)
        return QStringLiteral("Пароль не может быть длиннее %1 символов").arg(PasswordChars);
    // By code point, so that the message shows a character outside the basic plane whole.
    for (const char32_t c : password.toUcs4()) {
        const QString character = QString::fromUcs4(&c, 1);
        if (c < 0x20)
            return QStringLiteral("Пароль не может содержать управляющие символы");
        if (!IsCp1251Text(character))
            return QStringLiteral("Пароль не может содержать символ '%1'").arg(character);
    }
    return {};
}

bool TConfig::TakeFileLine(const QString& code, const QString& value, int level) {
    if (SetValue(code, value, level))
        return true;
    // A single blank is how the store holds an empty value, and saving writes it as held; a file saved from
    // such a store must load back, though the blank is no valid number.
    if (value != u" " || indexOf(code) < 0 || !SetAccess(code, level))
        return false;
    assignValue(code, value);
    return true;
}

QByteArray TConfig::FileData(bool fixed, const QString& password) const {
    if (!passwordLoadsBack(password)) {
        const QString fault = PasswordFault(password);
        throw KavorError(fault.isEmpty() ? BadData : fault);
    }
    // Every line is taken the way a load takes it, into a store of the same generation, so that no value is
    // written that the file would then refuse. (What a load accepts never holds a line break, a zero byte or
    // a character outside the code page.)
    TConfig check;
    check.resetLines(m_deviceType);
    QString body;
    int count = 0;
    for (const TConfigLine& line : m_lines) {
        const TParamDesc* row = FindParam(line.code, 0);
        if (!row)
            throw KavorError(QStringLiteral("Неизвестный параметр ") + line.code);
        if (row->has(pfReadOnly))
            continue;
        if (line.level < alEditable || line.level > alNoRead)
            throw KavorError(QStringLiteral("Недопустимый уровень доступа параметра '") + row->name() + u'\'');
        if (!check.TakeFileLine(line.code, line.value, line.level))
            throw KavorError(InvalidValueText(row->name()));
        body += BodyLineText(line) + QStringLiteral("\r\n");
        ++count;
    }
    const QByteArray record = plainRecord(m_deviceType, fixed, password, body, count);
    QByteArray data(record.size() + 1, '\0');
    ScrambleBlock(reinterpret_cast<quint8*>(data.data()), bytesAt(record, 0), int(record.size()));
    CheckLoadsBack(data, fixed, password);
    return data;
}

QString TConfig::BodyLineText(const TConfigLine& line) {
    return QString::number(line.level) + line.code + u'=' + line.value;
}

std::optional<TConfigLine> TConfig::ParseBodyLine(const QString& text) {
    const int level = DecimalNumber(text.left(1));
    const qsizetype eq = text.indexOf(u'=', 1);
    if (level < alEditable || level > alNoRead || eq < 0)
        return std::nullopt;
    return TConfigLine{text.mid(1, eq - 1), text.mid(eq + 1), level};
}

void TConfig::CheckLoadsBack(const QByteArray& data, bool fixed, const QString& password) const {
    TConfig loaded;
    QString loadedPassword;
    bool loadedFixed = false;
    try {
        loaded.TakeFileData(data, loadedPassword, loadedFixed);
    } catch (const KavorError&) {
        throw KavorError(BadData);
    }
    if (loaded.Mask() != Mask() || loadedFixed != fixed || loadedPassword != password)
        throw KavorError(BadData);
    for (const TConfigLine& line : m_lines) {
        const TParamDesc* row = FindParam(line.code, 0);
        if (!row)
            throw KavorError(QStringLiteral("Неизвестный параметр ") + line.code);
        if (row->has(pfReadOnly))
            continue;
        const int i = loaded.indexOf(line.code);
        if (i < 0 || loaded.m_lines.at(i).value != line.value || loaded.m_lines.at(i).level != line.level)
            throw KavorError(InvalidValueText(row->name()));
    }
}

void TConfig::TakeFileData(const QByteArray& data, QString& password, bool& fixed) {
    if (data.size() < 4)
        throw KavorError(BadFormat);
    const int n = int(data.size()) - 1;
    QByteArray record(n, '\0');
    if (!UnscrambleBlock(bytesAt(data, 0), reinterpret_cast<quint8*>(record.data()), n))
        throw KavorError(QStringLiteral("Файл конфигурации поврежден"));
    if (n < BodyOffset)
        throw KavorError(BadFormat);

    // Everything is taken into a copy first, so a file that fails halfway leaves this store as it was.
    TConfig loaded = *this;
    if (quint32(getInt(record, MarkOffset)) == CurrentFormatMark) {
        // Any type but 0 is the second generation, so the store always has one of the two. A store that was
        // never filled has no lines even for its own generation; the file's lines need them to land in.
        const int type = getInt(record, DeviceTypeOffset) != 0 ? 1 : 0;
        if (!loaded.SetDeviceType(type) && loaded.m_lines.isEmpty())
            loaded.resetLines(type);
        for (const QString& text : bodyLines(record)) {
            const std::optional<TConfigLine> line = ParseBodyLine(text);
            if (!line || !loaded.TakeFileLine(line->code, line->value, line->level))
                throw KavorError(BadFormat);
        }
    } else {
        takeOlderFormat(loaded, record);
    }

    *this = std::move(loaded);
    // The sixteenth byte is the terminator's place: a field without one holds the first 15 characters.
    const QByteArray passwordBytes = record.mid(PasswordOffset, PasswordChars);
    const qsizetype passwordEnd = passwordBytes.indexOf('\0');
    password = FromCp1251(passwordEnd < 0 ? passwordBytes : passwordBytes.first(passwordEnd));
    fixed = getInt(record, FixedOffset) != 0;
}

bool TConfig::SaveToFile(const QString& path, bool fixed, const QString& password, Prompter& prompter) const {
    QByteArray data;
    try {
        data = FileData(fixed, password);
    } catch (const KavorError& e) {
        prompter.showError(e.text());
        return false;
    }
    try {
        WriteRegularFile(path, data);
        return true;
    } catch (const KavorError& e) {
        prompter.showError(FileMessage(path, e.text()));
        return false;
    }
}

std::optional<int> TConfig::FileGeneration(const QString& path) {
    try {
        TConfig loaded;
        QString password;
        bool fixed = false;
        loaded.TakeFileData(ReadRegularFile(path, MaxFileSize, BadFormat), password, fixed);
        return loaded.DeviceType();
    } catch (const KavorError&) {
        return std::nullopt;
    }
}

bool TConfig::LoadFromFile(const QString& path, QString& password, bool& fixed, Prompter& prompter) {
    try {
        TakeFileData(ReadRegularFile(path, MaxFileSize, BadFormat), password, fixed);
        return true;
    } catch (const KavorError& e) {
        prompter.showError(FileMessage(path, e.text()));
        return false;
    }
}
