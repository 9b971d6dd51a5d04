// A scripted automation server for tests. It speaks the automation protocol on its standard
// input and output, appends every call to a transcript (one line per call, such as
// Application.RunSyntax("/tmp/qorvprod.qpj", true, true, 0, true)) and answers from a script:
//
//   {"onStart": "exit" | "crash",            optional: end before reading anything
//    "stderr": "text",                         optional: written to standard error at start
//    "rules": [{"method": "LogOn", "object": "Connection" or 2, "nth": 1,
//               "result": value | "error": {"code": "0x80004005" or number, "text": "..."} |
//               "action": "exit" | "crash" | "closeOutput" | "garbage" | "echo" | "hang" |
//                         "bigReply" | "floodStderr" | "linger",
//               "bytes": 1000, "exitCode": 3, "delayMs": 10, "stay": true}],
//    "keepRunCopy": "FILE"}                    optional: RunSyntax copies its file there
//
// "hang" never answers; "bigReply" answers with a reply of "bytes" bytes (one line);
// "floodStderr" writes "bytes" bytes to standard error, then answers as without a rule;
// "linger" answers as without a rule and then stays alive after its input closes.
//
// The first rule whose method (and object and nth, when given) matches decides; "nth" counts
// the calls of that method in the whole transcript, across server processes, from 1.
// Without a rule: object getters return fixed handles, LogOn true, CredentialText its input,
// AuthenticationString a fixed text, Publish "successful publish", everything else null.
//
// Each process appends its process id to the transcript's name + ".pids".
//
// Usage: scripted_automation_server [--script FILE] [--transcript FILE] -Automation
// (or QORV_SCRIPTED_SCRIPT / QORV_SCRIPTED_TRANSCRIPT in the environment).
#include "JsonLineServer.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

const QStringList ObjectNames = {QStringLiteral("Application"),  QStringLiteral("ServerManager"),
                                 QStringLiteral("Connection"),   QStringLiteral("DataEditorWindow"),
                                 QStringLiteral("Options"),      QStringLiteral("ViewerDocument"),
                                 QStringLiteral("DraftDocument")};

QString objectName(int handle)
{
    if (handle >= 0 && handle < ObjectNames.size())
        return ObjectNames.at(handle);
    return QStringLiteral("Object%1").arg(handle);
}

QString renderValue(const QJsonValue &v)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

QString methodOfLine(const QString &line)
{
    const QString head = line.left(line.indexOf(QLatin1Char('(')));
    return head.mid(head.lastIndexOf(QLatin1Char('.')) + 1);
}

quint32 codeOf(const QJsonValue &v)
{
    if (v.isString()) {
        bool ok = false;
        const quint32 code = v.toString().toUInt(&ok, 0);
        return ok ? code : 0x80004005u;
    }
    return quint32(qint64(v.toDouble()));
}

class ScriptedServer
{
public:
    QJsonObject script;
    QString transcriptPath;
    QHash<QString, int> counts;
    bool lingerAtEnd = false;

    void loadCounts()
    {
        QFile file(transcriptPath);
        if (!file.open(QIODevice::ReadOnly))
            return;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (!line.isEmpty())
                ++counts[methodOfLine(QString::fromUtf8(line))];
        }
    }

    void record(const AutomationRequest &r)
    {
        QStringList args;
        for (const QJsonValue &v : r.args)
            args.append(renderValue(v));
        const QString line = objectName(r.object) + QLatin1Char('.') + r.method + QLatin1Char('(') +
                             args.join(QStringLiteral(", ")) + QStringLiteral(")\n");
        if (transcriptPath.isEmpty())
            return;
        QFile file(transcriptPath);
        if (file.open(QIODevice::WriteOnly | QIODevice::Append))
            file.write(line.toUtf8());
    }

    QJsonObject findRule(const AutomationRequest &r, int count) const
    {
        for (const QJsonValue &v : script.value(QStringLiteral("rules")).toArray()) {
            const QJsonObject rule = v.toObject();
            if (rule.value(QStringLiteral("method")).toString() != r.method)
                continue;
            const QJsonValue object = rule.value(QStringLiteral("object"));
            if (object.isString() && object.toString() != objectName(r.object))
                continue;
            if (object.isDouble() && object.toInt() != r.object)
                continue;
            if (rule.contains(QStringLiteral("nth")) &&
                rule.value(QStringLiteral("nth")).toInt() != count)
                continue;
            return rule;
        }
        return {};
    }

    static AutomationReply defaultReply(const AutomationRequest &r)
    {
        static const QHash<QString, int> getters = {
            {QStringLiteral("GetServerManager"), 1},    {QStringLiteral("GetConnection"), 2},
            {QStringLiteral("GetDataEditorWindow"), 3}, {QStringLiteral("GetOptions"), 4},
            {QStringLiteral("GetViewerDocument"), 5},   {QStringLiteral("GetDraftDocument"), 6}};
        if (getters.contains(r.method))
            return AutomationReply::value(getters.value(r.method));
        if (r.method == u"LogOn")
            return AutomationReply::value(true);
        if (r.method == u"CredentialText")
            return AutomationReply::value(r.args.at(0));
        if (r.method == u"AuthenticationString")
            return AutomationReply::value(QStringLiteral("scripted-authentication"));
        if (r.method == u"Publish")
            return AutomationReply::value(QStringLiteral("successful publish"));
        return AutomationReply::value();
    }

    AutomationReply handle(const AutomationRequest &r)
    {
        record(r);
        const int count = ++counts[r.method];
        const QJsonObject rule = findRule(r, count);
        if (const int delay = rule.value(QStringLiteral("delayMs")).toInt(); delay > 0)
            ::usleep(useconds_t(delay) * 1000);
        const QString action = rule.value(QStringLiteral("action")).toString();
        if (r.method == u"RunSyntax" && !r.args.isEmpty()) {
            const QString keep = script.value(QStringLiteral("keepRunCopy")).toString();
            if (!keep.isEmpty()) {
                QFile::remove(keep);
                QFile::copy(r.args.at(0).toString(), keep);
            }
        }
        AutomationReply reply;
        if (action == u"exit") {
            ::_exit(rule.value(QStringLiteral("exitCode")).toInt(3));
        } else if (action == u"crash") {
            ::kill(::getpid(), SIGKILL);
        } else if (action == u"closeOutput") {
            // Output closed mid-call: read on until the client closes our input.
            ::close(STDOUT_FILENO);
            char buf[4096];
            while (::read(STDIN_FILENO, buf, sizeof buf) > 0) {
            }
            ::_exit(0);
        } else if (action == u"hang") {
            for (;;)
                ::pause();
        } else if (action == u"bigReply") {
            const qsizetype size = qsizetype(rule.value(QStringLiteral("bytes")).toDouble());
            QByteArray prefix =
                "{\"id\":" +
                QJsonDocument(QJsonArray{r.id}).toJson(QJsonDocument::Compact).mid(1).chopped(1) +
                ",\"result\":\"";
            QByteArray line = prefix;
            line.append(qMax<qsizetype>(0, size - prefix.size() - 3), 'x');
            line.append("\"}\n");
            reply.raw = line;
        } else if (action == u"floodStderr") {
            const qsizetype size = qsizetype(rule.value(QStringLiteral("bytes")).toDouble());
            JsonLineServer::writeAll(STDERR_FILENO, QByteArray(size, 'e'));
            reply = defaultReply(r);
        } else if (action == u"linger") {
            lingerAtEnd = true;
            reply = defaultReply(r);
        } else if (action == u"garbage") {
            reply.raw = "this is not a reply\n";
        } else if (action == u"echo") {
            reply = AutomationReply::value(r.args);
        } else if (rule.contains(QStringLiteral("error"))) {
            const QJsonObject e = rule.value(QStringLiteral("error")).toObject();
            reply = AutomationReply::error(codeOf(e.value(QStringLiteral("code"))),
                                           e.value(QStringLiteral("text")).toString());
        } else if (rule.contains(QStringLiteral("result"))) {
            reply = AutomationReply::value(rule.value(QStringLiteral("result")));
        } else {
            reply = defaultReply(r);
        }
        if (r.method == u"Quit" && r.object == 0 && !rule.value(QStringLiteral("stay")).toBool())
            reply.quitAfter = true;
        return reply;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    std::signal(SIGPIPE, SIG_IGN);
    QString scriptPath = qEnvironmentVariable("QORV_SCRIPTED_SCRIPT");
    ScriptedServer server;
    server.transcriptPath = qEnvironmentVariable("QORV_SCRIPTED_TRANSCRIPT");
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = argv[i];
        if (arg == "--script" && i + 1 < argc)
            scriptPath = QString::fromLocal8Bit(argv[++i]);
        else if (arg == "--transcript" && i + 1 < argc)
            server.transcriptPath = QString::fromLocal8Bit(argv[++i]);
    }
    if (!scriptPath.isEmpty()) {
        QFile file(scriptPath);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "scripted server: cannot read %s\n", qPrintable(scriptPath));
            return 2;
        }
        server.script = QJsonDocument::fromJson(file.readAll()).object();
    }
    if (const QString text = server.script.value(QStringLiteral("stderr")).toString();
        !text.isEmpty()) {
        const QByteArray bytes = text.toUtf8();
        JsonLineServer::writeAll(STDERR_FILENO, bytes);
    }
    const QString onStart = server.script.value(QStringLiteral("onStart")).toString();
    if (onStart == u"exit")
        return 3;
    if (onStart == u"crash")
        ::kill(::getpid(), SIGKILL);
    if (!server.transcriptPath.isEmpty()) {
        // Every process leaves its id, so a test can check that none outlives the run.
        QFile pids(server.transcriptPath + QStringLiteral(".pids"));
        if (pids.open(QIODevice::WriteOnly | QIODevice::Append))
            pids.write(QByteArray::number(qint64(::getpid())) + '\n');
    }
    server.loadCounts();
    const int status = JsonLineServer::serve(
        STDIN_FILENO, STDOUT_FILENO, [&](const AutomationRequest &r) { return server.handle(r); });
    while (server.lingerAtEnd)
        ::pause();
    return status;
}
