#pragma once

#include "platform/SerialPort.h"

#include <memory>

class OperationView;

// A serial port that keeps the operation's window alive around every exchange. The programmer protocol
// pauses between a command and its reply (up to 800 ms) and waits for replies with deadlines; calling
// keepAlive() before each write and after each read bounds the time the window goes without its events to
// one such wait.
class KeepAliveSerialPort : public SerialPort {
public:
    KeepAliveSerialPort(std::unique_ptr<SerialPort> port, OperationView& view);

    bool open(const QString& name) override;
    void close() override;
    bool isOpen() const override;
    bool setLineSettings(int baudRate) override;
    bool setDtr(bool on) override;
    bool setRts(bool on) override;
    qint64 write(const char* data, qint64 count, int timeoutMs) override;
    qint64 read(char* data, qint64 count, int totalTimeoutMs, int intervalTimeoutMs) override;
    void clearInput() override;
    void clearError() override;
    QString errorText() const override;

private:
    std::unique_ptr<SerialPort> m_port;
    OperationView& m_view;
};
