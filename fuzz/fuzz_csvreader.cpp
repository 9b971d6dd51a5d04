// Delimited text reader: the first byte chooses the options (encoding, delimiters, qualifier,
// declared variables), the second the first case's line; the rest is the file.
#include "CsvReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    CsvReader::Options options;
    const std::uint8_t flags = data[0];
    options.windows1252 = flags & 1;
    if (flags & 2)
        options.delimiters = ";\t";
    if (flags & 4)
        options.qualifier = 0;
    if (flags & 8)
        options.columns = {{QStringLiteral("a"), DisplayFormat{QStringLiteral("F"), 8, 2}},
                           {QStringLiteral("b"), DisplayFormat{QStringLiteral("A"), 4, 0}}};
    options.firstCase = data[1] % 4;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    Dataset out;
    QString error;
    if (CsvReader::readBytes(bytes, QStringLiteral("fuzz.csv"), options, &out, &error)) {
        // Every column holds one value a case.
        for (const Variable &v : out.variables) {
            const qsizetype n = v.isString() ? v.strings.size() : qsizetype(v.numbers.size());
            if (n != out.cases)
                std::abort();
        }
    } else if (error.isEmpty()) {
        std::abort(); // a failure always says why
    }
    return 0;
}
