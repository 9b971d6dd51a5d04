// Settings file parser: any bytes are parsed; a file that parses is written out, and what is
// written must parse again to the same text.
#include "RegistryDocument.h"
#include "RegistryFileFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    RegistryDocument doc;
    QString why;
    if (!RegistryFileFormat::parse(bytes, &doc, &why))
        return 0;
    const QByteArray written = RegistryFileFormat::serialise(doc);
    RegistryDocument again;
    if (!RegistryFileFormat::parse(written, &again, &why) ||
        RegistryFileFormat::serialise(again) != written)
        std::abort();
    return 0;
}
