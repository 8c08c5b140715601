#include "programming/KeepAliveSerialPort.h"

#include "platform/OperationView.h"

#include <QDeadlineTimer>

namespace {

// The longest a read blocks before the view is kept alive again.
constexpr int ReadSliceMs = 10;

} // namespace

KeepAliveSerialPort::KeepAliveSerialPort(std::unique_ptr<SerialPort> port, OperationView& view)
    : m_port(std::move(port)), m_view(view) {}

// Opening and closing take and drop the port's lock file (a synced write, an unlink), which a busy disk
// can make last: the view is kept alive on both sides.
bool KeepAliveSerialPort::open(const QString& name) {
    m_view.keepAlive();
    const bool opened = m_port->open(name);
    m_view.keepAlive();
    return opened;
}

void KeepAliveSerialPort::close() {
    m_port->close();
    m_view.keepAlive();
}

bool KeepAliveSerialPort::isOpen() const {
    return m_port->isOpen();
}

bool KeepAliveSerialPort::setLineSettings(int baudRate) {
    return m_port->setLineSettings(baudRate);
}

bool KeepAliveSerialPort::setDtr(bool on) {
    return m_port->setDtr(on);
}

bool KeepAliveSerialPort::setRts(bool on) {
    return m_port->setRts(on);
}

qint64 KeepAliveSerialPort::write(const char* data, qint64 count, int timeoutMs) {
    m_view.keepAlive();
    return m_port->write(data, count, timeoutMs);
}

qint64 KeepAliveSerialPort::read(char* data, qint64 count, int totalTimeoutMs, int intervalTimeoutMs) {
    // The same deadlines as one read, taken in slices with the view kept alive between them.
    const QDeadlineTimer total(totalTimeoutMs);
    QDeadlineTimer quiet;
    qint64 got = 0;
    do {
        const qint64 wait = got == 0 ? total.remainingTime() : qMin(total.remainingTime(), quiet.remainingTime());
        const int slice = int(qBound(qint64(0), wait, qint64(ReadSliceMs)));
        const qint64 n = m_port->read(data + got, count - got, slice, slice);
        m_view.keepAlive();
        if (n < 0)
            return n;
        if (n > 0) {
            got += n;
            quiet.setRemainingTime(intervalTimeoutMs);
        }
    } while (got < count && !total.hasExpired() && (got == 0 || !quiet.hasExpired()));
    return got;
}

void KeepAliveSerialPort::clearInput() {
    m_port->clearInput();
}

void KeepAliveSerialPort::clearError() {
    m_port->clearError();
}

QString KeepAliveSerialPort::errorText() const {
    return m_port->errorText();
}
