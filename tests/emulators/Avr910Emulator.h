#pragma once

#include "EmulatedAvrChip.h"
#include "PseudoTerminalDevice.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <mutex>

// What the emulated programmer is and how it misbehaves.
struct Avr910Options {
    QString chip = QStringLiteral("m328p");
    // Wire time is emulated at this line speed (10 bits a byte, each direction); 0: no pacing.
    int baud = 0;
    // Added between a command's last byte and its reply.
    int latencyUs = 0;
    // "silent[=LETTERS]": no reply to those command letters (all without letters); "notcr[=LETTERS]":
    // the acknowledgement is "?" instead of CR; "hangup=N": the line drops after N received bytes;
    // "hangup=LETTER:N": the line drops when the N-th command with that letter arrives, unanswered;
    // "notarget": the programmer answers, but no chip behind it does: its signature reads FF FF FF.
    QStringList faults;
    // Plays the device firmware's first start, which stores its format version (ten times the firmware
    // version) at EEPROM address 250 where the configurator left 0: done when programming mode is left
    // with firmware in the flash. 0: no firmware runs.
    int firmwareVersion = 0;
    // Every command received, one line each ("A 00 40").
    QString logPath;
    // The person at the workplace swaps the chip for a fresh one after this many device writes; 0: never.
    // A device write ends with its fuses: it counts when programming mode is left after a session that
    // wrote fuse or lock bytes (a device write enters and leaves programming mode several times before).
    int swapAfterWrites = 0;
};

// A serial AVR in-system programmer with its target chip on a pseudo-terminal, served by a thread of its
// own. It speaks the command letters of the configurator (T, P, B, x, L, y, S+F, s, A, d, D, R, c, C, m,
// e, ";", ":", u) and the identification commands avrdude asks (S, V, v, p, a, b, t, "." universal).
class Avr910Emulator : public PseudoTerminalDevice {
public:
    // Throws std::invalid_argument for an unknown chip or fault, std::runtime_error when no
    // pseudo-terminal or log file can be had.
    explicit Avr910Emulator(const Avr910Options& options);
    ~Avr910Emulator() override;

    // Runs `use` on the chip while the emulator cannot touch it.
    template <typename Use> auto withChip(Use use) {
        std::lock_guard lock(mutex());
        return use(m_chip);
    }
    // A fresh chip of the same kind takes the old one's place, as when the next device is put in.
    void swapChip();
    // Takes the chip out from behind the programmer (its signature then reads FF FF FF, as with the
    // "notarget" fault) or puts it back; the chip keeps its memories meanwhile.
    void setTargetPresent(bool present);
    bool targetPresent();

private:
    void received(const char* bytes, qsizetype count, Clock::time_point arrived) override;

    void receive(quint8 byte, Clock::time_point arrived);
    QByteArray execute(const QByteArray& command, bool& silent);
    void reply(const QByteArray& bytes, Clock::time_point commandDone);

    EmulatedAvrChip m_chip;
    Clock::duration m_byteTime{};
    Clock::duration m_latency{};
    Clock::time_point m_rxClock{};
    Clock::time_point m_txClock{};
    QSet<char> m_silent;
    QSet<char> m_notCr;
    bool m_allSilent = false;
    bool m_allNotCr = false;
    bool m_noTarget = false;
    qint64 m_hangupAfter = -1;
    qint64 m_received = 0;
    char m_hangupLetter = 0;
    int m_hangupCount = 0;
    int m_firmwareVersion = 0;
    QString m_chipName;
    int m_swapAfterWrites = 0;
    int m_writes = 0;
    bool m_fusesWrittenInSession = false;
    QByteArray m_pending;
    quint8 m_lastSpi = 0;
};
