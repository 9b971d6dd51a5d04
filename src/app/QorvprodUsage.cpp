/*
 * Builds the text that "qorvprod --help" prints and the program description that Usage takes for
 * "--help" and "--version". The settings file's path is the only part not fixed in the text: it
 * comes from SettingsStore::defaultFilePath() each time help() is called.
 */
#include "QorvprodUsage.h"

#include "SettingsStore.h"

// The switches and exit statuses listed here are plain text, so they must be kept in step with
// CommandLine and Application by hand. The text's only placeholder is %1, so it must hold no other
// percent-number sequence, because arg() would fill that one instead.
QString QorvprodUsage::help()
{
    // arg() returns a copy with the settings path in place of %1. The literal itself stays
    // unchanged, so every call builds the text anew.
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
               "  --in-running       when the editor already runs, hand it the job files (it\n"
               "                     opens them and comes to the front) and exit with 0;\n"
               "                     otherwise start as without it (not with -r, -s, -i)\n"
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

// Hands over a pointer to help rather than its text, so building the description does not build
// the help or read the settings path.
Usage::Program QorvprodUsage::program()
{
    // The name, the help function and an empty string for the third member, whose meaning lies in
    // Usage.
    return {"qorvprod", &help, QString()};
}
