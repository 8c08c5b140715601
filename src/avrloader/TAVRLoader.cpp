/*
 * Drives a chip programmer on a serial port using short command strings, each answered by a CR
 * byte or by data. A chip type selects a section of the bundled ChipTable.ini resource, which
 * supplies sizes, page count, signature, device code, polling byte and fuse bit positions. Each
 * operation opens the port on demand, enters programming mode, compares the signature, transfers
 * data with progress callbacks, and leaves programming mode. A KavorError during an operation
 * leaves programming mode if it can, closes the port and is rethrown. The baud rate is a
 * file-level value shared by every loader.
 */
#include "avrloader/TAVRLoader.h"

#include "avrloader/IntelHex.h"
#include "platform/KavorError.h"
#include "platform/Text.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <vector>

namespace {

constexpr quint8 CR = 0x0D;
constexpr int readIntervalMs = 500;
// Read timeouts grow with the reply length. For example, a 50-byte reply gets 20 * 50 + 500 = 1500
// ms.
constexpr int readMsPerByte = 20;
constexpr int readExtraMs = 500;
constexpr int writeMsPerByte = 1;
constexpr int writeExtraMs = 50;
constexpr int pageCommitPauseMs = 30;
constexpr int erasePauseMs = 200;
constexpr int fusePauseMs = 30;
// A pause is slept in slices this long, with the wait handler called after each.
constexpr int pauseSliceMs = 10;

// Shared by all instances. SetBaudRate closes only the loader it is called on, and the new rate
// applies at the next open.
int g_baudRate = 19200;

// Maps a chip type to the name of its section in the chip table.
struct SectionEntry {
    TChipType type;
    const char* name;
};

// Searched in order; the list ends with the name of "no chip", which names no section.
constexpr SectionEntry sectionNames[] = {
    {ct90S1200, "90S1200"},    {ct90S2313, "90S2313"}, {ct90S2323, "90S2323"},   {ct90S2333, "90S2333"},
    {ct90S2343, "90S2343"},    {ct90S4414, "90S4414"}, {ct90S4433, "90S4433"},   {ct90S4434, "90S4434"},
    {ct90S8515, "90S8515"},    {ct90S8535, "90S8535"}, {ctMEGA103, "MEGA103"},   {ctMEGA16, "MEGA16"},
    {ctMEGA161, "MEGA161"},    {ctMEGA162, "MEGA162"}, {ctMEGA163, "MEGA163"},   {ctMEGA168, "MEGA168"},
    {ctMEGA169, "MEGA169"},    {ctMEGA128, "MEGA128"}, {ctMEGA2561, "MEGA2561"}, {ctMEGA1281, "MEGA1281"},
    {ct90CAN128, "90CAN128"},  {ctMEGA32, "MEGA32"},   {ctMEGA323, "MEGA323"},   {ctMEGA328, "MEGA328"},
    {ctMEGA328P, "MEGA328P"},  {ctMEGA48, "MEGA48"},   {ctMEGA64, "MEGA64"},     {ct90USB64, "90USB64"},
    {ct90USB128, "90USB128"},  {ctMEGA8, "MEGA8"},     {ctMEGA88, "MEGA88"},     {ctMEGA8515, "MEGA8515"},
    {ctMEGA8535, "MEGA8535"},  {ctTINY12, "TINY12"},   {ctTINY13, "TINY13"},     {ctTINY2313, "TINY2313"},
    {ctTINY15L, "TINY15L"},    {ctTINY26, "TINY26"},   {ctTINY25, "TINY25"},     {ctTINY45, "TINY45"},
    {ct89S8252, "89S8252"},    {ct89S53, "89S53"},     {ct89S52, "89S52"},       {ct89S51, "89S51"},
    {ct17C65, "17C65"},        {ct17C128, "17C128"},   {ct17C256, "17C256"},     {ct17C512, "17C512"},
    {ct17C010, "17C010"},      {ct17C020, "17C020"},   {ct17C002, "17C002"},     {ctMEGA644, "MEGA644"},
    {ctTINY87, "TINY87"},      {ctTINY167, "TINY167"}, {ctMEGA1284, "MEGA1284"}, {ctMEGA1284P, "MEGA1284P"},
    {ctUnknown, "Неизвестно"},
};

// Indexed by TFuseItem up to fSELFPRGEN.
constexpr const char* fuseNames[] = {
    "FSTRT",   "BLB12",   "BLB11",   "BLB02",   "BLB01", "LB2",    "LB1",    "RCEN",   "CKSEL0",
    "CKSEL1",  "CKSEL2",  "CKSEL3",  "SUT0",    "SUT1",  "BODEN",  "BODLEV", "BOOTRS", "BOOTSZ0",
    "BOOTSZ1", "CKOPT",   "JTAGEN",  "OCDEN",   "WDTON", "M103C",  "RSTDIS", "SPIEN",  "PLLCK",
    "EESAVE",  "BODLEV0", "BODLEV1", "BODLEV2", "CKOUT", "CKDIV8", "DWEN",   "HWBE",   "SELFPRGEN",
};
// One name per TFuseItem keeps the index in GetFuseName in range.
static_assert(std::size(fuseNames) == fEND);

// The fuse and lock bytes in the order they are written and read, with the chip instructions for each.
struct FuseByte {
    // writeSelector is the third byte of the four-byte write command. read1 and read2 are the
    // second and third bytes of the read command.
    quint8 writeSelector;
    quint8 read1;
    quint8 read2;
    const char* readFailure;
};
constexpr FuseByte fuseBytes[] = {
    {0xA0, 0x50, 0x00, "Нет ответа от программатора (read fuse low byte)"},
    {0xA8, 0x58, 0x08, "Нет ответа от программатора (read fuse high byte)"},
    {0xA4, 0x50, 0x08, "Нет ответа от программатора (read extended fuse byte)"},
    {0xE0, 0x58, 0x00, "Нет ответа от программатора (read lock bits)"},
};

[[noreturn]] void fail(const char* text) {
    throw KavorError(QString::fromUtf8(text));
}

// Bit of a fuse position (bits 0-2 bit number, bits 4-5 byte) in the four bytes read or written as one value.
int fuseBit(int position) {
    // For example, position 0x13 (byte 1, bit 3) maps to bit 11.
    return ((position >> 4) & 3) * 8 + (position & 7);
}

} // namespace

// Takes ownership of the port, which stays closed until an operation needs it.
TAVRLoader::TAVRLoader(std::unique_ptr<SerialPort> port) : m_port(std::move(port)) {}

// Errors are swallowed here because an exception leaving a destructor would terminate the program.
TAVRLoader::~TAVRLoader() {
    try {
        SetActive(false);
    } catch (const KavorError&) {
        // The port is closed all the same; nobody is left to tell.
    }
}

void TAVRLoader::SetActive(bool active) {
    if (active == m_active)
        return;
    if (active) {
        open();
        return;
    }
    // Programming mode is left before the port closes. The port is closed on both the success path
    // and the failure path.
    try {
        SetProgramming(false);
    } catch (const KavorError&) {
        closePort();
        throw;
    }
    closePort();
}

void TAVRLoader::open() {
    if (!m_port->open(m_portName))
        ThrowLastError(QStringLiteral("Открытие ") + m_portName + QStringLiteral(" - "));
    try {
        // Any failure after the port opens closes it again, so m_active stays false.
        if (!m_port->setLineSettings(g_baudRate) || !m_port->setDtr(false) || !m_port->setRts(true))
            ThrowLastError(QStringLiteral("Параметры ") + m_portName + QStringLiteral(" - "));
        m_port->clearError();
        // The chip table is loaded on the first successful open. A missing resource also closes
        // the port.
        CheckFeatureLoaded();
    } catch (const KavorError&) {
        m_port->close();
        throw;
    }
    m_active = true;
}

void TAVRLoader::closePort() {
    // Only resets the flags; no command to leave programming mode is sent.
    m_programming = false;
    m_port->close();
    m_active = false;
}

// Used after a failure: tries to leave programming mode, ignores a second error so that the first
// one is reported, and then closes the port.
void TAVRLoader::abandon() {
    try {
        SetProgramming(false);
    } catch (const KavorError&) {
        // The first failure is the one to report.
    }
    closePort();
}

// The operation's result is passed through. A KavorError abandons the session and is rethrown
// unchanged.
template <typename Operation> auto TAVRLoader::guarded(Operation operation) {
    try {
        return operation();
    } catch (const KavorError&) {
        abandon();
        throw;
    }
}

void TAVRLoader::SetPortName(const QString& name) {
    if (name == m_portName)
        return;
    // The port closes before the name changes; the next open uses the new name.
    SetActive(false);
    m_portName = name;
}

int TAVRLoader::GetBaudRate() {
    return g_baudRate;
}

void TAVRLoader::SetBaudRate(int baudRate) {
    if (baudRate == g_baudRate)
        return;
    SetActive(false);
    g_baudRate = baudRate;
}

void TAVRLoader::SetUccType(TUccType type) {
    if (type == m_uccType)
        return;
    // The device code sent when entering programming mode depends on this type, so the current
    // session ends first.
    SetProgramming(false);
    m_uccType = type;
}

void TAVRLoader::SetEraseBeforeWrite(bool erase) {
    if (erase == m_eraseBeforeWrite)
        return;
    SetProgramming(false);
    m_eraseBeforeWrite = erase;
}

void TAVRLoader::SetFuses(const TFuses& fuses) {
    if (fuses == m_fuses)
        return;
    SetProgramming(false);
    m_fuses = fuses;
}

void TAVRLoader::SetProgramming(bool on) {
    if (on == m_programming)
        return;
    try {
        if (!m_active)
            open();
        if (on) {
            // Bit 0x10 of TYPE2 is set for ut5v and cleared otherwise. For example, TYPE2 0x23
            // gives 0x33 for ut5v and 0x23 for any other type.
            const quint8 deviceCode = m_uccType == ut5v ? (m_type2 | 0x10) : (m_type2 & ~0x10);
            const auto busy = static_cast<quint8>(m_table.readInteger(m_section, QStringLiteral("BUSY"), 0));
            // The entry steps run in a fixed order, each needing a CR reply: device type, enter
            // (with an 800 ms wait), polling byte (with a 500 ms wait), then 'x'.
            if (!acknowledged({'T', deviceCode}))
                fail("Нет ответа от программатора (установка типа)");
            if (!acknowledged({'P'}, 800))
                fail("Нет ответа от программатора  (вход в программирование)");
            if (!acknowledged({'B', busy}, 500))
                fail("Нет ответа от программатора  (загрузка байта полинга)");
            if (!acknowledged({'x'}))
                fail("Нет ответа от программатора (индикация)");
        } else {
            // The replies to the leave commands are not checked. Only a port write or read error
            // can make leaving fail.
            quint8 reply = 0;
            exchange(reinterpret_cast<const quint8*>("L"), 1, &reply, 1, 500);
            exchange(reinterpret_cast<const quint8*>("y"), 1, &reply, 1, 0);
        }
        // The flag changes only after the whole sequence succeeds; any failure closes the port
        // instead.
        m_programming = on;
    } catch (const KavorError&) {
        closePort();
        throw;
    }
}

void TAVRLoader::ThrowLastError(const QString& prefix) const {
    throw KavorError(prefix + m_port->errorText());
}

// Writes the command, waits delayMs while calling the wait handler, and then reads up to replyLen
// bytes. It returns the count actually received, which can be short. A write or read error throws.
int TAVRLoader::exchange(const quint8* cmd, int cmdLen, quint8* reply, int replyLen, int delayMs) {
    if (m_port->write(reinterpret_cast<const char*>(cmd), cmdLen, writeMsPerByte * cmdLen + writeExtraMs) != cmdLen)
        ThrowLastError(QStringLiteral("Запись ") + m_portName + QStringLiteral(" - "));
    pause(delayMs);
    const qint64 got =
        m_port->read(reinterpret_cast<char*>(reply), replyLen, readMsPerByte * replyLen + readExtraMs, readIntervalMs);
    if (got < 0)
        ThrowLastError(QStringLiteral("Чтение ") + m_portName + QStringLiteral(" - "));
    return int(got);
}

bool TAVRLoader::ExecuteCmd(const quint8* cmd, int cmdLen, quint8* reply, int replyLen, int delayMs) {
    return exchange(cmd, cmdLen, reply, replyLen, delayMs) == replyLen;
}

bool TAVRLoader::acknowledged(std::initializer_list<quint8> cmd, int delayMs) {
    quint8 reply = 0;
    // True only when exactly one byte arrives and that byte is CR.
    return ExecuteCmd(cmd.begin(), int(cmd.size()), &reply, 1, delayMs) && reply == CR;
}

void TAVRLoader::setAddress(int address, const char* failure) {
    // Only the low 16 bits are sent, high byte first. For example, 0x1234 sends 'A', 0x12, 0x34.
    if (!acknowledged({'A', quint8(address >> 8), quint8(address)}))
        fail(failure);
}

void TAVRLoader::progress(int maxPosition, int curPosition) {
    if (m_onProgress)
        m_onProgress(*this, maxPosition, curPosition);
}

void TAVRLoader::pause(int ms) {
    // For example, 30 ms sleeps in three 10 ms slices and calls m_onWait after each. Zero ms does
    // not sleep at all.
    const QDeadlineTimer end(ms);
    for (qint64 left = end.remainingTime(); left > 0; left = end.remainingTime()) {
        QThread::msleep(ulong(qMin<qint64>(left, pauseSliceMs)));
        if (m_onWait)
            m_onWait();
    }
}

QString TAVRLoader::GetVersion() {
    try {
        if (!m_active)
            open();
        std::vector<quint8> reply(50, 0);
        // The version text ends at the first zero byte, or after 50 bytes, and is decoded by
        // FromCp1251.
        const int got = exchange(reinterpret_cast<const quint8*>("SF"), 2, reply.data(), int(reply.size()), 0);
        if (got == 0 || reply[0] == 0)
            fail("Нет ответа от программатора (Чтение версии)");
        const auto end = std::find(reply.begin(), reply.end(), 0);
        return FromCp1251(reinterpret_cast<const char*>(reply.data()), int(end - reply.begin()));
    } catch (const KavorError&) {
        closePort();
        throw;
    }
}

QString TAVRLoader::GetSignatureReal() {
    // Returns empty when the port is closed or the signature is ignored. preamble enters
    // programming mode first, so the port is open there.
    if (!m_active || m_ignoreSignature)
        return QString();
    try {
        const bool wasProgramming = m_programming;
        SetProgramming(true);
        quint8 reply[3] = {};
        if (!ExecuteCmd(reinterpret_cast<const quint8*>("s"), 1, reply, 3, 0))
            fail("Нет ответа от программатора (чтение сигнатуры)");
        SetProgramming(wasProgramming);
        // The bytes print in reverse order of arrival. For example, a reply of 01 02 03 gives
        // "030201".
        return QStringLiteral("%1%2%3")
            .arg(reply[2], 2, 16, QLatin1Char('0'))
            .arg(reply[1], 2, 16, QLatin1Char('0'))
            .arg(reply[0], 2, 16, QLatin1Char('0'))
            .toUpper();
    } catch (const KavorError&) {
        closePort();
        throw;
    }
}

void TAVRLoader::preamble(int memorySize) {
    // Checks run in order: a chip type is set, the memory exists, programming mode is entered, and
    // the signature matches the table's SIGN value ("0" if the key is absent).
    if (m_chipType == ctUnknown)
        fail("Тип микросхемы не установлен");
    if (memorySize == 0)
        fail("Микросхема не имеет памяти указанного типа");
    SetProgramming(true);
    if (!m_ignoreSignature && GetSignatureReal() != GetSignatureTemplate())
        fail("Тип микросхемы указан неверно");
}

int TAVRLoader::ReadEEPROM(quint8* buffer, int count) {
    return guarded([&] {
        const int size = GetSizeEEPROM();
        // Reads no more than the chip holds. Progress is reported every 16 bytes.
        const int total = qMin(count, size);
        progress(total, 0);
        preamble(size);
        // The address is sent only once, before the loop.
        setAddress(0, "Нет ответа от программатора (установка адреса)");
        for (int i = 0; i < total; ++i) {
            if (i % 16 == 0)
                progress(total, i);
            if (!ExecuteCmd(reinterpret_cast<const quint8*>("d"), 1, buffer + i, 1, 0))
                fail("Нет ответа от программатора (чтение)");
        }
        progress(total, total);
        SetProgramming(false);
        return total;
    });
}

int TAVRLoader::WriteEEPROM(const quint8* buffer, int count, int address) {
    return guarded([&] {
        progress(count, 0);
        preamble(GetSizeEEPROM());
        setAddress(address, "Нет ответа от программатора (установка адреса)");
        // A count of 0 sends no data but still enters and leaves programming mode.
        for (int p = 0; p < count; ++p) {
            if (p % 16 == 0)
                progress(count, p);
            if (!acknowledged({'D', buffer[p]}))
                fail("Ошибка записи");
        }
        progress(count, count);
        SetProgramming(false);
        return count;
    });
}

int TAVRLoader::ReadFlash(quint8* buffer, int count) {
    return guarded([&] {
        const int size = GetSizeFlash();
        const int total = qMin(count, size);
        progress(total, 0);
        preamble(size);
        setAddress(0, "Нет ответа от программатора (установка адреса)");
        const quint8 read = 'R';
        int n = 0;
        // Flash is read by words. In word mode one 'R' returns both bytes; otherwise two 'R'
        // commands return the high byte and then the low byte. For example, with total 5 the loop
        // runs at n = 0, 2 and 4, skips buffer[5], and returns min(6, 5) = 5.
        for (; n < total; n += 2) {
            if (n % 16 == 0)
                progress(total, n);
            quint8 bytes[2] = {};
            const bool arrived = wordMode()
                                     ? ExecuteCmd(&read, 1, bytes, 2, 0)
                                     : ExecuteCmd(&read, 1, &bytes[1], 1, 0) && ExecuteCmd(&read, 1, bytes, 1, 0);
            if (!arrived)
                fail("Нет ответа от программатора (чтение)");
            // The programmer sends a word high byte first; the low byte belongs at the even address.
            buffer[n] = bytes[1];
            if (n + 1 < count)
                buffer[n + 1] = bytes[0];
        }
        progress(total, total);
        SetProgramming(false);
        return qMin(n, count);
    });
}

int TAVRLoader::WriteFlash(const quint8* buffer, int count) {
    return guarded([&] {
        const int size = GetSizeFlash();
        const int pages = GetPages();
        // PAGES holds one less than the page count. For example, size 8192 with PAGES 127 gives
        // 64-byte pages. PAGES 0 treats all of flash as one page with no commit step.
        const int pageSize = size / (pages + 1);
        const auto pageStarts = [&] {
            std::vector<int> starts;
            // Pages whose bytes below count are all 0xFF are skipped.
            for (int start = 0; start <= pages * pageSize && start < count; start += pageSize) {
                if (!std::all_of(buffer + start, buffer + qMin(start + pageSize, count),
                                 [](quint8 b) { return b == 0xFF; }))
                    starts.push_back(start);
            }
            return starts;
        }();
        // The progress counts the bytes sent, so that skipped pages do not show as time passing.
        const int total = int(pageStarts.size()) * pageSize;
        progress(total, 0);
        preamble(size);
        // Erasing comes after preamble. ChipErase restores the programming mode it found, so the
        // session stays open.
        if (m_eraseBeforeWrite)
            ChipErase();
        int sent = 0;
        for (const int start : pageStarts) {
            // In word mode the address counts words, so byte offset 128 is sent as 64.
            const int pageAddress = wordMode() ? start / 2 : start;
            setAddress(pageAddress, "Ошибка установки адреса");
            for (int j = 0; j < pageSize; ++j) {
                if (j % 8 == 0)
                    progress(total, sent + j);
                const int p = start + j;
                const quint8 value = p < count ? buffer[p] : 0xFF;
                // In word mode, bytes at even positions in the page use 'c' and bytes at odd
                // positions use 'C'; otherwise every byte uses 'C'. Bytes past count are padded
                // with 0xFF.
                if (!acknowledged({quint8(wordMode() && j % 2 == 0 ? 'c' : 'C'), value}))
                    fail("Ошибка записи данных");
            }
            sent += pageSize;
            // Paged chips re-send the page address and then commit with 'm', followed by a 30 ms
            // pause.
            if (pages != 0) {
                setAddress(pageAddress, "Ошибка установки адреса");
                if (!acknowledged({'m'}))
                    fail("Ошибка записи");
                pause(pageCommitPauseMs);
            }
        }
        progress(total, total);
        SetProgramming(false);
        return 0;
    });
}

void TAVRLoader::ChipErase() {
    guarded([&] {
        // The previous mode is restored, so WriteFlash and WriteFuse can call this without ending
        // their session.
        const bool wasProgramming = m_programming;
        SetProgramming(true);
        if (!acknowledged({'e'}))
            fail("Ошибка при стирании");
        pause(erasePauseMs);
        SetProgramming(wasProgramming);
    });
}

void TAVRLoader::WriteFuse() {
    guarded([&] {
        // Fuse bytes written for no chip could set clock or reset fuses the attached chip cannot live with.
        if (m_chipType == ctUnknown)
            fail("Тип микросхемы не установлен");
        // Every bit starts at 1, and each item set in m_fuses clears its bit. For example, a set
        // item at position 0x13 clears bit 11, so byte 1 goes out as 0xF7. Items with no position
        // in the table leave their bits at 1.
        quint32 value = 0xFFFFFFFF;
        for (int item = fFSTRT; item < fEND; ++item) {
            const int position = GetFuseNum(GetFuseName(TFuseItem(item)));
            if (m_fuses.test(item) && position != -1)
                value &= ~(quint32(1) << fuseBit(position));
        }
        SetProgramming(true);
        if (m_eraseBeforeWrite)
            ChipErase();
        // Byte i is bits 8i to 8i+7, written in fuseBytes order with a 30 ms wait before each
        // reply.
        for (int i = 0; i < 4; ++i) {
            if (!acknowledged({';', 0xAC, fuseBytes[i].writeSelector, 0x00, quint8(value >> (8 * i))}, fusePauseMs))
                fail("Нет ответа от программатора (write fuse & lock bytes)");
        }
        SetProgramming(false);
    });
}

void TAVRLoader::ReadFuse() {
    guarded([&] {
        SetProgramming(true);
        quint32 value = 0;
        for (int i = 0; i < 4; ++i) {
            const quint8 cmd[] = {':', fuseBytes[i].read1, fuseBytes[i].read2, 0x00};
            quint8 reply[2] = {};
            // The reply must be the data byte followed by CR.
            if (!ExecuteCmd(cmd, 4, reply, 2, fusePauseMs) || reply[1] != CR)
                fail(fuseBytes[i].readFailure);
            value |= quint32(reply[0]) << (8 * i);
        }
        SetProgramming(false);
        // An item is set when its bit reads 0. Items with no position in the table stay cleared.
        m_fuses.reset();
        for (int item = fFSTRT; item < fEND; ++item) {
            const int position = GetFuseNum(GetFuseName(TFuseItem(item)));
            if (position != -1 && (value & (quint32(1) << fuseBit(position))) == 0)
                m_fuses.set(item);
        }
    });
}

quint8 TAVRLoader::SPI(quint8 value) {
    quint8 cmd[] = {'u', value};
    bool arrived = false;
    try {
        if (!m_active)
            open();
        // The command array is reused for the reply, so cmd[0] ends up holding the returned byte.
        // If no reply arrives, the port stays open.
        arrived = ExecuteCmd(cmd, 2, cmd, 1, 0);
    } catch (const KavorError&) {
        closePort();
        throw;
    }
    if (!arrived)
        fail("Нет ответа от программатора (SPI)");
    return cmd[0];
}

int TAVRLoader::ReadEEPROM(QStringList& hexText) {
    hexText.clear();
    const int size = GetSizeEEPROM();
    if (size == 0)
        return 0;
    // The buffer is filled with 0xFF, so any bytes that are not read appear erased in the hex
    // text.
    std::vector<quint8> buffer(size, 0xFF);
    ReadEEPROM(buffer.data(), size);
    BinToHex(hexText, buffer.data(), size, 0);
    // Returns 0 whatever was read, unlike the flash version, which returns the byte count.
    return 0;
}

int TAVRLoader::ReadFlash(QStringList& hexText) {
    hexText.clear();
    const int size = GetSizeFlash();
    if (size == 0)
        return 0;
    std::vector<quint8> buffer(size, 0xFF);
    const int read = ReadFlash(buffer.data(), size);
    BinToHex(hexText, buffer.data(), size, 0);
    return read;
}

int TAVRLoader::WriteEEPROM(const QStringList& hexText) {
    const int size = GetSizeEEPROM();
    if (size == 0)
        return 0;
    std::vector<quint8> buffer(size, 0xFF);
    int low = 0;
    int high = 0;
    // Only the span from the lowest to the highest data address is written, starting at low. For
    // example, data at 0x10..0x1F writes 16 bytes at 0x10.
    HexToBin(hexText, buffer.data(), size, &low, &high);
    if (high < low)
        return 0;
    return WriteEEPROM(buffer.data() + low, high - low + 1, low);
}

int TAVRLoader::WriteFlash(const QStringList& hexText) {
    const int size = GetSizeFlash();
    if (size == 0)
        return 0;
    std::vector<quint8> buffer(size, 0xFF);
    HexToBin(hexText, buffer.data(), size);
    // The whole buffer is passed, and WriteFlash skips pages that stay 0xFF.
    return WriteFlash(buffer.data(), size);
}

void TAVRLoader::CheckFeatureLoaded() {
    // The table is loaded once per loader and kept across port closes.
    if (m_tableLoaded)
        return;
    QFile file(QStringLiteral(":/avrloader/ChipTable.ini"));
    if (!file.open(QIODevice::ReadOnly))
        fail("Отсутствует описание типов");
    m_table.setLines(QString::fromLatin1(file.readAll()).split(u'\n'));
    m_tableLoaded = true;
}

QString TAVRLoader::GetSectionName(TChipType type) {
    for (const SectionEntry& entry : sectionNames) {
        if (entry.type == type)
            return QString::fromUtf8(entry.name);
    }
    return QString();
}

QString TAVRLoader::GetFuseName(TFuseItem item) {
    return item >= fFSTRT && item < fEND ? QString::fromLatin1(fuseNames[item]) : QString();
}

void TAVRLoader::SetChipType(TChipType type) {
    if (type == m_chipType)
        return;
    SetProgramming(false);
    CheckFeatureLoaded();
    // A type with no table section resets to ctUnknown. The size getters then return 0, GetFuseNum
    // returns -1 and the signature template is empty.
    const QString section = type == ctUnknown ? QString() : GetSectionName(type);
    if (!section.isEmpty() && m_table.sectionExists(section)) {
        m_chipType = type;
        m_section = section;
        m_type2 = static_cast<quint8>(m_table.readInteger(section, QStringLiteral("TYPE2"), 0));
    } else {
        m_chipType = ctUnknown;
        m_section.clear();
        m_type2 = 0;
    }
}

int TAVRLoader::GetSizeFlash() const {
    // Returns 0 when no chip is set or the key is absent, which makes preamble refuse the
    // operation.
    return m_chipType == ctUnknown ? 0 : m_table.readInteger(m_section, QStringLiteral("SIZEF"), 0);
}

int TAVRLoader::GetSizeEEPROM() const {
    return m_chipType == ctUnknown ? 0 : m_table.readInteger(m_section, QStringLiteral("SIZEE"), 0);
}

int TAVRLoader::GetPages() const {
    return m_chipType == ctUnknown ? 0 : m_table.readInteger(m_section, QStringLiteral("PAGES"), 0);
}

QString TAVRLoader::GetSignatureTemplate() const {
    return m_chipType == ctUnknown ? QString()
                                   : m_table.readString(m_section, QStringLiteral("SIGN"), QStringLiteral("0"));
}

int TAVRLoader::GetFuseNum(const QString& name) const {
    return m_chipType == ctUnknown ? -1 : m_table.readInteger(m_section, name, -1);
}
