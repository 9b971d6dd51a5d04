/*
 * Reads lines from a device in 64 KiB blocks, taking CR, LF or CR LF as a line end and a final
 * line without one. fill() drops consumed bytes before each read, readRawLine rescans only new
 * bytes, and readLine strips a byte order mark from the first line before decoding.
 */
#include "LineReader.h"

#include "TextDecoding.h"

#include <QIODevice>

namespace {
constexpr qint64 blockSize = 64 * 1024;
}

LineReader::LineReader(QIODevice *device) : m_device(device) {}

bool LineReader::fill()
{
    // After end of data or a failed read, no further reads are tried.
    if (m_eof || m_failed)
        return false;
    // Compacting keeps the buffer at the unread part plus one block, and makes m_pos zero for the
    // rescan offset.
    if (m_pos > 0) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    const qsizetype old = m_buffer.size();
    m_buffer.resize(old + blockSize);
    const qint64 got = m_device->read(m_buffer.data() + old, blockSize);
    if (got < 0) {
        m_buffer.resize(old);
        m_failed = true;
        m_error = m_device->errorString();
        return false;
    }
    m_buffer.resize(old + got);
    if (got == 0) {
        m_eof = true;
        return false;
    }
    return true;
}

bool LineReader::readRawLine(QByteArray *line)
{
    qsizetype scanFrom = m_pos;
    for (;;) {
        // A CR ended the previous line; an LF right after it, possibly in the next block, belongs
        // to that line end.
        if (m_skipLineFeed) {
            if (m_pos >= m_buffer.size() && !fill())
                return false;
            if (m_buffer.at(m_pos) == '\n')
                ++m_pos;
            m_skipLineFeed = false;
            scanFrom = m_pos;
        }
        const char *data = m_buffer.constData();
        for (qsizetype i = scanFrom; i < m_buffer.size(); ++i) {
            const char c = data[i];
            if (c == '\r' || c == '\n') {
                *line = m_buffer.mid(m_pos, i - m_pos);
                m_pos = i + 1;
                // Example: "a\r\nb" gives "a", the LF is skipped on the next call, then "b" comes
                // out as a final line.
                m_skipLineFeed = c == '\r';
                ++m_lineNumber;
                return true;
            }
        }
        const qsizetype scanned = m_buffer.size() - m_pos;
        if (!fill()) {
            // A read error drops a partial last line; an empty tail means no line is left.
            if (m_failed || m_pos >= m_buffer.size())
                return false;
            // The last line has no line end.
            *line = m_buffer.mid(m_pos);
            m_pos = m_buffer.size();
            ++m_lineNumber;
            return true;
        }
        // Bytes scanned before the fill hold no line end, so scanning resumes after them.
        scanFrom = m_pos + scanned;
    }
}

bool LineReader::readLine(QString *line)
{
    QByteArray raw;
    if (!readRawLine(&raw))
        return false;
    QByteArrayView bytes(raw);
    if (m_atStart) {
        bytes = TextDecoding::withoutBom(bytes);
        m_atStart = false;
    }
    *line = TextDecoding::decodeLine(bytes);
    return true;
}
