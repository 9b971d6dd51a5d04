/*
 * Collects UTF-8 bytes in one 256 KiB buffer and hands them to the device when the next part would
 * overflow it, on flush() and on destruction. UTF-16 text is encoded straight into the buffer,
 * Latin-1 text is converted first and UTF-8 is copied as it is.
 */
#include "LineWriter.h"

#include <QIODevice>

#include <cstring>
#include <type_traits>

namespace {
constexpr qsizetype bufferSize = 256 * 1024;
}

LineWriter::LineWriter(QIODevice *device)
    : m_device(device), m_buffer(std::make_unique_for_overwrite<char[]>(bufferSize))
{
}

LineWriter::~LineWriter()
{
    flush();
}

void LineWriter::appendBytes(QByteArrayView bytes)
{
    // Flushing first keeps the bytes in order when an oversized part then bypasses the buffer.
    if (m_used + bytes.size() > bufferSize)
        flush();
    if (bytes.size() > bufferSize) {
        // More than the buffer holds goes straight to the device.
        if (m_device->write(bytes.data(), bytes.size()) != bytes.size())
            m_failed = true;
        return;
    }
    std::memcpy(m_buffer.get() + m_used, bytes.data(), size_t(bytes.size()));
    m_used += bytes.size();
}

void LineWriter::append(QAnyStringView text)
{
    text.visit([this](auto view) {
        using View = decltype(view);
        if constexpr (std::is_same_v<View, QUtf8StringView>) {
            appendBytes(QByteArrayView(view.data(), view.size()));
        } else if constexpr (std::is_same_v<View, QLatin1String>) {
            appendBytes(QString(view).toUtf8());
        } else {
            appendUtf16(view);
        }
    });
}

void LineWriter::appendUtf16(QStringView text)
{
    // UTF-8 takes at most three bytes per UTF-16 unit.
    const qsizetype most = text.size() * 3;
    if (most > bufferSize) {
        appendBytes(text.toUtf8());
        return;
    }
    if (m_used + most > bufferSize)
        flush();
    char *end = m_encoder.appendToBuffer(m_buffer.get() + m_used, text);
    m_used = end - m_buffer.get();
}

void LineWriter::writeRawLine(QByteArrayView line)
{
    appendBytes(line);
    appendBytes(QByteArrayView("\r\n", 2));
}

void LineWriter::writeRawLines(QByteArrayView lines)
{
    appendBytes(lines);
}

bool LineWriter::flush()
{
    if (m_used > 0) {
        // A short write marks failure but still empties the buffer, so later lines go on to the
        // device.
        if (m_device->write(m_buffer.get(), m_used) != m_used)
            m_failed = true;
        m_used = 0;
    }
    return !m_failed;
}
