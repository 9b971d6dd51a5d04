#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

class DataSession;
class OutputDocument;

// Runs syntax files the way the application does, command by command, into an output
// document: DEFINE blocks define macros that later commands use, INSERT FILE runs another file
// with its own rules, TITLE and ECHO make title and text items, and every other command is
// recorded in the log with its macros expanded. Errors it detects become error items.
//
// Batch rules: a line that starts in column 1 starts a new command ("+" or "-" in column 1
// also start one and are dropped, so commands can be indented); a line that starts with a
// blank or tab continues the command; the period at the end of a command is optional.
// Interactive rules: a command runs until a line that ends with a period, so it may span
// lines. In both, an empty line ends a command.
class SyntaxEngine
{
public:
    struct Outcome
    {
        bool ok = true;    // false when the run stopped at an error or could not start
        QString errorText; // why it stopped
        int errorCount = 0;
    };

    // Data commands work on the session's data set (one of the engine's own without one).
    explicit SyntaxEngine(OutputDocument *output, DataSession *data = nullptr);
    ~SyntaxEngine();

    // Macros live for one run: each call starts with none.
    Outcome runFile(const QString &path, bool batch, bool stopOnError);
    Outcome runText(const QString &text, const QString &sourceName, bool batch, bool stopOnError);

    // Macro values by name (names are compared without case).
    QString macroValue(const QString &name) const;

    // Lines of a syntax file: UTF-8, or Windows-1252 for a line that is not valid UTF-8
    // unless it quotes a file name by its bytes (relative ones from folder); CR LF, CR or
    // LF end a line.
    static QStringList splitLines(const QByteArray &data, const QString &folder = QString());

    static constexpr int MaxInsertDepth = 32;

private:
    struct Command
    {
        QString text;
        int line = 0;
        bool comment = false;
        bool define = false;
        bool defineUnterminated = false;
        bool unterminatedQuote = false;
    };
    enum class Result
    {
        Done,
        Failed,
        FailedRecorded
    };

    static QList<Command> split(const QStringList &lines, bool batch);
    QString expand(const QString &text) const;
    // False when the run must stop (stop-on-error met an error).
    bool runLines(const QStringList &lines, const QString &source, const QString &folder,
                  bool batch, bool stopOnError, int depth);
    Result execute(const Command &command, const QString &folder, int depth, QString *error);
    Result define(const QString &text, QString *error);
    Result insertFile(const QString &text, bool includeForm, const QString &folder, int depth,
                      QString *error);

    OutputDocument *m_output;
    std::unique_ptr<DataSession> m_ownData;
    DataSession *m_data;
    QHash<QString, QString> m_macros;
    int m_errors = 0;
    QString m_stopText;
};
