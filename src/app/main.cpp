#include "Application.h"
#include "CommandLine.h"
#include "FileNames.h"
#include "Platform.h"
#include "QorvprodUsage.h"
#include "StringTable.h"
#include "TerminationSignals.h"

#include <QApplication>

#include <csignal>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {
// Without a display the toolkit's own notices (offscreen platform limits and the like) would
// reach a scheduler's mail; the program's messages do not go through this handler.
void quietHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        fprintf(stderr, "%s\n", qPrintable(message));
}

// A display that is named but cannot be opened makes the toolkit give up while the
// application object is made: say so and end with the status of a run that could not start.
void startHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtFatalMsg) {
        fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
        return;
    }
    const QByteArray display =
        qgetenv("WAYLAND_DISPLAY").isEmpty() ? qgetenv("DISPLAY") : qgetenv("WAYLAND_DISPLAY");
    const QByteArray line = StringTable::title().toUtf8() + ": The display \"" + display +
                            "\" cannot be opened; -s and -i run without a display.\n";
    [[maybe_unused]] const ssize_t n =
        ::write(STDERR_FILENO, line.constData(), size_t(line.size()));
    ::_exit(2);
}

// Taken as file names are: bytes that are not UTF-8 (a file name on Linux is bytes) are kept,
// where the toolkit's own argument list would turn them into replacement characters.
QStringList argumentsOf(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(FileNames::decodeName(argv[i]));
    return arguments;
}
} // namespace

int main(int argc, char *argv[])
{
    if (const std::optional<int> status = Usage::answer(QorvprodUsage::program(), argc, argv))
        return *status;
    // A closed standard error or a file size limit makes a write fail, which the program
    // reports; neither may end it before the log is written and the temporary files removed.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    // A check and the unattended modes open no window, so they never need a display, even
    // one that is named but gone.
    if (CommandLine::needsNoDisplay(argumentsOf(argc, argv)))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Platform::prepareEnvironment();
    if (Platform::hasDisplay())
        Platform::holdOffBusAutolaunch();
    const QtMessageHandler previous =
        qInstallMessageHandler(Platform::hasDisplay() ? startHandler : quietHandler);
    QApplication qtApp(argc, argv);
    if (Platform::hasDisplay())
        qInstallMessageHandler(previous);
    QApplication::setApplicationName(QStringLiteral("qorvprod"));
    TerminationSignals::install();
    // The toolkit has taken its own options out of argv by now.
    const QStringList arguments = argumentsOf(argc, argv);
    CommandLine::hidePasswords(argc, argv);
    int status = 0;
    {
        Application application(arguments);
        status = application.exec();
    }
    Platform::removePrivateTempFolder();
    if (!Platform::hasDisplay()) {
        // Every file is closed and every child has been told to end by now. Tearing down the
        // offscreen platform would load the whole font configuration only to release it,
        // which costs an unattended run more than its own work: end here instead.
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(status);
    }
    return status;
}
