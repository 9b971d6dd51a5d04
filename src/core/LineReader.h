#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QIODevice;

// Reads a device line by line in blocks. A line ends at CR LF, CR or LF; the text after the
// last line end is a line of its own unless it is empty (so "a\r\n" is one line).
class LineReader
{
public:
    explicit LineReader(QIODevice *device);

    // The next line without its end, as bytes; false at the end or after a read error.
    bool readRawLine(QByteArray *line);
    // The next line decoded (UTF-8, else Windows-1252); a byte order mark at the start of
    // the device is dropped.
    bool readLine(QString *line);

    // The next line's bytes as a view into the reader's buffer, valid until the next call.
    bool readLineView(QByteArrayView *line);

    // 1-based number of the line returned last.
    int lineNumber() const { return m_lineNumber; }
    bool failed() const { return m_failed; }
    QString errorString() const { return m_error; }

private:
    bool fill();
    // The next line as a view into the buffer, valid until the next call.
    bool nextLine(QByteArrayView *line);

    QIODevice *m_device;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    bool m_eof = false;
    bool m_failed = false;
    bool m_skipLineFeed = false; // the last line ended with CR; a LF right after belongs to it
    bool m_atStart = true;
    int m_lineNumber = 0;
    QString m_error;
};
