#pragma once

#include "Interaction.h"
#include "MessageReporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>

// What every fuzz target needs once: an application object, a private folder as the log
// folder, temporary folder and settings file, and an interaction that answers every box
// silently, so the run stays quiet and never writes outside its folder. The current
// directory stays: libFuzzer reads its corpus by the paths it was given.
namespace FuzzSupport {

class QuietInteraction : public HeadlessInteraction
{
public:
    int messageBox(const QString &, const QString &, int) override { return Interaction::None; }
};

inline QTemporaryDir &world()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QTemporaryDir dir;
    static bool ready = false;
    if (!ready) {
        ready = true;
        qputenv("TMPDIR", QFile::encodeName(dir.path()));
        qputenv("QORV_REGISTRY", QFile::encodeName(dir.filePath(QStringLiteral("registry.reg"))));
        static QuietInteraction quiet;
        Interaction::install(&quiet);
        MessageReporter::setLogFolder(dir.path());
    }
    return dir;
}

} // namespace FuzzSupport
