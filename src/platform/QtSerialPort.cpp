#include "platform/QtSerialPort.h"

#include "platform/PortAccess.h"

#include <QDeadlineTimer>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <poll.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif

namespace {

void requestLowLatency([[maybe_unused]] QSerialPort& port) {
#ifdef Q_OS_LINUX
    // Drivers without the notion (pseudo-terminals, some adapters) refuse; the port works all the same.
    serial_struct serial{};
    if (::ioctl(port.handle(), TIOCGSERIAL, &serial) == 0) {
        serial.flags |= ASYNC_LOW_LATENCY;
        ::ioctl(port.handle(), TIOCSSERIAL, &serial);
    }
#endif
}

const QString DeviceGone = QStringLiteral("Устройство отключено");

#ifdef Q_OS_UNIX
// Waits for the descriptor to become readable or writable: 1 when it did, 0 when `ms` passed first,
// -1 on failure (errno set). `hungUp` tells whether the other end is gone.
int waitFor(int fd, short events, qint64 ms, bool& hungUp) {
    pollfd p{fd, events, 0};
    const int ready = ::poll(&p, 1, int(qMax<qint64>(ms, 0)));
    hungUp = ready > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    return ready < 0 && errno == EINTR ? 1 : ready;
}
#endif

} // namespace

bool QtSerialPort::open(const QString& name) {
    m_error.clear();
    m_port.setPortName(name);
    if (!m_port.open(QIODevice::ReadWrite)) {
        // Qt says only "Permission denied"; a person needs to hear what to do about it.
        m_error = PortAccessProblem(name);
        return false;
    }
    requestLowLatency(m_port);
    m_port.clear(QSerialPort::Input);
    return true;
}

void QtSerialPort::close() {
    m_port.close();
}

bool QtSerialPort::isOpen() const {
    return m_port.isOpen();
}

bool QtSerialPort::setLineSettings(int baudRate) {
    return m_port.setBaudRate(baudRate) && m_port.setDataBits(QSerialPort::Data8) &&
           m_port.setParity(QSerialPort::NoParity) && m_port.setStopBits(QSerialPort::OneStop) &&
           m_port.setFlowControl(QSerialPort::NoFlowControl);
}

bool QtSerialPort::acceptUnsupported(bool done) {
    if (!done && m_port.error() == QSerialPort::UnsupportedOperationError) {
        m_port.clearError();
        return true;
    }
    return done;
}

bool QtSerialPort::setDtr(bool on) {
    return acceptUnsupported(m_port.setDataTerminalReady(on));
}

bool QtSerialPort::setRts(bool on) {
    return acceptUnsupported(m_port.setRequestToSend(on));
}

// On Unix the bytes go straight through the descriptor Qt opened. Qt's own buffered transfer costs a poll,
// notifier changes and copies on every call, which a protocol of one short line per exchange pays each
// time; the direct way also tells a device that went away (an end of file) from other failures.
qint64 QtSerialPort::write(const char* data, qint64 count, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
#ifdef Q_OS_UNIX
    const int fd = int(m_port.handle());
    qint64 sent = 0;
    while (sent < count) {
        const ssize_t n = ::write(fd, data + sent, size_t(count - sent));
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return failed(errno);
        bool hungUp = false;
        const int ready = waitFor(fd, POLLOUT, deadline.remainingTime(), hungUp);
        if (hungUp)
            return failed(EIO);
        if (ready <= 0)
            return failed(ready == 0 ? ETIMEDOUT : errno);
    }
    return sent;
#else
    const qint64 written = m_port.write(data, count);
    if (written < 0)
        return -1;
    while (m_port.bytesToWrite() > 0) {
        if (!m_port.waitForBytesWritten(int(deadline.remainingTime())))
            return -1;
    }
    return written;
#endif
}

qint64 QtSerialPort::read(char* data, qint64 count, int totalTimeoutMs, int intervalTimeoutMs) {
    const QDeadlineTimer total(totalTimeoutMs);
    qint64 got = 0;
#ifdef Q_OS_UNIX
    // Bytes Qt took in while the program processed events come first.
    if (m_port.bytesAvailable() > 0) {
        got = m_port.read(data, count);
        if (got < 0)
            return -1;
    }
    const int fd = int(m_port.handle());
    while (got < count) {
        // Waiting first costs nothing when bytes are there, and spares a read that would find none.
        const qint64 wait = got == 0 ? total.remainingTime() : qMin<qint64>(total.remainingTime(), intervalTimeoutMs);
        if (got > 0 && wait <= 0)
            break;
        bool hungUp = false;
        const int ready = waitFor(fd, POLLIN, wait, hungUp);
        if (ready < 0)
            return failed(errno);
        if (ready == 0)
            break;
        const ssize_t n = ::read(fd, data + got, size_t(count - got));
        if (n > 0) {
            got += n;
            continue;
        }
        if (n < 0 && errno != EINTR && errno != EAGAIN)
            return failed(errno);
        // Readable yet nothing to read: the line hung up (a terminal then reads as an end of file).
        if (hungUp)
            return failed(EIO);
    }
#else
    while (got < count) {
        if (m_port.bytesAvailable() > 0) {
            const qint64 n = m_port.read(data + got, count - got);
            if (n < 0)
                return -1;
            got += n;
            continue;
        }
        const qint64 left = total.remainingTime();
        const qint64 wait = got == 0 ? left : qMin<qint64>(left, intervalTimeoutMs);
        if (wait <= 0)
            break;
        if (!m_port.waitForReadyRead(int(wait))) {
            if (m_port.error() != QSerialPort::TimeoutError)
                return -1;
            m_port.clearError();
            break;
        }
    }
#endif
    return got;
}

qint64 QtSerialPort::failed([[maybe_unused]] int error) {
#ifdef Q_OS_UNIX
    // A terminal whose other end is gone fails with EIO (a pseudo-terminal) or hangs up (a device).
    m_error = error == EIO || error == ENXIO || error == ENODEV ? DeviceGone : qt_error_string(error);
#endif
    return -1;
}

void QtSerialPort::clearInput() {
    m_port.clear(QSerialPort::Input);
}

void QtSerialPort::clearError() {
    m_error.clear();
    m_port.clearError();
}

QString QtSerialPort::errorText() const {
    if (!m_error.isEmpty())
        return m_error;
    // A device gone from the system (unplugged) ends Qt's transfers with a resource error.
    if (m_port.error() == QSerialPort::ResourceError)
        return DeviceGone;
    return m_port.errorString();
}
