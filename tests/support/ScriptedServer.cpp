/*
 * Builds a JSON script in memory and rewrites the whole script file after every change, so a
 * server process started afterwards reads every rule added so far. Rule helpers go through rule(),
 * which adds method and nth, then addRule() appends to the "rules" array. registerServer() stores
 * commandLine() in the settings store so the program launches this server. calls(), methods() and
 * processIds() read back files the server writes.
 */
#include "ScriptedServer.h"

#include "ProgramRunner.h"

#include "SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>

ScriptedServer::ScriptedServer(const QString &folder)
    : m_scriptPath(QDir(folder).filePath(QStringLiteral("scripted-server.json"))),
      m_transcriptPath(QDir(folder).filePath(QStringLiteral("scripted-server-calls.log")))
{
    QDir().mkpath(folder);
    // An empty rules array is saved at once, so a server started before any rule still finds a
    // readable script.
    m_script.insert(QStringLiteral("rules"), QJsonArray());
    save();
}

QString ScriptedServer::programPath()
{
    return QDir(ProgramRunner::programFolder())
        .absoluteFilePath(QStringLiteral("scripted_automation_server"));
}

QString ScriptedServer::commandLine() const
{
    // Quoting keeps paths containing spaces as single arguments.
    auto quoted = [](const QString &s) -> QString {
        return QLatin1Char('"') + s + QLatin1Char('"');
    };
    return quoted(programPath()) + QStringLiteral(" --script ") + quoted(m_scriptPath) +
           QStringLiteral(" --transcript ") + quoted(m_transcriptPath);
}

// nth 0 leaves the key out, so the rule matches every call of the method.
ScriptedServer &ScriptedServer::rule(const QString &method, int nth, QJsonObject answer)
{
    answer.insert(QStringLiteral("method"), method);
    if (nth > 0)
        answer.insert(QStringLiteral("nth"), nth);
    return addRule(answer);
}

ScriptedServer &ScriptedServer::addRule(const QJsonObject &rule)
{
    // QJsonObject holds values, not references, so the array is copied, extended and inserted
    // back; rules keep the order they were added in.
    QJsonArray rules = m_script.value(QStringLiteral("rules")).toArray();
    rules.append(rule);
    m_script.insert(QStringLiteral("rules"), rules);
    save();
    return *this;
}

ScriptedServer &ScriptedServer::answer(const QString &method, const QJsonValue &result, int nth)
{
    return rule(method, nth, {{QStringLiteral("result"), result}});
}

ScriptedServer &ScriptedServer::fail(const QString &method, quint32 code, const QString &text,
                                     int nth)
{
    return rule(method, nth,
                {{QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), qint64(code)},
                                                       {QStringLiteral("text"), text}}}});
}

ScriptedServer &ScriptedServer::exitDuring(const QString &method, int exitCode, int nth)
{
    return rule(method, nth,
                {{QStringLiteral("action"), QStringLiteral("exit")},
                 {QStringLiteral("exitCode"), exitCode}});
}

ScriptedServer &ScriptedServer::crashDuring(const QString &method, int nth)
{
    return rule(method, nth, {{QStringLiteral("action"), QStringLiteral("crash")}});
}

ScriptedServer &ScriptedServer::closeOutputDuring(const QString &method, int nth)
{
    return rule(method, nth, {{QStringLiteral("action"), QStringLiteral("closeOutput")}});
}

ScriptedServer &ScriptedServer::garbleReply(const QString &method, int nth)
{
    return rule(method, nth, {{QStringLiteral("action"), QStringLiteral("garbage")}});
}

ScriptedServer &ScriptedServer::echo(const QString &method)
{
    return rule(method, 0, {{QStringLiteral("action"), QStringLiteral("echo")}});
}

ScriptedServer &ScriptedServer::hangDuring(const QString &method, int nth)
{
    return rule(method, nth, {{QStringLiteral("action"), QStringLiteral("hang")}});
}

ScriptedServer &ScriptedServer::bigReplyDuring(const QString &method, qint64 bytes)
{
    return rule(method, 0,
                {{QStringLiteral("action"), QStringLiteral("bigReply")},
                 {QStringLiteral("bytes"), double(bytes)}});
}

ScriptedServer &ScriptedServer::floodStderrDuring(const QString &method, qint64 bytes)
{
    return rule(method, 0,
                {{QStringLiteral("action"), QStringLiteral("floodStderr")},
                 {QStringLiteral("bytes"), double(bytes)}});
}

ScriptedServer &ScriptedServer::lingerAfter(const QString &method)
{
    return rule(method, 0, {{QStringLiteral("action"), QStringLiteral("linger")}});
}

ScriptedServer &ScriptedServer::keepRunCopy(const QString &path)
{
    m_script.insert(QStringLiteral("keepRunCopy"), path);
    save();
    return *this;
}

// Reads one id per line from "<transcript>.pids"; a missing file, meaning no server has started,
// gives an empty list.
QList<qint64> ScriptedServer::processIds() const
{
    QList<qint64> ids;
    QFile file(m_transcriptPath + QStringLiteral(".pids"));
    if (!file.open(QIODevice::ReadOnly))
        return ids;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.isEmpty())
            ids.append(line.toLongLong());
    }
    return ids;
}

ScriptedServer &ScriptedServer::onStart(const QString &action)
{
    m_script.insert(QStringLiteral("onStart"), action);
    save();
    return *this;
}

ScriptedServer &ScriptedServer::writeToStderrAtStart(const QString &text)
{
    m_script.insert(QStringLiteral("stderr"), text);
    save();
    return *this;
}

// If the file cannot be opened, the previous script stays on disk.
void ScriptedServer::save() const
{
    QFile file(m_scriptPath);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QJsonDocument(m_script).toJson());
}

// Both keys are written even if the first write fails; the result is true only when both
// succeeded.
bool ScriptedServer::registerServer(const QString &progId, const QString &classId) const
{
    SettingsStore &store = SettingsStore::instance();
    bool ok = store.writeClassDefault(progId + QStringLiteral("\\CLSID"), classId);
    ok = store.writeClassDefault(QStringLiteral("CLSID\\") + classId +
                                     QStringLiteral("\\LocalServer32"),
                                 commandLine()) &&
         ok;
    return ok;
}

QStringList ScriptedServer::calls() const
{
    QFile file(m_transcriptPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    lines.removeAll(QString());
    return lines;
}

QStringList ScriptedServer::methods() const
{
    QStringList out;
    // Keeps the text before "(": "Connection.LogOn(true)" gives "Connection.LogOn".
    for (const QString &line : calls())
        out.append(line.left(line.indexOf(QLatin1Char('('))));
    return out;
}

// Servers count nth from the transcript, so removing it also restarts that count for servers
// started later.
void ScriptedServer::clearTranscript() const
{
    QFile::remove(m_transcriptPath);
}
