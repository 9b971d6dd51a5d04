#pragma once

#include "DataSession.h"
#include "OutputDocument.h"
#include "SyntaxEngine.h"

#include <QString>

// The application's object model, usable in-process: a server manager with its connection
// string, the log-on, the data editor window, the options and the two output documents.
class StatsApplication
{
public:
    enum DocumentKind
    {
        Viewer = 0,
        Draft = 1
    };

    // Server manager and connection. Only the local machine is served: with a connection
    // string set, LogOn answers false and says why in diagnostic.
    QString connectionString;
    bool loggedOn = false;
    bool logOn(const QString &user, const QString &password, int flag, QString *diagnostic);

    bool dataEditorVisible = false;
    int outputType = Viewer; // where runs put their output: 0 Viewer, 1 Zavod Idezuv
    QString chartFormat;

    OutputDocument viewer;
    OutputDocument draft;
    OutputDocument &document(DocumentKind kind) { return kind == Draft ? draft : viewer; }
    OutputDocument &outputDocument() { return document(outputType == Draft ? Draft : Viewer); }

    // The working data set lives as long as the application, from one RunSyntax to the next.
    DataSession data;
    SyntaxEngine::Outcome runSyntax(const QString &path, bool batch, bool stopOnError);

    // The Viewer document is saved in its own format, the Zavod Idezuv document as RTF.
    bool saveAs(DocumentKind kind, const QString &path, QString *error);

    // The shared credential texts and authentication string (Credentials.h).
    static QString credentialText(const QString &credential);
    static QString decodeCredentialText(const QString &text, bool *ok = nullptr);
    static QString authenticationString(const QString &guid, const QString &password);

    // Publishes the Viewer document (as HTML, the items the selector chooses) to the
    // publishing server named in the settings and gives back the server's answer text.
    // False with the reason when no server is configured or it cannot be reached.
    bool publish(int selector, int tableMode, int allLayers, const QString &guid,
                 const QString &userId, const QString &authentication, QString *answer,
                 QString *error) const;
    // The items a publish selector chooses: 0 the whole document, 1 without the log of
    // commands (the notes), 2 the results only (titles, texts and errors), 3 the texts only.
    static OutputDocument selectedForPublishing(const OutputDocument &doc, int selector);
};
