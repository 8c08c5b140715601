#include "Avr910Emulator.h"
#include "PseudoTerminal.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// An emulator is often started with --link at a path under /dev: it may replace a link an earlier run left
// there, but never a file or device node that is something else.
TEST(PseudoTerminal, LinkReplacesOnlyAnEarlierLinkAndGoesWithTheTerminal) {
    QTemporaryDir dir;
    const QString regular = dir.filePath("ttyUSB0");
    QFile file(regular);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString link = dir.filePath("ttyACM0");
    ASSERT_TRUE(QFile::link(regular, link));
    {
        PseudoTerminal pty;
        EXPECT_FALSE(pty.makeLink(regular));
        EXPECT_FALSE(QFileInfo(regular).isSymLink());
        ASSERT_TRUE(pty.makeLink(link));
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), pty.slavePath());
    }
    EXPECT_FALSE(QFileInfo::exists(link));
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(regular));
}

// A client of the programmer on the raw terminal: each command's whole reply, read with a deadline.
class RawClient {
public:
    explicit RawClient(const QString& path) : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY)) {
        termios mode{};
        if (m_fd >= 0 && ::tcgetattr(m_fd, &mode) == 0) {
            ::cfmakeraw(&mode);
            ::tcsetattr(m_fd, TCSANOW, &mode);
        }
    }
    ~RawClient() { ::close(m_fd); }

    QByteArray exchange(const QByteArray& command, int replyBytes) {
        EXPECT_EQ(::write(m_fd, command.constData(), size_t(command.size())), command.size());
        QByteArray reply;
        char byte = 0;
        while (reply.size() < replyBytes) {
            pollfd readable{m_fd, POLLIN, 0};
            if (::poll(&readable, 1, 5000) != 1 || ::read(m_fd, &byte, 1) != 1)
                break;
            reply.append(byte);
        }
        return reply;
    }
    // Writes the EEPROM byte at address 0 in a programming session of its own, with the low fuse when
    // `fuses`, as a device write ends.
    void writeFirstByte(char value, bool fuses = true) {
        exchange("P", 1);
        exchange(QByteArray("A\x00\x00", 3), 1);
        exchange(QByteArray("D") + value, 1);
        if (fuses)
            exchange(QByteArray("\x3B\xAC\xA0\x00\xEF", 5), 1);
        exchange("L", 1);
    }
    QByteArray firstByte() {
        exchange(QByteArray("A\x00\x00", 3), 1);
        return exchange("d", 1);
    }

private:
    int m_fd;
};

// The workplace of a series: after each device write (or when told) a fresh chip is in the programmer.
TEST(Avr910Emulator, PutsAFreshChipInAfterTheGivenWritesOrWhenTold) {
    Avr910Options options;
    options.swapAfterWrites = 2;
    Avr910Emulator programmer(options);
    RawClient client(programmer.portPath());

    client.writeFirstByte('\x42');
    EXPECT_EQ(client.firstByte(), QByteArray("\x42"));
    client.writeFirstByte('\x43');
    EXPECT_EQ(client.firstByte(), QByteArray("\xFF"));
    // Reading alone is no write, nor is a session that leaves the fuses: a device write is not over before them.
    client.exchange("P", 1);
    client.exchange("L", 1);
    client.writeFirstByte('\x44', false);
    client.writeFirstByte('\x45');
    EXPECT_EQ(client.firstByte(), QByteArray("\x45"));

    programmer.swapChip();
    EXPECT_EQ(client.firstByte(), QByteArray("\xFF"));
}

// By hand at the standalone programmer: SIGUSR2 takes the chip out, so that its signature reads as no chip's,
// and puts it back with what it held; SIGUSR1 puts a fresh one in.
TEST(Avr910Emulator, SignalsTakeTheChipOutPutItBackAndSwapIt) {
    QProcess emulator;
    emulator.start(QStringLiteral(AVR910_EMULATOR_PATH), {"--chip", "m328p"});
    ASSERT_TRUE(emulator.waitForReadyRead(10000)) << emulator.readAllStandardError().toStdString();
    RawClient client(QString::fromUtf8(emulator.readLine()).trimmed());
    // The signal is taken on the emulator's own time: the answer is looked for until a deadline.
    const auto answerAfter = [&](int signal, const std::function<QByteArray()>& ask, const QByteArray& expected) {
        ::kill(pid_t(emulator.processId()), signal);
        const QDeadlineTimer deadline(10000);
        QByteArray answer = ask();
        while (answer != expected && !deadline.hasExpired())
            answer = ask();
        return answer;
    };
    const auto signature = [&] { return client.exchange("s", 3); };
    const auto firstByte = [&] { return client.firstByte(); };

    EXPECT_EQ(signature(), QByteArray("\x0F\x95\x1E"));
    client.writeFirstByte('\x42');
    EXPECT_EQ(answerAfter(SIGUSR2, signature, QByteArray(3, '\xFF')), QByteArray(3, '\xFF'));
    EXPECT_EQ(answerAfter(SIGUSR2, signature, QByteArray("\x0F\x95\x1E")), QByteArray("\x0F\x95\x1E"));
    EXPECT_EQ(firstByte(), QByteArray("\x42"));
    EXPECT_EQ(answerAfter(SIGUSR1, firstByte, QByteArray("\xFF")), QByteArray("\xFF"));

    emulator.terminate();
    EXPECT_TRUE(emulator.waitForFinished(10000));
}

} // namespace
