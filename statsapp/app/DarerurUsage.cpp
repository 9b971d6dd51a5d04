/*
 * Supplies the answers to the command's help and version options. help() builds the usage summary
 * with the settings file location filled in. program() bundles the program name, that function and
 * a version pattern into the Usage::Program that main hands to Usage::answer before anything else
 * runs.
 */
#include "DarerurUsage.h"

#include "SettingsStore.h"

QString DarerurUsage::help()
{
    // The settings path is looked up on every call. The exit codes listed match main's returns:
    // usage() gives 2, and failed reads, writes or syntax errors give 1.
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

Usage::Program DarerurUsage::program()
{
    // The help function goes in by address, so its text is built only when it is asked for; the %1
    // of the version pattern is not filled here.
    return {"darerur", &help, QStringLiteral("darerur (%1)")};
}
