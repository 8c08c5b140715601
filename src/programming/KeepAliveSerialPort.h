#pragma once

#include "platform/SerialPort.h"

#include <memory>

class OperationView;

// A serial port that keeps the operation's window alive around every exchange: before each write, and
// through every read, which waits for its reply in short slices with the same deadlines. (The protocol's
// pauses between a command and its reply keep the window alive in TAVRLoader.)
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
