/*
 * Isolates one test. The constructor saves the working directory and three environment variables,
 * points them at folders under a fresh temporary directory, resets program-wide state and installs
 * the scripted interaction. It then pushes itself as the current environment. The destructor
 * undoes these steps, closing documents before state is reset.
 */
#include "TestEnvironment.h"

#include "Interaction.h"
#include "JobFileWriter.h"
#include "MessageReporter.h"
#include "RunDriver.h"
#include "ServerTable.h"
#include "SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// Newest live environment; each one remembers the previous, so nested environments unwind in
// order.
TestEnvironment *g_current = nullptr;

// Everything the program keeps beyond one document, back as it is at start.
void resetProgramState()
{
    MessageReporter::resetState();
    SettingsStore::refuseWrites(false);
    ServerTable::instance() = ServerTable();
    RunDriver::setPublishHook({});
    JobFileWriter::setDateOverride(QString());
}
} // namespace

TestEnvironment::TestEnvironment()
    : m_oldCwd(QDir::currentPath()), m_oldRegistry(qgetenv("QORV_REGISTRY")),
      m_oldTmp(qgetenv("TMPDIR")), m_oldInstanceRoot(qgetenv("QORV_INSTANCE_ROOT"))
{
    QDir().mkpath(tempFolder());
    QDir().mkpath(workFolder());
    qputenv("QORV_REGISTRY", registryPath().toUtf8());
    qputenv("TMPDIR", tempFolder().toUtf8());
    qputenv("QORV_INSTANCE_ROOT", m_instanceRoot.path().toUtf8());
    QDir::setCurrent(workFolder());
    resetProgramState();
    MessageReporter::setLogFolder(workFolder());
    Interaction::install(&m_interaction);
    m_previous = g_current;
    g_current = this;
}

TestEnvironment &TestEnvironment::current()
{
    Q_ASSERT(g_current);
    return *g_current;
}

TestEnvironment::~TestEnvironment()
{
    g_current = m_previous;
    Interaction::install(nullptr);
    m_documents.closeAll();
    resetProgramState();
    QDir::setCurrent(m_oldCwd);
    // A null saved value means the variable was unset, so it is removed rather than set to empty.
    if (m_oldRegistry.isNull())
        qunsetenv("QORV_REGISTRY");
    else
        qputenv("QORV_REGISTRY", m_oldRegistry);
    if (m_oldTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", m_oldTmp);
    if (m_oldInstanceRoot.isNull())
        qunsetenv("QORV_INSTANCE_ROOT");
    else
        qputenv("QORV_INSTANCE_ROOT", m_oldInstanceRoot);
}

// Absolute paths are used as given and relative ones are placed under root; a failed write is
// ignored and the path is still returned.
QString TestEnvironment::writeFile(const QString &relative, const QByteArray &content) const
{
    const QString full = QDir::isAbsolutePath(relative) ? relative : path(relative);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile f(full);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(content);
    return full;
}

// A missing or unreadable file gives an empty array.
QByteArray TestEnvironment::readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}
