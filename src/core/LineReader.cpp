/*
 * Splits a device's bytes into lines over one buffer. fill() drops the consumed bytes and appends
 * blocks of up to 64 KiB. nextLine() scans from m_pos for the nearer CR or LF and hands out a view
 * into that buffer. The public readers wrap it, and readLine and readLineView strip a byte order
 * mark from the first line. Each view stays valid only until the next fill() moves or resizes the
 * buffer.
 */
#include "LineReader.h"

#include "TextDecoding.h"

#include <QIODevice>

#include <cstring>

namespace {
constexpr qint64 blockSize = 64 * 1024;
}

LineReader::LineReader(QIODevice *device) : m_device(device) {}

bool LineReader::fill()
{
    if (m_eof || m_failed)
        return false;
    // Dropping the consumed bytes first keeps the buffer near one block plus the unfinished line.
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

bool LineReader::nextLine(QByteArrayView *line)
{
    qsizetype scanFrom = m_pos;
    for (;;) {
        // A CR at the end of the buffer cannot yet tell CR from CR LF, so this check waits until
        // the next byte has been read.
        if (m_skipLineFeed) {
            if (m_pos >= m_buffer.size() && !fill())
                return false;
            if (m_buffer.at(m_pos) == '\n')
                ++m_pos;
            m_skipLineFeed = false;
            scanFrom = m_pos;
        }
        // The nearer of the next CR and the next LF ends the line.
        const char *data = m_buffer.constData();
        const size_t left = size_t(m_buffer.size() - scanFrom);
        const auto *cr = static_cast<const char *>(std::memchr(data + scanFrom, '\r', left));
        const size_t beforeCr = cr ? size_t(cr - (data + scanFrom)) : left;
        // LF is searched for only before the CR, so in "a\r\n" the line ends at the CR and the LF
        // is skipped on the next call.
        const auto *lf = static_cast<const char *>(std::memchr(data + scanFrom, '\n', beforeCr));
        const char *end = lf ? lf : cr;
        if (end) {
            const qsizetype i = end - data;
            *line = QByteArrayView(data + m_pos, i - m_pos);
            m_pos = i + 1;
            m_skipLineFeed = *end == '\r';
            ++m_lineNumber;
            return true;
        }
        // Example: m_pos 100 and size 300 give scanned 200. fill() then moves m_pos to 0, so the
        // scan resumes at offset 200 instead of rescanning.
        const qsizetype scanned = m_buffer.size() - m_pos;
        if (!fill()) {
            // After a read error, a partial last line is not returned.
            if (m_failed || m_pos >= m_buffer.size())
                return false;
            // The last line has no line end.
            *line = QByteArrayView(m_buffer.constData() + m_pos, m_buffer.size() - m_pos);
            m_pos = m_buffer.size();
            ++m_lineNumber;
            return true;
        }
        scanFrom = m_pos + scanned;
    }
}

bool LineReader::readLineView(QByteArrayView *line)
{
    if (!nextLine(line))
        return false;
    if (m_atStart) {
        *line = TextDecoding::withoutBom(*line);
        m_atStart = false;
    }
    return true;
}

bool LineReader::readRawLine(QByteArray *line)
{
    QByteArrayView view;
    if (!nextLine(&view))
        return false;
    *line = view.toByteArray();
    return true;
}

bool LineReader::readLine(QString *line)
{
    QByteArrayView bytes;
    if (!nextLine(&bytes))
        return false;
    if (m_atStart) {
        bytes = TextDecoding::withoutBom(bytes);
        m_atStart = false;
    }
    TextDecoding::decodeLineInto(bytes, line);
    return true;
}
