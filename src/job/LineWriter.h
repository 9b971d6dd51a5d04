#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QIODevice;

// Writes lines as UTF-8, each ended by CR LF, through a large buffer so that big files
// are written in few calls. A failed write is remembered; later lines are still attempted.
class LineWriter
{
public:
    explicit LineWriter(QIODevice *device);
    ~LineWriter();

    void writeLine(const QString &line);
    void writeLine(QLatin1String line);
    // A line that is UTF-8 already.
    void writeRawLine(QByteArrayView line);
    // Hands the buffer to the device; false when any write so far failed.
    bool flush();
    bool failed() const { return m_failed; }

private:
    void reserveFor(qsizetype bytes);

    QIODevice *m_device;
    QByteArray m_buffer;
    bool m_failed = false;
};
