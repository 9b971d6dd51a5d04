// Command line: the input is the program's arguments, separated by NUL bytes.
#include "CommandLine.h"
#include "FuzzSupport.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzSupport::world();
    QStringList arguments;
    for (const QByteArray &argument :
         QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).split('\0'))
        arguments.append(QString::fromUtf8(argument));
    AppState::reset();
    AppState &state = AppState::instance();
    state.logFolder = FuzzSupport::world().path();
    CommandLine::parse(arguments, state);
    AppState::reset();
    return 0;
}
