#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <memory>
#include <sys/types.h>

// The result of one automation call. Codes are the result codes of the original platform,
// so a caller can tell the generic failure E_FAIL from every other failure.
struct CallResult
{
    bool ok = true;
    quint32 code = 0;
    QString text;
    QJsonValue value;

    static constexpr quint32 E_FAIL = 0x80004005u;
    bool isEFail() const { return !ok && code == E_FAIL; }

    static CallResult success(const QJsonValue &value = {});
    static CallResult failure(quint32 code, const QString &text);
};

// Result codes the client itself produces (the server may send any code).
namespace AutomationCodes {
inline constexpr quint32 NotImplemented = 0x80004001u;     // E_NOTIMPL
inline constexpr quint32 NoObject = 0x80004003u;           // E_POINTER: object not set
inline constexpr quint32 InvalidArgument = 0x80070057u;    // E_INVALIDARG
inline constexpr quint32 InvalidClassString = 0x800401F3u; // CO_E_CLASSSTRING: empty ProgID
inline constexpr quint32 ClassNotRegistered = 0x80040154u; // REGDB_E_CLASSNOTREG
inline constexpr quint32 ServerExecFailure = 0x80080005u;  // CO_E_SERVER_EXEC_FAILURE
inline constexpr quint32 ServerUnavailable = 0x800706BAu; // RPC_S_SERVER_UNAVAILABLE: died mid-call
inline constexpr quint32 Disconnected = 0x80010108u;      // RPC_E_DISCONNECTED: call after the end
inline constexpr quint32 InvalidReply = 0x80010009u;      // RPC_E_INVALID_DATAPACKET
inline constexpr quint32 Exception = 0x80020009u;         // DISP_E_EXCEPTION
inline constexpr quint32 UnknownName = 0x80020006u;       // DISP_E_UNKNOWNNAME
inline constexpr quint32 TypeMismatch = 0x80020005u;      // DISP_E_TYPEMISMATCH
inline constexpr quint32 BadHandle = 0x80070006u;         // E_HANDLE
inline constexpr quint32 NoPrinter = 0x80070709u;         // no default printer
inline constexpr quint32 Timeout = 0x8001011Fu;           // RPC_E_TIMEOUT: no answer in time
inline constexpr quint32 ReplyTooLarge = 0x8007000Eu;     // E_OUTOFMEMORY: reply over the limit
} // namespace AutomationCodes

// One child process that serves the automation protocol: one JSON object per line on its
// standard input and output. Calls block until the reply arrives or the child ends; the
// child's standard error is drained separately and kept as its diagnostics.
class AutomationConnection
{
public:
    ~AutomationConnection();
    AutomationConnection(const AutomationConnection &) = delete;
    AutomationConnection &operator=(const AutomationConnection &) = delete;

    // Starts the program (first element) with its arguments. The child dies with its parent.
    static std::unique_ptr<AutomationConnection> start(const QStringList &command,
                                                       CallResult *error);

    // The largest reply taken; a longer one ends the call and the application.
    static constexpr qsizetype ReplyLimit = 64 * 1024 * 1024;
    // How much of the application's standard error is passed on to ours.
    static constexpr qint64 DiagnosticsPassLimit = 64 * 1024;
    // The bound on the waits that need no work from the application: its first answer, the
    // answer to Quit and its end after that. A minute, or QORV_AUTOMATION_TIMEOUT_MS.
    static int waitBoundMs();

    // Calls a method; waits at most timeoutMs for the answer (-1: as long as it takes).
    // The first call of a session always has the bound: a started program that never
    // answers is no automation server. Past the bound the application is ended.
    CallResult call(int object, const QString &method, const QJsonArray &args, int timeoutMs = -1);
    // Why the session failed, when the application misbehaved: it ended (with its exit
    // status or signal), closed its output, sent a bad or too large reply or did not answer
    // in time. Empty while the session is sound.
    QString failureCause() const { return m_failureCause; }

    // True while the child has not been seen to end and its output is open.
    bool isOpen() const;
    // Closes the child's input, waits up to waitMs for it to end, kills it if it has not,
    // and reaps it. Idempotent.
    void close(int waitMs = 2000);
    // Waits up to waitMs for the child to end by itself (after Quit); true when it ended.
    bool waitForExit(int waitMs);
    // Ends the child now (killed and reaped) and records why.
    void endWithCause(const QString &cause);
    // Asks the application to end (Quit on object 0) and reaps it; its answer and its end
    // each have the bound. An application that ended cleanly while answering counts as quit.
    CallResult quit();
    // How the child ended: exit status, or -1 when killed by a signal / still running.
    int exitStatus() const { return m_exitStatus; }
    bool crashed() const { return m_crashed; }
    pid_t pid() const { return m_pid; }
    // What the child wrote to its standard error (the last 64 KiB).
    QByteArray diagnostics() const { return m_diagnostics; }
    // Whether the child's standard error is also copied to ours (on by default).
    void setForwardDiagnostics(bool forward) { m_forward = forward; }

private:
    AutomationConnection() = default;
    bool pump(int timeoutMs, const QByteArray *pendingWrite, qsizetype *written);
    void readStderr();
    // Waits until the child ends or the time is up.
    void waitForEnd(int timeoutMs);
    bool reapNoHang();
    void markEnded(int waitStatus);
    CallResult endedError();
    void noteCause(const QString &cause);
    void reportDroppedDiagnostics();

    pid_t m_pid = -1;
    int m_pidfd = -1; // readable once the child has ended (-1 where the system has none)
    int m_in = -1;    // our end of the child's standard input (a socket: no SIGPIPE)
    int m_out = -1;   // the child's standard output
    int m_err = -1;   // the child's standard error
    bool m_reaped = false;
    bool m_outClosed = false;
    bool m_crashed = false;
    int m_exitStatus = -1;
    int m_termSignal = 0;
    int m_nextId = 1;
    bool m_forward = true;
    QByteArray m_outBuffer;
    qsizetype m_scanned = 0; // bytes of m_outBuffer known to hold no line feed
    QByteArray m_diagnostics;
    qint64 m_passedOn = 0; // bytes of standard error passed on
    qint64 m_dropped = 0;  // bytes of standard error not passed on
    QString m_failureCause;
};

// An object of the statistics application: a handle on one connection.
class AutoObject
{
public:
    AutoObject() = default;
    AutoObject(AutomationConnection *conn, int handle) : m_conn(conn), m_handle(handle) {}

    bool isValid() const { return m_conn && m_handle >= 0; }
    int handle() const { return m_handle; }
    CallResult call(const QString &method, const QJsonArray &args = {}) const;

protected:
    // Calls a method that returns an object and points out at it.
    CallResult callForObject(const QString &method, AutoObject *out) const;

    AutomationConnection *m_conn = nullptr;
    int m_handle = -1;
};

class AutoConnection : public AutoObject
{
public:
    using AutoObject::AutoObject;
    CallResult LogOn(const QString &user, const QString &password, qint16 flag, bool *success);
};

class AutoServerManager : public AutoObject
{
public:
    using AutoObject::AutoObject;
    CallResult SetConnectionString(const QString &connectionString);
    CallResult GetConnection(AutoConnection *out);
};

class AutoWindow : public AutoObject
{
public:
    using AutoObject::AutoObject;
    CallResult SetVisible(bool visible);
};

class AutoOptions : public AutoObject
{
public:
    using AutoObject::AutoObject;
    CallResult SetOutputType(int outputType);
    CallResult SetChartFormat(const QString &formatName);
};

class AutoDocument : public AutoObject
{
public:
    using AutoObject::AutoObject;
    CallResult SetVisible(bool visible);
    CallResult PrintPrepare(int flag);
    CallResult Print();
    CallResult SaveAs(const QString &path);
    CallResult Export(int lead, const QString &basePath, int fileType, bool charts);
    CallResult ExportCharts(int lead, const QString &basePath, const QString &format);
    CallResult Close();
    CallResult CredentialText(const QString &in, QString *out);
    CallResult AuthenticationString(const QString &guid, const QString &password, QString *out);
    CallResult Publish(int selector, int tableMode, int allLayers, const QString &guid,
                       const QString &user, const QString &auth, int last, QString *result);
};

// The application object (handle 0). It owns the connection: objects taken from it are valid
// while it lives. Destroying it without Quit closes the child's input, then kills and reaps it.
class AutoApplication : public AutoObject
{
public:
    ~AutoApplication();

    // Looks the ProgID up in the class registry (case ignored) and starts its LocalServer32
    // command line with "-Automation".
    static CallResult create(const QString &progId, std::unique_ptr<AutoApplication> *out);
    // Starts a given command line (a LocalServer32 value) directly.
    static CallResult createFromCommandLine(const QString &commandLine,
                                            std::unique_ptr<AutoApplication> *out);
    // The LocalServer32 command line registered for the ProgID, or an error.
    static CallResult lookUpServer(const QString &progId, QString *commandLine);

    CallResult GetServerManager(AutoServerManager *out);
    CallResult GetDataEditorWindow(AutoWindow *out);
    CallResult GetOptions(AutoOptions *out);
    CallResult RunSyntax(const QString &path, bool batch, bool stopOnError, int zero, bool last);
    CallResult GetViewerDocument(AutoDocument *out);
    CallResult GetDraftDocument(AutoDocument *out);
    // Asks the application to end and reaps it. An application that ended cleanly while
    // answering counts as quit.
    CallResult Quit();

    AutomationConnection *connection() const { return m_owned.get(); }

private:
    explicit AutoApplication(std::unique_ptr<AutomationConnection> conn);
    std::unique_ptr<AutomationConnection> m_owned;
};
