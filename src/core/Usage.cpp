#include "Usage.h"

#include "ProductInfo.h"
#include "SettingsStore.h"
#include "StringTable.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

QString qorvprodHelp()
{
    return QStringLiteral(
               "Usage: qorvprod [switches] [job files]\n"
               "\n"
               "Edits production jobs (.qpj) for the Qorv statistics application and runs them,\n"
               "at the keyboard or unattended. Without switches it opens the named job files\n"
               "in the editor (an untitled job when none is named).\n"
               "\n"
               "The one-letter switches may also start with \"/\" and ignore case:\n"
               "  -r                 run the job named on the command line, then exit\n"
               "  -s                 as -r, silent: messages go to the log, never to a window\n"
               "  -i                 as -r, with the windows hidden\n"
               "  -o                 show the statistics application and leave it open after\n"
               "                     the run\n"
               "  -x=server          run on this remote statistics server\n"
               "  -n=port            the remote server's port (3013 when not given)\n"
               "  -d=domain          the domain of the user on the remote server\n"
               "  -u=user            the user ID on the remote server\n"
               "  -p=password        the password on the remote server (-p=- reads it from\n"
               "                     standard input)\n"
               "  --set @name=value  with -r, -s or -i: this value replaces the default of\n"
               "                     the macro symbol for this run (repeatable)\n"
               "  --wait[=SECONDS]   with -r, -s or -i: when another copy runs, wait for it\n"
               "                     to end (at most SECONDS), then run\n"
               "  --check            check that the job would start, without running it\n"
               "  --help             show this help and exit\n"
               "  --version          show the version and exit\n"
               "\n"
               "Exit status with -r, -s or -i:\n"
               "  0  the run went through without any reported message\n"
               "  1  the run took place, and at least one message was reported\n"
               "  2  the run could not start: a bad switch, no or a missing job file, a file\n"
               "     that is not a job file, or another copy of the program already running\n"
               "     (with --wait: still running when the wait ran out)\n"
               "With --check: 0 when the job would start, 1 when it would not.\n"
               "\n"
               "Files:\n"
               "  settings      %1\n"
               "                (the environment variable QORV_REGISTRY names another)\n"
               "  activity log  qorvprod.log in the output folder of the first job opened\n"
               "                (before that, the folder the program was started in)\n")
        .arg(SettingsStore::defaultFilePath());
}

QString darerurHelp()
{
    return QStringLiteral(
               "Usage: darerur -register\n"
               "       darerur -Automation\n"
               "       darerur [-batch] [-stop] SYNTAXFILE [-save OUTPUT.qvo] [-export BASE "
               "TYPE]\n"
               "       darerur -dump OUTPUT.qvo\n"
               "\n"
               "The reference statistics application of Qorv Jobwright: it runs syntax command\n"
               "by command, records what it ran and writes its output as files.\n"
               "\n"
               "  -register          register as the statistics application in the settings\n"
               "  -Automation        serve the automation protocol on standard input and\n"
               "                     output (qorvprod starts it so)\n"
               "  SYNTAXFILE         run a syntax file and print its output as text\n"
               "    -batch           with batch syntax rules (else interactive rules)\n"
               "    -stop            stop at the first error (else go on)\n"
               "    -save FILE       save the output as a Viewer document\n"
               "    -export BASE TYPE\n"
               "                     export the output to BASE plus .htm (TYPE 0), .txt (1),\n"
               "                     .xlsx (2), .rtf (3) or .pptx (4)\n"
               "  -dump FILE         print a saved Viewer document as text\n"
               "  --help             show this help and exit\n"
               "  --version          show the version and exit\n"
               "\n"
               "Exit status: 0 success; 1 a file could not be read or written, or the syntax\n"
               "had an error; 2 a bad command line.\n"
               "Settings: %1\n")
        .arg(SettingsStore::defaultFilePath());
}

} // namespace

Usage::Request Usage::requested(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("--help"))
            return Request::Help;
        if (argument == QLatin1String("--version"))
            return Request::Version;
    }
    return Request::None;
}

QString Usage::helpText(Program program)
{
    return program == Program::Qorvprod ? qorvprodHelp() : darerurHelp();
}

QString Usage::versionText(Program program)
{
    QString release = ProductInfo::version();
    if (release.isEmpty())
        release = QStringLiteral(QORV_VERSION);
    const QString name = program == Program::Qorvprod
                             ? StringTable::title()
                             : QStringLiteral("darerur (%1)").arg(StringTable::title());
    return name + QLatin1Char(' ') + release + QLatin1Char('\n') + StringTable::text(6) +
           QLatin1Char('\n');
}

std::optional<int> Usage::answer(Program program, int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const Request request = requested(arguments);
    if (request == Request::None)
        return std::nullopt;
    const QByteArray text =
        (request == Request::Help ? helpText(program) : versionText(program)).toLocal8Bit();
    // A full disk or a closed pipe must not pass for success.
    if (std::fwrite(text.constData(), 1, size_t(text.size()), stdout) != size_t(text.size()) ||
        std::fflush(stdout) != 0) {
        std::fprintf(stderr, "%s: %s\n", program == Program::Qorvprod ? "qorvprod" : "darerur",
                     std::strerror(errno));
        return 1;
    }
    return 0;
}
