#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// Drives the scripted automation server (build/bin/scripted_automation_server) from a test:
// writes its script, registers it in the test's settings store under the application's ProgID
// and class identifier, and reads back the calls it received, one line per call, such as
//   Application.RunSyntax("/tmp/qorvprod.qpj", true, true, 0, true)
// Objects are named Application, ServerManager, Connection, DataEditorWindow, Options,
// ViewerDocument and DraftDocument. Rules take effect for servers started after them.
class ScriptedServer
{
public:
    // The class identifier the program is built for (tst_registration checks they agree).
    static constexpr const char *DefaultClassId = "{5E0C7A43-9B2D-4F61-8A3E-27D4C61B0F95}";
    static constexpr const char *DefaultProgId = "Qorv.CS_Application";
    static constexpr quint32 E_FAIL = 0x80004005u;

    // Keeps its script and transcript in folder (created when missing).
    explicit ScriptedServer(const QString &folder);

    static QString programPath();
    QString scriptPath() const { return m_scriptPath; }
    QString transcriptPath() const { return m_transcriptPath; }
    // The LocalServer32 command line: the program with --script and --transcript.
    QString commandLine() const;

    // nth = 0: every call of the method; n: only the n-th call (counted over the transcript).
    ScriptedServer &answer(const QString &method, const QJsonValue &result, int nth = 0);
    ScriptedServer &fail(const QString &method, quint32 code, const QString &text = QString(),
                         int nth = 0);
    ScriptedServer &exitDuring(const QString &method, int exitCode = 3, int nth = 0);
    ScriptedServer &crashDuring(const QString &method, int nth = 0);
    ScriptedServer &closeOutputDuring(const QString &method, int nth = 0);
    ScriptedServer &garbleReply(const QString &method, int nth = 0);
    ScriptedServer &echo(const QString &method);
    // Never answers the call.
    ScriptedServer &hangDuring(const QString &method, int nth = 0);
    // Answers with one reply line of the given size.
    ScriptedServer &bigReplyDuring(const QString &method, qint64 bytes);
    // Writes that much to standard error, then answers normally.
    ScriptedServer &floodStderrDuring(const QString &method, qint64 bytes);
    // Answers normally, then stays alive after its input closes.
    ScriptedServer &lingerAfter(const QString &method);
    // RunSyntax copies the run copy it is given to path.
    ScriptedServer &keepRunCopy(const QString &path);
    // The process ids of every server started.
    QList<qint64> processIds() const;
    ScriptedServer &addRule(const QJsonObject &rule);
    // "exit" or "crash" before the first request; text written to standard error at start.
    ScriptedServer &onStart(const QString &action);
    ScriptedServer &writeToStderrAtStart(const QString &text);

    // Writes the class registry keys into the current settings store.
    bool registerServer(const QString &progId = QLatin1String(DefaultProgId),
                        const QString &classId = QLatin1String(DefaultClassId)) const;

    QStringList calls() const;
    // The calls without their arguments: "Connection.LogOn".
    QStringList methods() const;
    void clearTranscript() const;

private:
    ScriptedServer &rule(const QString &method, int nth, QJsonObject answer);
    void save() const;

    QString m_scriptPath;
    QString m_transcriptPath;
    QJsonObject m_script;
};
