/*
 * Builds a zip archive in memory from whole files. addFile keeps each name as UTF-8 with its data
 * and CRC-32, and finish writes every entry as a local header followed by its raw bytes, then the
 * central directory and the end record. Entries are stored, not compressed, so the compressed and
 * uncompressed sizes are the same value. Each entry gets the same fixed timestamp, so the same
 * input gives byte-identical output.
 */
#include "ZipWriter.h"

#include <array>

namespace {

// Little-endian, as every zip field is: 0x1234 is written as 0x34 then 0x12.
void put16(QByteArray &out, quint16 v)
{
    out += char(v & 0xff);
    out += char(v >> 8);
}

void put32(QByteArray &out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out += char((v >> (8 * i)) & 0xff);
}

// Runs at compile time: entry n is byte n after eight shift-and-xor steps of the reflected CRC-32,
// so crc32 can then handle a whole byte per table lookup.
constexpr std::array<quint32, 256> makeCrcTable()
{
    std::array<quint32, 256> table{};
    for (quint32 n = 0; n < 256; ++n) {
        quint32 c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr auto CrcTable = makeCrcTable();

// 1 January 2000, 00:00, in MS-DOS form: fixed so that the same output gives the same file.
constexpr quint16 DosTime = 0;
// Years since 1980 go in bits 9 and up, the month in bits 5 to 8 and the day in bits 0 to 4: 20 <<
// 9 = 10240, plus 32 for January, plus 1 for the first day, gives 10273.
constexpr quint16 DosDate = ((2000 - 1980) << 9) | (1 << 5) | 1;

} // namespace

quint32 ZipWriter::crc32(const QByteArray &data)
{
    // The register starts at all ones and is inverted at the end, so empty data gives 0.
    quint32 c = 0xFFFFFFFFu;
    for (const char ch : data)
        c = CrcTable[(c ^ quint8(ch)) & 0xff] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void ZipWriter::addFile(const QString &name, const QByteArray &data)
{
    m_entries.append({name.toUtf8(), data, crc32(data)});
}

QByteArray ZipWriter::finish() const
{
    QByteArray out;
    QByteArray central;
    for (const Entry &e : m_entries) {
        // Each local header's start is kept so that its central directory record can point back to
        // it; sizes and offsets are 32-bit fields.
        const quint32 offset = quint32(out.size());
        put32(out, 0x04034b50);
        put16(out, 20);      // version needed
        put16(out, 1 << 11); // names are UTF-8
        put16(out, 0);       // stored
        put16(out, DosTime);
        put16(out, DosDate);
        put32(out, e.crc);
        put32(out, quint32(e.data.size()));
        put32(out, quint32(e.data.size()));
        put16(out, quint16(e.name.size()));
        put16(out, 0);
        out += e.name;
        out += e.data;

        put32(central, 0x02014b50);
        put16(central, 20); // made by
        put16(central, 20);
        put16(central, 1 << 11);
        put16(central, 0);
        put16(central, DosTime);
        put16(central, DosDate);
        put32(central, e.crc);
        put32(central, quint32(e.data.size()));
        put32(central, quint32(e.data.size()));
        put16(central, quint16(e.name.size()));
        put16(central, 0); // extra
        put16(central, 0); // comment
        put16(central, 0); // disk
        put16(central, 0); // internal attributes
        put32(central, 0); // external attributes
        put32(central, offset);
        central += e.name;
    }
    // The end record gives the entry count twice, both as 16-bit fields, plus the central
    // directory's size and start, which readers use to find every entry.
    const quint32 centralOffset = quint32(out.size());
    out += central;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint16(m_entries.size()));
    put16(out, quint16(m_entries.size()));
    put32(out, quint32(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}
