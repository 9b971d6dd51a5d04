#include "SyntaxEditor.h"

#include "FileChecks.h"
#include "MessageIds.h"
#include "MessageReporter.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {
// The file the program text resolves to: a text with a "/" is a path (relative to the
// current folder), a bare name is looked up on PATH. "" when there is none.
QString resolve(const QString &program)
{
    if (program.contains(QLatin1Char('/')))
        return QFileInfo::exists(program) ? program : QString();
    return QStandardPaths::findExecutable(program);
}
} // namespace

QString SyntaxEditor::program(const QString &editorText)
{
    return editorText.trimmed();
}

SyntaxEditor::Outcome SyntaxEditor::open(const QString &editorText, const QString &file)
{
    const QString editor = program(editorText);
    if (editor.isEmpty()) {
        MessageReporter::report(QString(), MessageId::NoEditor);
        return Outcome::NoEditor;
    }
    if (!FileChecks::fileExists(file)) {
        MessageReporter::report(file, MessageId::FileNotFound);
        return Outcome::FileMissing;
    }
    const QString resolved = resolve(editor);
    if (resolved.isEmpty())
        return Outcome::EditorMissing;
    const QFileInfo info(resolved);
    QProcess process;
    process.setProgram(resolved);
    process.setArguments({file});
    process.setStandardInputFile(QProcess::nullDevice());
    if (info.isDir() || !info.isExecutable() || !process.startDetached()) {
        MessageReporter::report(QString(), MessageId::EditorFailed);
        return Outcome::NotExecutable;
    }
    return Outcome::Started;
}
