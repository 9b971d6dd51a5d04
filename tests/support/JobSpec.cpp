/*
 * Builds a job file's text from a JobSpec's fields in a fixed order: a header with the owner, a
 * date line and a cell setting, one INSERT FILE command per syntax file, the comment, output
 * folder and export settings as starred "*Key: value." lines, an optional macro block, then fixed
 * PublishToWeb lines.
 */
#include "JobSpec.h"

QByteArray JobSpec::text() const
{
    QStringList lines = {QStringLiteral("*Creator/owner: %1.").arg(owner),
                         QStringLiteral("*Date: 12/12/2026."), QString(),
                         QStringLiteral("SET MXCELLS=AUTOMATIC .")};
    // Every syntax file gets its own INSERT line, all sharing syntaxMode and errorMode; an empty
    // list writes none.
    for (const QString &file : syntax)
        lines << QStringLiteral("INSERT FILE='%1' SYNTAX=%2 ERROR=%3.")
                     .arg(file, syntaxMode, errorMode);
    lines << QString() << QStringLiteral("*Comments:") << QStringLiteral("*%1 .").arg(comments)
          << QString() << QStringLiteral("*Output Folder: %1.").arg(folder)
          << QStringLiteral("*Exported Chart Format: %1.").arg(chart)
          << QStringLiteral("*Exported File Format: %1.").arg(fileType)
          << QStringLiteral("*Export Objects: %1.").arg(exportWhat)
          << QStringLiteral("*Output Type: %1.").arg(outputType)
          << QStringLiteral("*Print output on completion: %1.")
                 .arg(print ? QStringLiteral("On") : QStringLiteral("Off"))
          << QString();
    // The block and its markers are written only when there are macro lines.
    if (!macroLines.isEmpty())
        lines << QStringLiteral("*Macro Symbols.") << macroLines
              << QStringLiteral("*End Macro Symbols.");
    lines << QStringLiteral("*PublishToWeb Cfg GUID: .")
          << QStringLiteral("*PublishToWeb Objects: 6.")
          << QStringLiteral("*PublishToWeb Table: 0.") << QStringLiteral("*PublishToWeb UsrID: .")
          << QStringLiteral("*PublishToWeb Authentication: .") << QString();
    // The lines are joined with CRLF, and because the last entry is an empty string, the text ends
    // with CRLF.
    return lines.join(QStringLiteral("\r\n")).toUtf8();
}
