#pragma once

#include "PseudoTerminalDevice.h"

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>

// How the emulated device answers and misbehaves.
struct Kavor2Options {
    // Added between a command line's CR LF and the reply.
    int latencyUs = 0;
    // "silent": no replies at all; "noise": junk bytes (CR LF among them) before every reply; "nocrlf":
    // replies without their CR LF; "err=CODE": "#ERR" to the read and write of that base code, or to the
    // command B, L, A, V, J or MAC; "balance=TEXT": the balance reply (a number, "Not ready", "-3.20");
    // "macreply=TEXT": the values of the MAC read reply; "hangup=N": the line drops on the N-th line
    // received, before it is answered; "ignore-write=CODE": "#OK" to a write of that base code, which keeps
    // its old value; "change-read=CODE": the read of that base code gives a value other than the one held.
    QStringList faults;
    // Every line received, one per line.
    QString logPath;
    // The device's state as "KEY=value" lines: loaded when the file exists, written after every change.
    QString statePath;
    // The device goes away once it answered this many lines (-1: never): the line drops and `unplugged` is
    // called on the serving thread, which must not destroy the device itself.
    qint64 unplugAfterLines = -1;
    std::function<void()> unplugged;
};

// A second-generation device on a pseudo-terminal, served by a thread of its own. It keeps every
// parameter of the second-generation catalogue under its base code in its wire form (so a written value
// reads back as written), its version line, journal, balance, GSM level, IP address and the last three
// bytes of its MAC address, and answers the "#" command lines the configurator sends.
//
// State keys: the base codes ("M20", "S01"), "#V" (version line without "#"), "#J" (journal), "#B",
// "#L", "#A" (status replies without "#") and "I03" (the three MAC bytes, "64,0,1").
class Kavor2Emulator : public PseudoTerminalDevice {
public:
    // Throws std::invalid_argument for an unknown fault, std::runtime_error when no pseudo-terminal, log
    // or state file can be had.
    explicit Kavor2Emulator(const Kavor2Options& options = {});
    ~Kavor2Emulator() override;

    QString value(const QString& key) const;
    void setValue(const QString& key, const QString& value);

private:
    void received(const char* bytes, qsizetype count, Clock::time_point arrived) override;
    // The reply to one line, without CR LF; empty for no reply.
    QByteArray execute(const QString& line);
    bool failsFor(const QString& what) const { return m_errors.contains(what); }
    void reply(const QByteArray& text);
    void saveState() const;

    QMap<QString, QString> m_state;
    QSet<QString> m_errors;
    QSet<QString> m_ignoredWrites;
    QSet<QString> m_changedReads;
    bool m_silent = false;
    bool m_noise = false;
    bool m_noCrLf = false;
    QString m_macReply;
    qint64 m_hangupAfter = -1;
    qint64 m_linesReceived = 0;
    qint64 m_unplugAfterLines = -1;
    std::function<void()> m_unplugged;
    int m_latencyUs = 0;
    QString m_statePath;
    QByteArray m_pending;
};
