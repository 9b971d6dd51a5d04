#include "DarerurAutomation.h"
#include "DarerurRegistrar.h"
#include "DarerurUsage.h"
#include "DocumentExporter.h"
#include "JsonLineServer.h"
#include "Platform.h"
#include "StatsApplication.h"

#include <QFileInfo>
#include <QGuiApplication>

#include <csignal>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

void printError(const QString &text)
{
    std::fprintf(stderr, "darerur: %s\n", text.toLocal8Bit().constData());
}

int usage()
{
    std::fprintf(
        stderr,
        "usage: darerur -register\n"
        "       darerur -Automation\n"
        "       darerur [-batch] [-stop] SYNTAXFILE [-save OUTPUT.qvo] [-export BASE TYPE]\n"
        "       darerur -dump OUTPUT.qvo\n");
    return 2;
}

bool isSwitch(const QString &arg, const char *name)
{
    return (arg.startsWith(QLatin1Char('-')) || arg.startsWith(QLatin1Char('/'))) &&
           arg.mid(1).compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

QString ownPath()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

// Runs a syntax file directly and prints its output as text.
int runDirect(const QStringList &args)
{
    bool batch = false;
    bool stop = false;
    QString file;
    QString save;
    QString exportBase;
    int exportType = -1;
    for (int i = 0; i < args.size(); ++i) {
        if (isSwitch(args.at(i), "batch"))
            batch = true;
        else if (isSwitch(args.at(i), "stop"))
            stop = true;
        else if (isSwitch(args.at(i), "save") && i + 1 < args.size())
            save = args.at(++i);
        else if (isSwitch(args.at(i), "export") && i + 2 < args.size()) {
            exportBase = args.at(++i);
            exportType = args.at(++i).toInt();
        } else if (file.isEmpty() && !args.at(i).startsWith(QLatin1Char('-')))
            file = args.at(i);
        else
            return usage();
    }
    if (file.isEmpty())
        return usage();
    StatsApplication app;
    const SyntaxEngine::Outcome outcome = app.runSyntax(file, batch, stop);
    std::fputs(app.viewer.toPlainText().toUtf8().constData(), stdout);
    QString error;
    if (!save.isEmpty() && !app.saveAs(StatsApplication::Viewer, save, &error)) {
        printError(error);
        return 1;
    }
    QString written;
    if (!exportBase.isEmpty() && !DocumentExporter::exportDocument(
                                     app.viewer, exportBase, exportType, false, &written, &error)) {
        printError(error);
        return 1;
    }
    return outcome.ok && outcome.errorCount == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (const std::optional<int> status = Usage::answer(DarerurUsage::program(), argc, argv))
        return *status;
    // Past a file size limit a write fails and is reported like a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    // A run builds large output texts that grow step by step. Keeping big blocks on the heap
    // instead of mapping and unmapping each one spares a fresh process most of its page
    // faults (a long-running process reaches the same state by itself).
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
    Platform::prepareEnvironment();
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    if (args.isEmpty())
        return usage();

    if (isSwitch(args.first(), "register")) {
        QString error;
        if (!DarerurRegistrar::registerApplication(ownPath(), &error)) {
            printError(QStringLiteral("registration failed: ") + error);
            return 1;
        }
        return 0;
    }
    if (isSwitch(args.first(), "dump") && args.size() == 2) {
        OutputDocument doc;
        QString error;
        if (!OutputDocument::loadViewer(args.at(1), &doc, &error)) {
            printError(error);
            return 1;
        }
        std::fputs(doc.toPlainText().toUtf8().constData(), stdout);
        return 0;
    }
    if (args.contains(QStringLiteral("-Automation"), Qt::CaseInsensitive) ||
        args.contains(QStringLiteral("/Automation"), Qt::CaseInsensitive)) {
        // The client may go away at any time: a failed write ends the session, not a signal.
        std::signal(SIGPIPE, SIG_IGN);
        StatsApplication app;
        DarerurAutomation automation(&app);
        // The graphical application object is made only when printing needs it, so that a
        // session that does not print starts fast.
        std::unique_ptr<QGuiApplication> gui;
        automation.ensureGui = [&]() {
            if (!QCoreApplication::instance())
                gui = std::make_unique<QGuiApplication>(argc, argv);
            return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
        };
        return JsonLineServer::serve(STDIN_FILENO, STDOUT_FILENO, [&](const AutomationRequest &r) {
            return automation.handle(r);
        });
    }
    return runDirect(args);
}
