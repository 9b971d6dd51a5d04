#include "LineWriter.h"

#include <QIODevice>

namespace {
constexpr qsizetype bufferSize = 1024 * 1024;
}

LineWriter::LineWriter(QIODevice *device) : m_device(device)
{
    m_buffer.reserve(bufferSize);
}

LineWriter::~LineWriter()
{
    flush();
}

void LineWriter::reserveFor(qsizetype bytes)
{
    if (m_buffer.size() + bytes > bufferSize)
        flush();
}

void LineWriter::writeLine(const QString &line)
{
    writeRawLine(line.toUtf8());
}

void LineWriter::writeLine(QLatin1String line)
{
    writeRawLine(QByteArrayView(line.data(), line.size()));
}

void LineWriter::writeRawLine(QByteArrayView line)
{
    reserveFor(line.size() + 2);
    if (line.size() + 2 > bufferSize) {
        // A line longer than the buffer goes straight to the device.
        if (m_device->write(line.data(), line.size()) != line.size())
            m_failed = true;
        m_buffer.append("\r\n", 2);
        return;
    }
    m_buffer.append(line.data(), line.size());
    m_buffer.append("\r\n", 2);
}

bool LineWriter::flush()
{
    if (!m_buffer.isEmpty()) {
        if (m_device->write(m_buffer.constData(), m_buffer.size()) != m_buffer.size())
            m_failed = true;
        m_buffer.resize(0); // keeps the allocation
    }
    return !m_failed;
}
