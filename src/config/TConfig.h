#pragma once

#include "config/ParamTable.h"
#include "config/TConfigLine.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <optional>

class Prompter;

// Sizes of the first-generation memory image blocks and the layout version the system writes.
constexpr int MainBlockSize = 167;
constexpr int ExtBlockSize = 37;
constexpr int ImageLayoutVersion = 70;

// One configuration: the value and access level of every parameter of one device generation, keyed by
// the catalogue code, in catalogue order.
class TConfig {
public:
    // 0 = first generation ("Kavor"), anything else = second generation ("Kavor-II").
    int DeviceType() const { return m_deviceType; }
    quint32 Mask() const { return GenerationMask(m_deviceType); }
    const QList<TConfigLine>& Lines() const { return m_lines; }

    // Switches the generation, leaving every parameter blank at level 0; false when it is already that.
    bool SetDeviceType(int type);
    // The configuration the program starts a generation with: the built-in default image of the first,
    // every value blank (not set) in the second; every level 0.
    void LoadDefaults(int type);
    // The trimmed value of a line found by code ignoring case; empty, level 0, when there is none.
    QString GetValue(const QString& code, int* level = nullptr) const;
    bool SetAccess(const QString& code, int level);
    // Validates the value by the row's kind and stores it with the level; false changes nothing. A blank
    // value of the second generation means "not set" and is always taken.
    bool SetValue(const QString& code, const QString& value, int level);
    // The codes whose value is not set although a second-generation device refuses a blank for them, in
    // catalogue order; none for the first generation, whose values are never blank.
    QStringList UnsetForDevice() const;
    const TParamDesc* FindParam(const QString& code, int index) const;

    // Configuration files. Failures are shown through the prompter and give false; a failed load leaves
    // the store, the password and the fixed flag untouched, a failed save the file. Only regular files are
    // read or written, and every message about a file names it.
    bool SaveToFile(const QString& path, bool fixed, const QString& password, Prompter& prompter) const;
    bool LoadFromFile(const QString& path, QString& password, bool& fixed, Prompter& prompter);
    // The generation (0 or 1) of the configuration a file holds; none when it cannot be loaded.
    static std::optional<int> FileGeneration(const QString& path);
    // The bytes of a configuration file and back; both raise KavorError. FileData writes only what loads
    // back as this very store (CheckLoadsBack): it refuses a store with "Недопустимое значение параметра '"
    // and the caption of the first parameter whose value a load would refuse, nothing written.
    QByteArray FileData(bool fixed, const QString& password) const;
    void TakeFileData(const QByteArray& data, QString& password, bool& fixed);
    // The invariant of configuration files: `data` loads into a new store with this store's generation,
    // every value and level a file keeps, `fixed` and `password`. Raises KavorError naming the first
    // parameter that would come back otherwise.
    void CheckLoadsBack(const QByteArray& data, bool fixed, const QString& password) const;
    // Why the password panel refuses a password: more than the 15 characters a file keeps, a control
    // character, or a character outside the code page. Empty when it takes it.
    static QString PasswordFault(const QString& password);
    // One line of a file's body, without its line break: the level digit, the code, "=" and the value. A text
    // that has not that form (or a level outside 0..2) parses as nothing.
    static QString BodyLineText(const TConfigLine& line);
    static std::optional<TConfigLine> ParseBodyLine(const QString& text);
    // Takes one line of a file's body as a load does: a value SetValue accepts, or the single blank a store
    // holds for an empty value (which SetValue refuses for numbers and addresses). False changes nothing.
    bool TakeFileLine(const QString& code, const QString& value, int level);

    // First-generation memory image. Both raise KavorError("Недопустимая конфигурация") for the second
    // generation. ToImage writes the layout of ImageLayoutVersion and returns false on the first value
    // its field cannot hold.
    void FromImage(bool fromDevice, const quint8* mainBlock, int version, const quint8* simByte,
                   const quint8* extBlock);
    bool ToImage(quint8* mainBlock, quint8* extBlock, quint8* simByte) const;
    // The built-in default configuration of the first generation.
    void LoadDefaultImage();

    // Second-generation commands: base codes to read, a reply's value text into the store, and the
    // "BASE=value" lines to write. GetWriteList raises KavorError for an identifier or bit value that
    // does not convert.
    void GetReadCodes(QStringList& list) const;
    bool ApplyReply(const QString& code, QString reply);
    void GetWriteList(QStringList& list) const;

private:
    // Every coded row of the generation, blank, at level 0, in catalogue order.
    void resetLines(int type);
    // The line of a code, ignoring case; -1 when there is none.
    int indexOf(const QString& code) const;
    void appendLine(const TConfigLine& line);
    // Assigns a value the way the device and image decoders do: an empty value becomes a single blank,
    // a missing line is appended at level 0, an existing line keeps its level.
    void assignValue(const QString& code, const QString& value);

    QList<TConfigLine> m_lines;
    // Line positions by upper-case code: every value taken from a file, an image or a device is looked up.
    QHash<QString, int> m_index;
    int m_deviceType = 0;
};
