#include "Application.h"
#include "Platform.h"
#include "TerminationSignals.h"
#include "Usage.h"

#include <QApplication>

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
} // namespace

int main(int argc, char *argv[])
{
    if (const std::optional<int> status = Usage::answer(Usage::Program::Qorvprod, argc, argv))
        return *status;
    // A check opens no window, so it never needs a display, even one that is named but gone.
    for (int i = 1; i < argc; ++i)
        if (qstricmp(argv[i], "--check") == 0)
            qputenv("QT_QPA_PLATFORM", "offscreen");
    Platform::prepareEnvironment();
    Platform::removeStaleTempFolders();
    if (!Platform::hasDisplay())
        qInstallMessageHandler(quietHandler);
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qorvprod"));
    TerminationSignals::install();
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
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
