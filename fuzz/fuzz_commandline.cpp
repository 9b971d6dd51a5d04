// Command line: the input is the program's arguments, separated by NUL bytes.
#include "CommandLine.h"
#include "FuzzSupport.h"
#include "MessageReporter.h"
#include "StartOptions.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzSupport::world();
    QStringList arguments;
    // For example, "a\0b" becomes two arguments, "a" and "b"; an input with no NUL becomes a
    // single argument.
    for (const QByteArray &argument :
         QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).split('\0'))
        arguments.append(QString::fromUtf8(argument));
    // State is reset before and after parsing so that nothing carries over between inputs; the log
    // folder is set again after the reset.
    MessageReporter::resetState();
    MessageReporter::setLogFolder(FuzzSupport::world().path());
    StartOptions state;
    CommandLine::parse(arguments, state);
    MessageReporter::resetState();
    return 0;
}
