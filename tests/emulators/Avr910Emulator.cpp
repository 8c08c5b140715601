/*
 * Emulates, for tests, a serial programmer that answers one-letter commands on a pseudo-terminal.
 * Bytes from the terminal enter through received, which gives each one the time a wire at the set
 * baud rate would deliver it. receive gathers them into whole commands, and execute runs each
 * against an EmulatedAvrChip under the shared mutex. reply then sends the answer no earlier than
 * the latency and the wire allow. Options can inject faults: silent letters, a "?" in place of the
 * final CR, a hangup, or a missing chip. swapChip and setTargetPresent change the chip state under
 * the same mutex.
 */
#include "Avr910Emulator.h"

#include <stdexcept>
#include <utility>

namespace {

constexpr char CR = '\r';

// Argument bytes after each command letter; letters not listed take none.
int argumentCount(char letter) {
    switch (letter) {
    case 'T':
    case 'B':
    case 'D':
    case 'c':
    case 'C':
    case 'u':
        return 1;
    // A command is complete once its letter and this many bytes are in: "A", 0x01, 0x20 completes
    // on its third byte.
    case 'A':
        return 2;
    case ':':
        return 3;
    case ';':
    case '.':
        return 4;
    default:
        return 0;
    }
}

// A printable letter is shown as itself, anything else and every argument as upper-case hex: "A",
// 0x01, 0x20 gives "A 01 20".
QString logLine(const QByteArray& command) {
    const char letter = command[0];
    QString line = letter > ' ' && letter < 0x7F ? QString(QLatin1Char(letter))
                                                 : QString::fromLatin1(command.left(1).toHex().toUpper());
    for (qsizetype i = 1; i < command.size(); ++i)
        line += u' ' + QString::fromLatin1(command.mid(i, 1).toHex().toUpper());
    return line;
}

// The serial programming instruction that writes a fuse or the lock byte (an erase shares its first byte).
bool writesFuses(quint8 first, quint8 second) {
    return first == 0xAC && (second == 0xA0 || second == 0xA8 || second == 0xA4 || second == 0xE0);
}

// An empty list means every letter; "sR" marks only 's' and 'R'.
void parseLetters(const QString& letters, QSet<char>& set, bool& all) {
    if (letters.isEmpty())
        all = true;
    for (QChar c : letters)
        set.insert(c.toLatin1());
}

} // namespace

Avr910Emulator::Avr910Emulator(const Avr910Options& options)
    : PseudoTerminalDevice(options.logPath), m_chip(options.chip) {
    // Each fault reads "kind=value". "hangup=R:3" hangs up on the third 'R' command, while
    // "hangup=100" hangs up once 100 bytes have arrived. An unknown kind or a bad value throws.
    for (const QString& fault : options.faults) {
        const QString kind = fault.section(u'=', 0, 0);
        const QString value = fault.section(u'=', 1);
        bool ok = true;
        if (kind == QLatin1String("silent"))
            parseLetters(value, m_silent, m_allSilent);
        else if (kind == QLatin1String("notcr"))
            parseLetters(value, m_notCr, m_allNotCr);
        else if (kind == QLatin1String("hangup") && value.size() > 2 && value[1] == u':') {
            m_hangupLetter = value[0].toLatin1();
            m_hangupCount = value.mid(2).toInt(&ok);
            ok = ok && m_hangupCount > 0;
        } else if (kind == QLatin1String("hangup"))
            m_hangupAfter = value.toLongLong(&ok);
        else if (kind == QLatin1String("notarget") && value.isEmpty())
            m_noTarget = true;
        else
            ok = false;
        if (!ok || m_hangupAfter < -1)
            throw std::invalid_argument("unknown fault: " + fault.toStdString());
    }
    // Ten bit times per byte, in nanoseconds: 9600 baud gives 10'000'000'000 / 9600 = 1'041'666
    // ns. A baud of zero or less leaves the byte time unchanged.
    if (options.baud > 0)
        m_byteTime = std::chrono::nanoseconds(10'000'000'000LL / options.baud);
    m_latency = std::chrono::microseconds(options.latencyUs);
    m_firmwareVersion = options.firmwareVersion;
    m_chipName = options.chip;
    m_swapAfterWrites = options.swapAfterWrites;
    startServing();
}

Avr910Emulator::~Avr910Emulator() {
    stopServing();
}

void Avr910Emulator::swapChip() {
    std::lock_guard lock(mutex());
    m_chip = EmulatedAvrChip(m_chipName);
}

void Avr910Emulator::setTargetPresent(bool present) {
    std::lock_guard lock(mutex());
    m_noTarget = !present;
}

bool Avr910Emulator::targetPresent() {
    std::lock_guard lock(mutex());
    return !m_noTarget;
}

void Avr910Emulator::received(const char* bytes, qsizetype count, Clock::time_point arrived) {
    // After a hangup the master descriptor is negative, so the remaining bytes of the chunk are
    // dropped.
    for (qsizetype i = 0; i < count && terminal().masterFd() >= 0; ++i) {
        // A byte cannot have arrived before the wire could carry it after the previous one.
        m_rxClock = std::max(m_rxClock, arrived) + m_byteTime;
        receive(quint8(bytes[i]), m_rxClock);
    }
}

void Avr910Emulator::receive(quint8 byte, Clock::time_point arrived) {
    m_pending.append(char(byte));
    ++m_received;
    // Completion is checked on the first byte's argument count, so a letter with no arguments
    // completes at once.
    if (m_pending.size() > argumentCount(m_pending[0])) {
        const QByteArray command = m_pending;
        m_pending.clear();
        // The hanging command is neither logged nor executed. The counter keeps falling below zero
        // afterwards, so the hangup fires once.
        if (m_hangupLetter != 0 && command[0] == m_hangupLetter && --m_hangupCount == 0) {
            terminal().hangUp();
            return;
        }
        bool silent = false;
        QByteArray answer;
        {
            std::lock_guard lock(mutex());
            logCommand(logLine(command));
            answer = execute(command, silent);
        }
        // A silent letter has still run, so its effect on the chip stays.
        if (!silent && !answer.isEmpty())
            reply(answer, arrived);
    }
    if (m_received == m_hangupAfter)
        terminal().hangUp();
}

void Avr910Emulator::reply(const QByteArray& bytes, Clock::time_point commandDone) {
    // The answer starts after the latency, and not before the previous answer has finished. It
    // leaves once its last byte could have crossed the wire: at 1 ms per byte and 0.5 ms latency,
    // a 3-byte answer to an idle line goes 3.5 ms after the command.
    const Clock::time_point start = std::max(commandDone + m_latency, m_txClock);
    m_txClock = start + m_byteTime * bytes.size();
    std::this_thread::sleep_until(m_txClock);
    send(bytes);
}

QByteArray Avr910Emulator::execute(const QByteArray& command, bool& silent) {
    const char letter = command[0];
    const auto arg = [&](int i) { return quint8(command[i]); };
    // Silence only suppresses the reply; the command below still executes.
    silent = m_allSilent || m_silent.contains(letter);
    QByteArray answer;
    switch (letter) {
    case 'T':
    case 'P':
    case 'B':
    case 'x':
    case 'y':
        answer = QByteArray(1, CR);
        break;
    case 'L':
        if (m_firmwareVersion != 0)
            m_chip.startFirmware(quint8(m_firmwareVersion));
        // The flag is cleared here, so each session that wrote fuses counts once. With
        // m_swapAfterWrites = 2, every second such session ends with a fresh chip.
        if (std::exchange(m_fusesWrittenInSession, false) && m_swapAfterWrites > 0 &&
            ++m_writes % m_swapAfterWrites == 0)
            m_chip = EmulatedAvrChip(m_chipName);
        answer = QByteArray(1, CR);
        break;
    case 'S':
        answer = QByteArrayLiteral("AVR ISP");
        break;
    case 'F':
        answer = QByteArray(1, '\0');
        break;
    case 'V':
        answer = QByteArrayLiteral("38");
        break;
    case 'v':
        answer = QByteArrayLiteral("10");
        break;
    case 'p':
        answer = QByteArrayLiteral("S");
        break;
    case 'a':
        answer = QByteArrayLiteral("Y");
        break;
    case 'b':
        answer = QByteArrayLiteral("N");
        break;
    case 't':
        answer = QByteArray("\x74\x00", 2);
        break;
    case 's': {
        // Without a chip the data line stays high.
        const QByteArray signature = m_noTarget ? QByteArray(3, char(0xFF)) : m_chip.signature();
        // The signature is sent last byte first.
        answer.append(signature[2]).append(signature[1]).append(signature[0]);
        break;
    }
    case 'A':
        // The first argument is the high byte of the address.
        m_chip.setAddress((arg(1) << 8) | arg(2));
        answer = QByteArray(1, CR);
        break;
    case 'd':
        answer = QByteArray(1, char(m_chip.readEeprom()));
        break;
    case 'D':
        m_chip.writeEeprom(arg(1));
        answer = QByteArray(1, CR);
        break;
    case 'R':
        answer = m_chip.readProgram();
        break;
    case 'c':
    case 'C':
        m_chip.loadProgram(arg(1), letter == 'C');
        answer = QByteArray(1, CR);
        break;
    case 'm':
        m_chip.commitPage();
        answer = QByteArray(1, CR);
        break;
    case 'e':
        m_chip.erase();
        answer = QByteArray(1, CR);
        break;
    case ';':
        m_fusesWrittenInSession = m_fusesWrittenInSession || writesFuses(arg(1), arg(2));
        m_chip.instruction(arg(1), arg(2), arg(3), arg(4));
        answer = QByteArray(1, CR);
        break;
    case ':':
        // The fourth instruction byte is sent as zero, and the chip's result is returned before
        // the CR.
        answer.append(char(m_chip.instruction(arg(1), arg(2), arg(3), 0x00))).append(CR);
        break;
    case '.':
        m_fusesWrittenInSession = m_fusesWrittenInSession || writesFuses(arg(1), arg(2));
        answer.append(char(m_chip.instruction(arg(1), arg(2), arg(3), arg(4)))).append(CR);
        break;
    case 'u':
        // The answer is the argument of the previous 'u', so replies lag one command behind.
        answer = QByteArray(1, char(m_lastSpi));
        m_lastSpi = arg(1);
        break;
    default:
        answer = QByteArrayLiteral("?");
        break;
    }
    // Only answers ending in CR are affected: "AVR ISP" stays as it is.
    if ((m_allNotCr || m_notCr.contains(letter)) && answer.endsWith(CR))
        answer.back() = '?';
    return answer;
}
