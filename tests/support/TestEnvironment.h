#pragma once

#include "DocumentFlows.h"
#include "OpenJobTable.h"
#include "ScriptedInteraction.h"

#include <QTemporaryDir>

// A fresh world for one test: its own settings file, temporary folder and current
// directory below a new temporary folder, its own root for the single-instance lock (outside
// that folder, so that a lock folder never counts as a file a run left behind), its own open
// documents and their flows (without windows), a scripted interaction, and every piece of
// program state back at its start (message reporter, settings writes, server choice, run
// hooks). Everything is restored when it goes out of scope.
class TestEnvironment
{
public:
    TestEnvironment();
    ~TestEnvironment();

    // The environment of the running test (the newest one alive).
    static TestEnvironment &current();
    OpenJobTable &documents() { return m_documents; }
    DocumentFlows &flows() { return m_flows; }

    QString root() const { return m_dir.path(); }
    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    QString registryPath() const { return path(QStringLiteral("registry.reg")); }
    QString tempFolder() const { return path(QStringLiteral("tmp")); }
    QString workFolder() const { return path(QStringLiteral("work")); }
    ScriptedInteraction &interaction() { return m_interaction; }

    // Writes a file (creating its folder) and returns its full path.
    QString writeFile(const QString &relative, const QByteArray &content) const;
    static QByteArray readFile(const QString &path);

private:
    QTemporaryDir m_dir;
    QTemporaryDir m_instanceRoot;
    QString m_oldCwd;
    QByteArray m_oldRegistry;
    QByteArray m_oldTmp;
    QByteArray m_oldInstanceRoot;
    ScriptedInteraction m_interaction;
    OpenJobTable m_documents;
    DocumentFlows m_flows{m_documents};
    TestEnvironment *m_previous = nullptr;
};
