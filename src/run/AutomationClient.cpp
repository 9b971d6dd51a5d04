/*
 * Typed wrappers over remote method calls to the statistics application. Each object is a
 * connection pointer plus a numeric handle; its methods pass a method name and JSON arguments to
 * AutomationConnection::call and return the resulting CallResult, while methods that yield objects
 * read a non-negative numeric reply as the handle of a new object on the same connection.
 * AutoApplication looks a ProgID up in the class registry settings, starts the registered server
 * command line with the automation switch appended, owns the resulting connection as handle 0 and
 * ends it through Quit. Objects obtained from the application hold only a raw pointer to that
 * connection.
 */
#include "AutomationClient.h"

#include "ClassRegistry.h"
#include "SettingsStore.h"

#include <QProcess>

// An object with no connection or a negative handle, such as a default-constructed one, fails here
// with NoObject and sends nothing.
CallResult AutoObject::call(const QString &method, const QJsonArray &args) const
{
    if (!isValid())
        return CallResult::failure(AutomationCodes::NoObject,
                                   QStringLiteral("object not set: ") + method);
    return m_conn->call(m_handle, method, args);
}

CallResult AutoObject::callForObject(const QString &method, AutoObject *out) const
{
    CallResult r = call(method);
    if (!r.ok)
        return r;
    // The reply must be a number of at least zero; a reply of 3 becomes handle 3, while a negative
    // number or a text reply gives InvalidReply.
    if (!r.value.isDouble() || r.value.toDouble() < 0)
        return CallResult::failure(AutomationCodes::InvalidReply,
                                   method + QStringLiteral(" did not return an object"));
    // out is written only after success, so on any failure an object passed in keeps its earlier
    // connection and handle.
    if (out) {
        out->m_conn = m_conn;
        out->m_handle = r.value.toInt();
    }
    return r;
}

CallResult AutoConnection::LogOn(const QString &user, const QString &password, qint16 flag,
                                 bool *success)
{
    // The 16-bit flag is widened to int because a JSON array has no 16-bit type.
    CallResult r = call(QStringLiteral("LogOn"), {user, password, int(flag)});
    // success is false whenever the call failed, so callers such as ViewerSession::run test both
    // the CallResult and success.
    if (success)
        *success = r.ok && r.value.toBool();
    return r;
}

CallResult AutoServerManager::SetConnectionString(const QString &connectionString)
{
    return call(QStringLiteral("SetConnectionString"), {connectionString});
}

CallResult AutoServerManager::GetConnection(AutoConnection *out)
{
    return callForObject(QStringLiteral("GetConnection"), out);
}

CallResult AutoWindow::SetVisible(bool visible)
{
    return call(QStringLiteral("SetVisible"), {visible});
}

CallResult AutoOptions::SetOutputType(int outputType)
{
    return call(QStringLiteral("SetOutputType"), {outputType});
}

CallResult AutoOptions::SetChartFormat(const QString &formatName)
{
    return call(QStringLiteral("SetChartFormat"), {formatName});
}

CallResult AutoDocument::SetVisible(bool visible)
{
    return call(QStringLiteral("SetVisible"), {visible});
}

CallResult AutoDocument::PrintPrepare(int flag)
{
    return call(QStringLiteral("PrintPrepare"), {flag});
}

CallResult AutoDocument::Print()
{
    return call(QStringLiteral("Print"));
}

CallResult AutoDocument::SaveAs(const QString &path)
{
    return call(QStringLiteral("SaveAs"), {path});
}

CallResult AutoDocument::Export(int lead, const QString &basePath, int fileType, bool charts)
{
    return call(QStringLiteral("Export"), {lead, basePath, fileType, charts});
}

CallResult AutoDocument::ExportCharts(int lead, const QString &basePath, const QString &format)
{
    return call(QStringLiteral("ExportCharts"), {lead, basePath, format});
}

CallResult AutoDocument::Close()
{
    return call(QStringLiteral("Close"));
}

// On failure out is set to an empty string rather than left as it was, so a caller never reads
// text left over from an earlier call.
static CallResult textResult(CallResult r, QString *out)
{
    if (out)
        *out = r.ok ? r.value.toString() : QString();
    return r;
}

CallResult AutoDocument::CredentialText(const QString &in, QString *out)
{
    return textResult(call(QStringLiteral("CredentialText"), {in}), out);
}

CallResult AutoDocument::AuthenticationString(const QString &guid, const QString &password,
                                              QString *out)
{
    return textResult(call(QStringLiteral("AuthenticationString"), {guid, password}), out);
}

CallResult AutoDocument::Publish(int selector, int tableMode, int allLayers, const QString &guid,
                                 const QString &user, const QString &auth, int last,
                                 QString *result)
{
    return textResult(
        call(QStringLiteral("Publish"), {selector, tableMode, allLayers, guid, user, auth, last}),
        result);
}

// The base class receives the raw pointer before m_owned takes ownership; base classes are
// initialized before members, so conn is still intact when get() runs.
AutoApplication::AutoApplication(std::unique_ptr<AutomationConnection> conn)
    : AutoObject(conn.get(), 0), m_owned(std::move(conn))
{
}

AutoApplication::~AutoApplication() = default;

CallResult AutoApplication::lookUpServer(const QString &progId, QString *commandLine)
{
    // Surrounding spaces are ignored, so " X " and "X" resolve to the same entry, and a blank
    // ProgID fails before any lookup.
    const QString id = progId.trimmed();
    if (id.isEmpty())
        return CallResult::failure(AutomationCodes::InvalidClassString,
                                   QStringLiteral("empty ProgID"));
    SettingsStore &store = SettingsStore::instance();
    using Hive = SettingsStore::Hive;
    // Looked up without creating keys: an activation attempt leaves the registry as it was.
    if (!store.keyExists(Hive::ClassesRoot, ClassRegistry::classIdKey(id))) {
        // A settings file that cannot be read registers nothing: that is the cause to name.
        const QString problem = store.lastError();
        return CallResult::failure(
            AutomationCodes::InvalidClassString,
            problem.isEmpty() ? QStringLiteral("ProgID not registered: ") + id : problem);
    }
    // The class identifier is the default value of the ProgID's class id key; it then selects the
    // local server key read below.
    const QString clsid = store.readClassDefault(ClassRegistry::classIdKey(id)).trimmed();
    if (clsid.isEmpty())
        return CallResult::failure(AutomationCodes::InvalidClassString,
                                   QStringLiteral("no class identifier for ") + id);
    const QString serverKey = ClassRegistry::localServerKey(clsid);
    QString command;
    // The key is tested before it is read, so the lookup creates nothing; a missing key and an
    // empty value both give ClassNotRegistered.
    if (store.keyExists(Hive::ClassesRoot, serverKey))
        command = store.readClassDefault(serverKey).trimmed();
    if (command.isEmpty())
        return CallResult::failure(AutomationCodes::ClassNotRegistered,
                                   QStringLiteral("class not registered: ") + clsid);
    // commandLine is written only on success and stays untouched on every failure path.
    if (commandLine)
        *commandLine = command;
    return CallResult::success();
}

CallResult AutoApplication::create(const QString &progId, std::unique_ptr<AutoApplication> *out)
{
    QString commandLine;
    CallResult r = lookUpServer(progId, &commandLine);
    if (!r.ok)
        return r;
    return createFromCommandLine(commandLine, out);
}

CallResult AutoApplication::createFromCommandLine(const QString &commandLine,
                                                  std::unique_ptr<AutoApplication> *out)
{
    // Quoted parts stay whole: a value such as "\"/opt/a b/app\" -x" splits into "/opt/a b/app"
    // and "-x".
    QStringList command = QProcess::splitCommand(commandLine);
    if (command.isEmpty())
        return CallResult::failure(AutomationCodes::ClassNotRegistered,
                                   QStringLiteral("empty server command line"));
    // The automation switch is appended after any arguments the registered command line already
    // carries.
    command.append(QLatin1String(ClassRegistry::AutomationSwitch));
    CallResult error;
    // When the start fails, start fills error with the cause and it is returned unchanged.
    std::unique_ptr<AutomationConnection> conn = AutomationConnection::start(command, &error);
    if (!conn)
        return error;
    // out is reset only when a connection exists, so a failed start leaves the caller's pointer as
    // it was.
    if (out)
        out->reset(new AutoApplication(std::move(conn)));
    return CallResult::success();
}

CallResult AutoApplication::GetServerManager(AutoServerManager *out)
{
    return callForObject(QStringLiteral("GetServerManager"), out);
}

CallResult AutoApplication::GetDataEditorWindow(AutoWindow *out)
{
    return callForObject(QStringLiteral("GetDataEditorWindow"), out);
}

CallResult AutoApplication::GetOptions(AutoOptions *out)
{
    return callForObject(QStringLiteral("GetOptions"), out);
}

CallResult AutoApplication::RunSyntax(const QString &path, bool batch, bool stopOnError, int zero,
                                      bool last)
{
    return call(QStringLiteral("RunSyntax"), {path, batch, stopOnError, zero, last});
}

CallResult AutoApplication::GetViewerDocument(AutoDocument *out)
{
    return callForObject(QStringLiteral("GetViewerDocument"), out);
}

CallResult AutoApplication::GetDraftDocument(AutoDocument *out)
{
    return callForObject(QStringLiteral("GetDraftDocument"), out);
}

CallResult AutoApplication::Quit()
{
    if (!m_owned)
        return CallResult::failure(AutomationCodes::NoObject, QStringLiteral("no application"));
    // Quit goes straight to the owned connection rather than through call with handle 0, so it
    // receives the connection's wait, reap and close handling.
    return m_owned->quit();
}
