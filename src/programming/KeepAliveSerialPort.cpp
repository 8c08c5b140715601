#include "programming/KeepAliveSerialPort.h"

#include "platform/OperationView.h"

KeepAliveSerialPort::KeepAliveSerialPort(std::unique_ptr<SerialPort> port, OperationView& view)
    : m_port(std::move(port)), m_view(view) {}

bool KeepAliveSerialPort::open(const QString& name) {
    m_view.keepAlive();
    return m_port->open(name);
}

void KeepAliveSerialPort::close() {
    m_port->close();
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
    const qint64 got = m_port->read(data, count, totalTimeoutMs, intervalTimeoutMs);
    m_view.keepAlive();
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
