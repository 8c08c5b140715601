/*
 * Converts configuration fields between text and device bytes, and scrambles data blocks. Phones
 * are stored as one digit code per byte padded with 0xFF; addresses as four bytes, all zero for
 * none; identifiers as four digit codes. ScrambleBlock() chains each byte with earlier plain bytes
 * through ScrambleByte() and appends a checksum, which UnscrambleBlock() undoes and checks. The
 * byte scrambler can be undone because the table is checked at compile time to be a permutation.
 */
#include "config/Gadgets.h"

#include "platform/Text.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#endif

namespace {

// The scrambler's constants. Every configuration file and every stored firmware image ever written
// depends on them: never change them.
constexpr std::array<quint8, 16> NibbleTable = {3, 1, 14, 6, 9, 4, 0, 2, 12, 8, 13, 10, 11, 5, 7, 15};
constexpr quint8 KeyA = 0x81;
constexpr quint8 KeyB = 0x3C;

constexpr std::array<quint8, 16> invertTable(const std::array<quint8, 16>& table) {
    std::array<quint8, 16> inverse{};
    for (int i = 0; i < 16; ++i)
        inverse[table[i]] = quint8(i);
    return inverse;
}

constexpr std::array<quint8, 16> InverseNibbleTable = invertTable(NibbleTable);

constexpr bool isPermutation(const std::array<quint8, 16>& table) {
    std::array<bool, 16> seen{};
    for (quint8 v : table) {
        if (v > 15 || seen[v])
            return false;
        seen[v] = true;
    }
    return true;
}

static_assert(isPermutation(NibbleTable), "NibbleTable must be a permutation of 0..15");
static_assert(KeyA != KeyB, "the two keys must differ");

quint8 substitute(quint8 v, const std::array<quint8, 16>& table) {
    // Each half of the byte is replaced on its own, so 16 entries cover all 256 values.
    return quint8(table[v >> 4] << 4 | table[v & 0x0F]);
}

quint8 rotateRight(quint8 v) {
    // A one-bit rotation: 0x01 becomes 0x80, and rotateLeft() turns it back.
    return quint8(v >> 1 | v << 7);
}
quint8 rotateLeft(quint8 v) {
    return quint8(v << 1 | v >> 7);
}

int phoneDigitCode(QChar c) {
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    switch (c.unicode()) {
    case u'*':
        return 11;
    case u'#':
        return 12;
    case u'W':
        return 15;
    default:
        return -1;
    }
}

// Upper-casing lets a lowercase 'w' pass as 'W'.
QString normalizedPhone(const QString& text) {
    return TrimBlanks(text.toUpper());
}

int hexDigit(QChar c) {
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

} // namespace

bool PhoneToDigits(const QString& text, quint8* buf, int size) {
    const QString t = normalizedPhone(text);
    // The 0xFF fill comes first, so every byte after the last digit stays 0xFF for DigitsToPhone()
    // to stop at. On false, the buffer may still hold the digits before the bad character.
    std::memset(buf, 0xFF, size_t(size));
    // At most size - 1 characters are allowed, so at least one 0xFF byte ends the digits: with
    // size 5, "12*" gives 1, 2, 11, 0xFF, 0xFF.
    if (t.size() > size - 1)
        return false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const int code = phoneDigitCode(t.at(i));
        if (code < 0)
            return false;
        buf[i] = quint8(code);
    }
    return true;
}

bool IsValidPhone(const QString& text, int size) {
    const QString t = normalizedPhone(text);
    return t.size() <= size - 1 && std::all_of(t.begin(), t.end(), [](QChar c) { return phoneDigitCode(c) >= 0; });
}

QString DigitsToPhone(const quint8* bytes, int count) {
    QString text;
    for (int i = 0; i < count; ++i) {
        const quint8 b = bytes[i];
        // Any value above 15, such as the 0xFF padding, ends the number.
        if (b > 15)
            break;
        if (b == 15)
            text += u'W';
        else if (b == 11)
            text += u'*';
        else if (b == 12)
            text += u'#';
        else
            text += QChar(0x30 + b);
    }
    return text;
}

bool TextToAddress(const QString& text, quint8* buf) {
    // Empty text means no address: four zero bytes, which AddressToText() turns back into empty
    // text.
    if (text.isEmpty()) {
        if (buf)
            std::memset(buf, 0, 4);
        return true;
    }
    QString rest = text;
    for (int part = 0; part < 4; ++part) {
        QString piece;
        if (part < 3) {
            const qsizetype dot = rest.indexOf(u'.');
            if (dot < 0)
                return false;
            piece = rest.left(dot);
            rest.remove(0, dot + 1);
        } else {
            piece = rest;
        }
        const int n = DecimalNumber(piece);
        if (n < 0 || n > 255)
            return false;
        // A null buffer only checks the text.
        if (buf)
            buf[part] = quint8(n);
    }
    return true;
}

QString AddressToText(const quint8* bytes) {
    if (!bytes[0] && !bytes[1] && !bytes[2] && !bytes[3])
        return {};
    return QStringLiteral("%1.%2.%3.%4").arg(bytes[0]).arg(bytes[1]).arg(bytes[2]).arg(bytes[3]);
}

bool TextToIdent(const QString& text, quint8* buf) {
    if (buf)
        std::memset(buf, 0, 4);
    if (text.isEmpty())
        return true;
    const int x = IdentNumber(text);
    if (x < 0)
        return false;
    if (buf) {
        for (int i = 0; i < 4; ++i) {
            // Four hex digits, high first, one per byte, with 0 stored as 10: "12A0" gives 1, 2,
            // 10, 10.
            const int digit = (x >> (12 - 4 * i)) & 0x0F;
            buf[i] = quint8(digit ? digit : 10);
        }
    }
    return true;
}

QString IdentToText(const quint8* bytes) {
    // Each byte is read as a signed digit code and yields one 8-bit character, so any pattern reads back
    // as some text.
    char chars[4];
    for (int i = 0; i < 4; ++i) {
        const int v = qint8(bytes[i]);
        // Code 10 reads as '0' and 11 to 15 as 'B' to 'F', so "12A0" stored by TextToIdent() reads
        // back as "1200".
        const int code = v <= 9 ? 0x30 + v : v == 10 ? '0' : 0x37 + v;
        chars[i] = char(code & 0xFF);
    }
    return FromCp1251(chars, 4);
}

int TakeNumber(QString& text) {
    const qsizetype comma = text.indexOf(u',');
    QString piece;
    if (comma >= 0) {
        piece = text.left(comma);
        text.remove(0, comma + 1);
    } else {
        piece = text;
        text.clear();
    }
    // "12, 7" returns 12 and leaves " 7"; the next call returns 7 and leaves empty text; a third
    // gives -1.
    return DecimalNumber(TrimBlanks(piece));
}

QString LastErrorText() {
#ifdef Q_OS_WIN
    const DWORD code = GetLastError();
    wchar_t buf[256];
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                        buf, DWORD(std::size(buf)), nullptr);
    // length is 0 when FormatMessageW fails, which gives empty text.
    return QString::fromWCharArray(buf, int(length));
#else
    const int code = errno;
    char buf[256] = {};
    // strerror_r comes in two flavours: XSI returns a status and fills the buffer, GNU returns the text.
    struct Pick {
        static const char* text(int status, const char* buffer) { return status == 0 ? buffer : ""; }
        static const char* text(const char* result, const char*) { return result; }
    };
    // Overload resolution on strerror_r's return type picks the flavour; a failing XSI call gives
    // empty text.
    const char* text = Pick::text(strerror_r(code, buf, sizeof buf), buf);
    return QString::fromLocal8Bit(text);
#endif
}

quint8 ScrambleByte(quint8 x) {
    quint8 v = x;
    for (int round = 0; round < 2; ++round) {
        v = substitute(v, NibbleTable) ^ KeyA;
        v = substitute(v, NibbleTable) ^ KeyB;
        v = rotateRight(v);
    }
    return v;
}

quint8 UnscrambleByte(quint8 y) {
    quint8 v = y;
    for (int round = 0; round < 2; ++round) {
        // Each round undoes the forward steps backwards: the rotation, then KeyB and the second
        // substitution, then KeyA and the first.
        v = rotateLeft(v) ^ KeyB;
        v = substitute(v, InverseNibbleTable) ^ KeyA;
        v = substitute(v, InverseNibbleTable);
    }
    return v;
}

bool ScrambleBlock(quint8* out, const quint8* in, int n) {
    // out must hold n + 1 bytes, the n scrambled ones and the checksum; below three bytes nothing
    // is written.
    if (n < 3)
        return false;
    out[0] = in[0];
    out[1] = ScrambleByte(in[0] ^ in[1]);
    out[2] = ScrambleByte(in[1] ^ in[2]);
    for (int i = 3; i < n; ++i)
        out[i] = ScrambleByte(in[1] ^ in[i] ^ in[i - 1]);
    // The checksum adds, modulo 256, the last plain byte and each scrambled byte after the first.
    quint8 sum = in[n - 1];
    for (int i = 1; i < n; ++i)
        sum += out[i];
    out[n] = ScrambleByte(sum);
    return true;
}

bool UnscrambleBlock(const quint8* in, quint8* out, int n) {
    if (n < 3)
        return false;
    out[0] = in[0];
    out[1] = UnscrambleByte(in[1]) ^ out[0];
    out[2] = UnscrambleByte(in[2]) ^ out[1];
    for (int i = 3; i < n; ++i)
        out[i] = UnscrambleByte(in[i]) ^ out[1] ^ out[i - 1];
    quint8 sum = out[n - 1];
    for (int i = 1; i < n; ++i)
        sum += in[i];
    // Returns false on a mismatch, though out is already filled by then.
    return UnscrambleByte(in[n]) == sum;
}

int DecimalNumber(const QString& text) {
    if (text.isEmpty())
        return -1;
    qint64 n = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return -1;
        n = n * 10 + (c.unicode() - u'0');
        // The check runs after each digit, in 64 bits, so "2147483648" and longer give -1 without
        // overflow; "007" gives 7.
        if (n > INT_MAX)
            return -1;
    }
    return int(n);
}

int IdentNumber(const QString& text) {
    // Exactly four hex digits of either case, so the result lies in 0 to 0xFFFF: "12a0" gives
    // 0x12A0.
    if (text.size() != 4)
        return -1;
    int x = 0;
    for (const QChar c : text) {
        const int digit = hexDigit(c);
        if (digit < 0)
            return -1;
        x = x * 16 + digit;
    }
    return x;
}
