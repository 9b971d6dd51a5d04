#pragma once

#include <QAnyStringView>
#include <QByteArrayView>
#include <QString>
#include <QStringEncoder>

#include <memory>

class QIODevice;

// Writes lines as UTF-8, each ended by CR LF, through a large buffer so that big files
// are written in few calls. A failed write is remembered; later lines are still attempted.
class LineWriter
{
public:
    explicit LineWriter(QIODevice *device);
    ~LineWriter();

    // One line made of the parts, encoded straight into the buffer.
    template <typename... Parts> void writeLine(const Parts &...parts)
    {
        (append(QAnyStringView(parts)), ...);
        appendBytes(QByteArrayView("\r\n", 2));
    }
    // A line that is UTF-8 already.
    void writeRawLine(QByteArrayView line);
    // Whole lines that are UTF-8 and end in CR LF already.
    void writeRawLines(QByteArrayView lines);
    // Hands the buffer to the device; false when any write so far failed.
    bool flush();
    bool failed() const { return m_failed; }

private:
    void append(QAnyStringView text);
    void appendBytes(QByteArrayView bytes);
    void appendUtf16(QStringView text);

    QIODevice *m_device;
    std::unique_ptr<char[]> m_buffer;
    qsizetype m_used = 0;
    QStringEncoder m_encoder{QStringEncoder::Utf8};
    bool m_failed = false;
};
