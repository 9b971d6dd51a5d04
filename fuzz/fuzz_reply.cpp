// Automation reply parser: the input is what the application writes on its standard output,
// taken line by line as the client does.
#include "AutomationProtocol.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QByteArray &line : bytes.split('\n')) {
        int id = -1;
        CallResult result;
        QString error;
        AutomationProtocol::parseReply(line, &id, &result, &error);
    }
    return 0;
}
