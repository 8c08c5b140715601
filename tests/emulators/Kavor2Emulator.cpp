/*
 * Emulates the second-generation device's line protocol on the pseudo-terminal. parameters()
 * builds, once, a map of base codes from the catalogue rows flagged pfGen2. The constructor seeds
 * m_state with each code's fresh value and the status keys, overlays the state file, checks the
 * faults and starts serving. received() splits the incoming bytes into lines; execute() turns each
 * line into a reply under the mutex, and reply() sends it with the configured delay, noise and CR
 * LF. Accepted writes change m_state and rewrite the state file.
 */
#include "Kavor2Emulator.h"

#include "config/ParamTable.h"
#include "platform/Text.h"

#include <QFile>
#include <QList>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace {

// What the device knows of one base code: its rows in the second-generation catalogue.
struct Parameter {
    int kind = pkNumber;
    bool bits = false;
    // Counts the catalogue rows that share this base code, which is how many numbers a list value
    // may hold.
    int rows = 0;
};

const QMap<QString, Parameter>& parameters() {
    // Built on the first call and shared by later calls; rows without pfGen2, without a code, or
    // with a code starting with "#" are left out.
    static const QMap<QString, Parameter> known = [] {
        QMap<QString, Parameter> map;
        for (const TParamDesc* row = ParamTable; row->Name; ++row) {
            const QString code = row->code();
            if (!row->has(pfGen2) || code.isEmpty() || code.startsWith(u'#'))
                continue;
            // The base code is the part before the first "-", so "M20-3" counts as a row of "M20".
            // Kind and bit flag are taken from the last such row.
            Parameter& p = map[code.section(u'-', 0, 0)];
            p.kind = row->Kind;
            p.bits = row->has(pfBit);
            ++p.rows;
        }
        return map;
    }();
    return known;
}

// A fresh device: every list of numbers 0, no texts, no addresses, the identifier 1234.
QString initialValue(const Parameter& p) {
    switch (p.kind) {
    case pkText:
        return QString();
    case pkAddress:
        return QStringLiteral("0,0,0,0");
    case pkIdent:
        return QStringLiteral("1,2,3,4");
    default:
        // A list parameter with 3 rows starts as "0,0,0"; a bit parameter starts as a single "0".
        return p.bits ? QStringLiteral("0") : QStringList(p.rows, QStringLiteral("0")).join(u',');
    }
}

// The comma-separated decimal numbers of a value; empty when a field is not one.
QList<int> numbers(const QString& value) {
    QList<int> result;
    // One bad or negative field empties the whole result: "1, 2,x" gives an empty list, " 3,4"
    // gives 3 and 4. An empty value splits into one empty field, so it also gives an empty list.
    for (const QString& field : value.split(u',')) {
        bool ok = false;
        const int n = field.trimmed().toInt(&ok);
        if (!ok || n < 0)
            return {};
        result.append(n);
    }
    return result;
}

bool allAtMost(const QList<int>& values, int limit) {
    // An empty list passes.
    return std::all_of(values.begin(), values.end(), [limit](int n) { return n <= limit; });
}

// Whether the device takes `value` for a parameter: the wire form of its kind.
bool fits(const Parameter& p, const QString& value) {
    if (p.kind == pkText)
        return true;
    // "10,0,0,15" fits an address, but "10,0,0,256" does not. An identifier needs four numbers up
    // to 15, a bit parameter exactly one number of any size, and a list from one number up to its
    // row count.
    const QList<int> values = numbers(value);
    switch (p.kind) {
    case pkAddress:
        return values.size() == 4 && allAtMost(values, 255);
    case pkIdent:
        return values.size() == 4 && allAtMost(values, 15);
    default:
        return p.bits ? values.size() == 1 : !values.isEmpty() && values.size() <= p.rows;
    }
}

// A value of the parameter's wire form other than `value`: the first field moved on by one (within a nibble
// or a byte where the form limits it), a character added to a text.
QString otherValue(const Parameter& p, const QString& value) {
    if (p.kind == pkText)
        return value + u'X';
    QList<int> values = numbers(value);
    // A value that has no numbers becomes "1".
    if (values.isEmpty())
        return QStringLiteral("1");
    const int limit = p.kind == pkIdent ? 16 : p.kind == pkAddress ? 256 : 1 << 30;
    // "5,2" becomes "6,2". An identifier "15,1,2,3" wraps to "0,1,2,3", and an address field 255
    // wraps to 0.
    values[0] = (values[0] + 1) % limit;
    QStringList fields;
    for (int n : values)
        fields.append(QString::number(n));
    return fields.join(u',');
}

// Junk a line picks up on the way (a CR LF among it), which a reader must skip up to the "#".
const QByteArray Noise("\xFF\x00~\r\n\x7F", 6);

} // namespace

Kavor2Emulator::Kavor2Emulator(const Kavor2Options& options)
    : PseudoTerminalDevice(options.logPath), m_unplugAfterLines(options.unplugAfterLines),
      m_unplugged(options.unplugged), m_latencyUs(options.latencyUs), m_statePath(options.statePath) {
    // Every known base code starts in its fresh state; the status keys below and the state file
    // may then override it.
    for (auto it = parameters().begin(); it != parameters().end(); ++it)
        m_state.insert(it.key(), initialValue(it.value()));
    m_state.insert(QStringLiteral("#V"), QStringLiteral("Kavor-II v2.07"));
    m_state.insert(QStringLiteral("#J"), QStringLiteral("12.03.24 08:15 Включение питания|12.03.24 08:16 Взятие под "
                                                        "охрану|12.03.24 19:42 Тревога: вход 1|12.03.24 19:50 Снятие "
                                                        "с охраны|"));
    m_state.insert(QStringLiteral("#B"), QStringLiteral("150"));
    m_state.insert(QStringLiteral("#L"), QStringLiteral("23"));
    m_state.insert(QStringLiteral("#A"), QStringLiteral("10,0,0,15"));
    m_state.insert(QStringLiteral("I03"), QStringLiteral("64,0,1"));

    // A state file that does not exist is no error, but one that exists and cannot be read is.
    // Lines without "=" or starting with "=" are skipped, and a key given twice keeps its last
    // value.
    if (!m_statePath.isEmpty() && QFile::exists(m_statePath)) {
        QFile file(m_statePath);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            throw std::runtime_error("cannot read the state " + m_statePath.toStdString());
        for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
            const qsizetype equals = line.indexOf(u'=');
            if (equals > 0)
                m_state.insert(line.left(equals), line.mid(equals + 1));
        }
    }

    for (const QString& fault : options.faults) {
        // The kind is the text before the first "=" and the value the rest. "err" takes a base
        // code or a status name, while "ignore-write" and "change-read" take only base codes.
        const QString kind = fault.section(u'=', 0, 0);
        const QString value = fault.section(u'=', 1);
        bool ok = true;
        if (kind == QLatin1String("silent"))
            m_silent = true;
        else if (kind == QLatin1String("noise"))
            m_noise = true;
        else if (kind == QLatin1String("nocrlf"))
            m_noCrLf = true;
        else if (kind == QLatin1String("err"))
            ok = parameters().contains(value) || QStringList{"B", "L", "A", "V", "J", "MAC"}.contains(value);
        else if (kind == QLatin1String("ignore-write"))
            ok = parameters().contains(value);
        else if (kind == QLatin1String("change-read"))
            ok = parameters().contains(value);
        else if (kind == QLatin1String("balance"))
            m_state.insert(QStringLiteral("#B"), value);
        else if (kind == QLatin1String("macreply"))
            m_macReply = value;
        else if (kind == QLatin1String("hangup"))
            m_hangupAfter = value.toLongLong(&ok);
        else
            ok = false;
        // "hangup" must be a number: a positive one, or -1, which never drops the line. A rejected
        // fault throws before anything is added to the sets below.
        if (!ok || m_hangupAfter == 0 || m_hangupAfter < -1)
            throw std::invalid_argument("unknown fault: " + fault.toStdString());
        if (kind == QLatin1String("err"))
            m_errors.insert(value);
        else if (kind == QLatin1String("ignore-write"))
            m_ignoredWrites.insert(value);
        else if (kind == QLatin1String("change-read"))
            m_changedReads.insert(value);
    }
    // Serving starts only once the state and faults are complete.
    startServing();
}

Kavor2Emulator::~Kavor2Emulator() {
    stopServing();
}

QString Kavor2Emulator::value(const QString& key) const {
    // Locked because the serving thread reads and writes m_state.
    std::lock_guard lock(mutex());
    return m_state.value(key);
}

void Kavor2Emulator::setValue(const QString& key, const QString& value) {
    std::lock_guard lock(mutex());
    m_state.insert(key, value);
}

void Kavor2Emulator::received(const char* bytes, qsizetype count, Clock::time_point) {
    for (qsizetype i = 0; i < count; ++i) {
        // Bytes before a LF collect in m_pending across calls, and a trailing CR is dropped, so
        // "#B\r\n" and "#B\n" give the same line, decoded from CP1251.
        if (bytes[i] != '\n') {
            m_pending.append(bytes[i]);
            continue;
        }
        if (m_pending.endsWith('\r'))
            m_pending.chop(1);
        const QString line = FromCp1251(m_pending);
        m_pending.clear();
        QByteArray answer;
        {
            std::lock_guard lock(mutex());
            logCommand(line);
            // The N-th line is logged but not answered, and the bytes still left in this chunk are
            // dropped: with "hangup=3", the third line drops the line.
            if (++m_linesReceived == m_hangupAfter) {
                terminal().hangUp();
                return;
            }
            // A silent device still executes, so its writes change the state even though nothing
            // is sent back.
            answer = execute(line);
        }
        // Sent outside the lock, so the latency wait does not hold up value() and setValue().
        if (!m_silent && !answer.isEmpty())
            reply(answer);
        // This counts answered lines; the callback runs here on the serving thread.
        if (m_linesReceived == m_unplugAfterLines) {
            terminal().hangUp();
            if (m_unplugged)
                m_unplugged();
            return;
        }
    }
}

void Kavor2Emulator::reply(const QByteArray& text) {
    if (m_latencyUs > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(m_latencyUs));
    // Noise goes before the text and the CR LF after it, so a reader has to skip up to the "#".
    QByteArray bytes = m_noise ? Noise + text : text;
    if (!m_noCrLf)
        bytes.append("\r\n");
    send(bytes);
}

QByteArray Kavor2Emulator::execute(const QString& line) {
    const QByteArray error = QByteArrayLiteral("#ERR");
    // For "#B" this is "B", the name that "err=B" matches.
    const QString status = line.mid(1);
    if (line == QLatin1String("#S"))
        return QByteArray(); // restarts; nothing to answer
    if (line == QLatin1String("#B") || line == QLatin1String("#L") || line == QLatin1String("#A") ||
        line == QLatin1String("#V") || line == QLatin1String("#J"))
        return failsFor(status) ? error : ToCp1251(u'#' + m_state.value(line));
    if (line == QLatin1String("#RI03")) {
        if (failsFor(QStringLiteral("MAC")))
            return error;
        // A "macreply" fault replaces the stored bytes: in the fresh state the reply is "#RI03
        // 64,0,1".
        return ToCp1251(QStringLiteral("#RI03 ") +
                        (m_macReply.isEmpty() ? m_state.value(QStringLiteral("I03")) : m_macReply));
    }
    if (line.startsWith(QLatin1String("#WI03 "))) {
        const QList<int> bytes = numbers(line.mid(6));
        // Exactly three numbers up to 255 are needed, so "#WI03 1,2" gets "#ERR". The value is
        // stored trimmed.
        if (failsFor(QStringLiteral("MAC")) || bytes.size() != 3 || !allAtMost(bytes, 255))
            return error;
        m_state.insert(QStringLiteral("I03"), line.mid(6).trimmed());
        saveState();
        return QByteArrayLiteral("#OK");
    }
    // "#RI03" has been answered above, so it never reaches here. A "change-read" reply shows
    // another value while the stored one stays as it is.
    if (line.startsWith(QLatin1String("#R"))) {
        const QString code = line.mid(2);
        if (!parameters().contains(code) || failsFor(code))
            return error;
        const QString held = m_state.value(code);
        return ToCp1251(line + u' ' +
                        (m_changedReads.contains(code) ? otherValue(parameters().value(code), held) : held));
    }
    if (line.startsWith(QLatin1String("#W"))) {
        const qsizetype blank = line.indexOf(u' ');
        // The code runs from "#W" to the first blank: "#WM20 5,6" gives code "M20" and value
        // "5,6". A line without a blank is all code with an empty value, which fits only a text.
        const QString code = line.mid(2, blank < 0 ? -1 : blank - 2);
        const QString value = blank < 0 ? QString() : line.mid(blank + 1);
        if (!parameters().contains(code) || failsFor(code) || !fits(parameters().value(code), value))
            return error;
        // An ignored write is checked like any other but leaves the old value.
        if (m_ignoredWrites.contains(code))
            return QByteArrayLiteral("#OK");
        m_state.insert(code, value);
        saveState();
        return QByteArrayLiteral("#OK");
    }
    // Any other line, including a status name not listed above, gets "#ERR".
    return error;
}

void Kavor2Emulator::saveState() const {
    // Runs under the mutex from execute(). It rewrites the whole file in key order, and a file
    // that cannot be opened is skipped without an error.
    if (m_statePath.isEmpty())
        return;
    QFile file(m_statePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return;
    for (auto it = m_state.begin(); it != m_state.end(); ++it)
        file.write((it.key() + u'=' + it.value() + u'\n').toUtf8());
}
