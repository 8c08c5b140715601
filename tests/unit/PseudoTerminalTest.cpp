#include "Avr910Emulator.h"
#include "PseudoTerminal.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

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

} // namespace
