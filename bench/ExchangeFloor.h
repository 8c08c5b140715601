#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The floor of a serial programmer transfer: the same exchanges, taken from the emulator's command log,
// made by a minimal client (plain write, the protocol's pause, read) through the same emulator.

struct Exchange {
    QByteArray command;
    int replyLength = 1;
    int pauseMs = 0;      // between sending and reading
    int afterReplyMs = 0; // after the reply
};

// The exchange of one command log line ("A 00 40") with the reply length and pauses of the protocol.
Exchange exchangeOf(const QString& logLine);

// The milliseconds the minimal client takes for the exchanges of `logLines` on `port`; negative when it
// cannot open the port or a reply does not come (the line that failed in `failure`).
double replayMs(const QString& port, const QStringList& logLines, QString* failure);

// The emulator's command log as it grows: each call returns the lines written since the previous one, the
// first call those written since construction.
class CommandLog {
public:
    explicit CommandLog(const QString& path);
    QStringList newLines();

private:
    QString m_path;
    qint64 m_offset;
};
