#pragma once

#include <QByteArray>
#include <QIODevice>
#include <algorithm>

// A read-only device over bytes that hands them out in short reads, the way
// a slow drive or a pipe may: read n gets 1 + (shape + n) % 13 bytes, or
// everything asked for when shape is 0.
class TricklingDevice : public QIODevice {
public:
    TricklingDevice(QByteArray bytes, int shape) : m_bytes(std::move(bytes)), m_shape(shape) {}
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_bytes.size() - m_pos + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        qint64 n = std::min<qint64>(maxSize, m_bytes.size() - m_pos);
        if (m_shape != 0)
            n = std::min<qint64>(n, 1 + (m_shape + m_reads++) % 13);
        std::copy_n(m_bytes.constData() + m_pos, n, data);
        m_pos += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    int m_shape;
    qint64 m_pos = 0;
    int m_reads = 0;
};
