#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A minimal zip archive writer: stored (uncompressed) entries with their CRC-32, enough for
// the Office Open XML packages the exports write.
class ZipWriter
{
public:
    void addFile(const QString &name, const QByteArray &data);
    QByteArray finish() const;

    static quint32 crc32(const QByteArray &data);

private:
    struct Entry
    {
        QByteArray name;
        QByteArray data;
        quint32 crc = 0;
    };
    QList<Entry> m_entries;
};
