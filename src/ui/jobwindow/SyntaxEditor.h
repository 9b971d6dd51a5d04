#pragma once

#include <QString>
#include <QStringList>

// Opens a syntax file in the configured text editor, started as a program of its own that
// the job window does not wait for. The stored editor text names the program as it stands
// (a path with blanks is one path, never split into arguments); the file is its one
// argument.
class SyntaxEditor
{
public:
    enum class Outcome
    {
        Started,
        NoEditor,      // no editor configured: message 130
        FileMissing,   // the file is gone: message 36 after its path
        NotExecutable, // the editor is there but cannot be run: message 145
        EditorMissing  // the editor program is not there: nothing is reported
    };

    // Checks, starts the editor and reports the outcome's message.
    static Outcome open(const QString &editorText, const QString &file);

    // The program the editor text names: the trimmed text. The file path is the argument.
    static QString program(const QString &editorText);
};
