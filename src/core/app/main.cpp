#include "Application.h"
#include "Platform.h"

#include <QApplication>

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
    Platform::prepareEnvironment();
    if (!Platform::hasDisplay())
        qInstallMessageHandler(quietHandler);
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qorvprod"));
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    Application application(arguments);
    return application.exec();
}
