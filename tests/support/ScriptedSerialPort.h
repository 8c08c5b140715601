#pragma once

#include "platform/SerialPort.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

// A device that sends a fixed byte stream, handed out in reads whose sizes `pieceSize` chooses (a USB virtual
// port may cut a line anywhere); once the stream is used up, the line has dropped. What is written is taken
// and forgotten.
class ScriptedSerialPort : public SerialPort {
public:
    // Gives the most bytes the read numbered `readIndex` (from 0) hands out; at least 1.
    using PieceSize = std::function<qint64(qint64 readIndex)>;

    ScriptedSerialPort(QByteArray stream, PieceSize pieceSize)
        : m_stream(std::move(stream)), m_pieceSize(std::move(pieceSize)) {}

    bool open(const QString&) override {
        m_open = true;
        return true;
    }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    bool setLineSettings(int) override { return true; }
    bool setDtr(bool) override { return true; }
    bool setRts(bool) override { return true; }
    qint64 write(const char*, qint64 count, int) override { return count; }
    qint64 read(char* data, qint64 count, int, int) override {
        if (m_at >= m_stream.size())
            return -1;
        const qint64 n = std::min({count, std::max<qint64>(1, m_pieceSize(m_reads++)), m_stream.size() - m_at});
        std::memcpy(data, m_stream.constData() + m_at, size_t(n));
        m_at += n;
        return n;
    }
    void clearInput() override {}
    void clearError() override {}
    QString errorText() const override { return QStringLiteral("Устройство отключено"); }

private:
    QByteArray m_stream;
    PieceSize m_pieceSize;
    qint64 m_at = 0;
    qint64 m_reads = 0;
    bool m_open = false;
};
