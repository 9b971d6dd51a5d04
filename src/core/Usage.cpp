/*
 * Decides from the arguments whether the program is only to answer "--help" or "--version", builds
 * that text, writes it to standard output and turns the result into an exit status. Callers go on
 * with their normal start-up only when no answer is returned.
 */
#include "Usage.h"

#include "ProductInfo.h"
#include "StringTable.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

Usage::Request Usage::requested(const QStringList &arguments)
{
    // Arguments are checked in order and the first match wins, so "--version --help" gives the
    // version. Matches are whole and case-sensitive, so "--Help" or "--help=x" is no request.
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("--help"))
            return Request::Help;
        if (argument == QLatin1String("--version"))
            return Request::Version;
    }
    return Request::None;
}

QString Usage::versionText(const Program &program)
{
    QString release = ProductInfo::version();
    // When the product file names no release, the build's own version string is used instead.
    if (release.isEmpty())
        release = QStringLiteral(QORV_VERSION);
    // A versionName such as "%1 Tools" puts the title where %1 stands. An empty one uses the title
    // unchanged.
    const QString name = program.versionName.isEmpty()
                             ? StringTable::title()
                             : program.versionName.arg(StringTable::title());
    return name + QLatin1Char(' ') + release + QLatin1Char('\n') + StringTable::text(6) +
           QLatin1Char('\n');
}

std::optional<int> Usage::answer(const Program &program, int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const Request request = requested(arguments);
    if (request == Request::None)
        return std::nullopt;
    const QByteArray text =
        (request == Request::Help ? program.help() : versionText(program)).toLocal8Bit();
    // A full disk or a closed pipe must not pass for success.
    if (std::fwrite(text.constData(), 1, size_t(text.size()), stdout) != size_t(text.size()) ||
        std::fflush(stdout) != 0) {
        // The error line is the command name and the system's text for errno, and the status
        // becomes 1.
        std::fprintf(stderr, "%s: %s\n", program.command, std::strerror(errno));
        return 1;
    }
    return 0;
}
