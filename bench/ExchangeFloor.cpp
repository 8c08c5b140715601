/*
 * Measures the lowest possible cost of a serial transfer by replaying its command log through the
 * plainest client. exchangeOf turns one log line into the command bytes, with a reply length and
 * pauses chosen by the first byte. replayMs opens the port once through MinimalClient and runs
 * each line in order, stopping at the first line that gets no full reply. CommandLog keeps a byte
 * offset into the log, so each newLines call returns only the complete lines added since the
 * previous call.
 */
#include "ExchangeFloor.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

class MinimalClient {
public:
    // Raw mode at 115200 baud passes every byte unaltered, and O_NOCTTY keeps the port from
    // becoming the process's controlling terminal.
    explicit MinimalClient(const QString& path) : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY)) {
        termios t{};
        ::tcgetattr(m_fd, &t);
        ::cfmakeraw(&t);
        ::cfsetspeed(&t, B115200);
        ::tcsetattr(m_fd, TCSANOW, &t);
    }
    ~MinimalClient() { ::close(m_fd); }
    bool ok() const { return m_fd >= 0; }

    // A short write, a poll that waits 1000 ms without data, or a read of zero or fewer bytes each
    // give false.
    bool run(const Exchange& e) {
        if (::write(m_fd, e.command.constData(), size_t(e.command.size())) != e.command.size())
            return false;
        if (e.pauseMs > 0)
            QThread::msleep(e.pauseMs);
        char reply[8];
        int got = 0;
        while (got < e.replyLength) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 1000) <= 0)
                return false;
            // Only the missing bytes are requested, so a reply that arrives in pieces fills reply
            // in order.
            const ssize_t n = ::read(m_fd, reply + got, size_t(e.replyLength - got));
            if (n <= 0)
                return false;
            got += int(n);
        }
        if (e.afterReplyMs > 0)
            QThread::msleep(e.afterReplyMs);
        return true;
    }

private:
    int m_fd;
};

} // namespace

Exchange exchangeOf(const QString& logLine) {
    const QStringList fields = logLine.split(u' ');
    Exchange e;
    // Example: "A 00 40" gives the bytes 'A', 0x00, 0x40 and keeps the default reply length of 1.
    e.command.append(fields[0].toLatin1());
    for (qsizetype i = 1; i < fields.size(); ++i)
        e.command.append(char(fields[i].toInt(nullptr, 16)));
    // Only the first byte picks the timing: "R" expects 2 reply bytes, while "P" keeps 1 byte and
    // waits 800 ms before reading.
    switch (e.command[0]) {
    case 's':
        e.replyLength = 3;
        break;
    case 'R':
        e.replyLength = 2;
        break;
    case ':':
        e.replyLength = 2;
        e.pauseMs = 30;
        break;
    case ';':
        e.pauseMs = 30;
        break;
    case 'P':
        e.pauseMs = 800;
        break;
    case 'B':
    case 'L':
        e.pauseMs = 500;
        break;
    case 'm':
        e.afterReplyMs = 30;
        break;
    case 'e':
        e.afterReplyMs = 200;
        break;
    default:
        break;
    }
    return e;
}

double replayMs(const QString& port, const QStringList& logLines, QString* failure) {
    MinimalClient client(port);
    if (!client.ok()) {
        *failure = QStringLiteral("cannot open ") + port;
        return -1;
    }
    QElapsedTimer timer;
    timer.start();
    for (const QString& line : logLines) {
        if (!client.run(exchangeOf(line))) {
            *failure = QStringLiteral("no reply to ") + line;
            return -1;
        }
    }
    // Opening the port is not timed, only the exchanges are.
    return timer.nsecsElapsed() / 1e6;
}

// Starting at the log's current size leaves out every line written before construction.
CommandLog::CommandLog(const QString& path) : m_path(path), m_offset(QFileInfo(path).size()) {}

QStringList CommandLog::newLines() {
    QFile file(m_path);
    // A log that cannot be opened or sought yields no lines and keeps the offset unchanged.
    if (!file.open(QIODevice::ReadOnly) || !file.seek(m_offset))
        return {};
    const QByteArray data = file.readAll();
    // A line still being written stays for the next call.
    const qsizetype end = data.lastIndexOf('\n') + 1;
    m_offset += end;
    return QString::fromLatin1(data.left(end)).split(u'\n', Qt::SkipEmptyParts);
}
