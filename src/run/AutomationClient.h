#pragma once

#include "AutomationCodes.h"
#include "AutomationConnection.h"
#include "CallResult.h"

#include <QJsonArray>
#include <QString>

#include <memory>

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
    // command line with the automation switch.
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
