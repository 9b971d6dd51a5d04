/*
 * Handles the application object's log-on, syntax runs, saving and publishing. Log-on accepts only
 * a local session. runSyntax builds a new SyntaxEngine on each call but gives it the shared data
 * member, so the data set lasts from run to run while macros do not. publish filters the Viewer
 * document through selectedForPublishing and sends it as one HTML POST body, with its options in
 * the query string.
 */
#include "StatsApplication.h"

#include "Credentials.h"
#include "HttpClient.h"
#include "PublisherAddress.h"

#include <QGuiApplication>
#include <QUrl>

bool StatsApplication::logOn(const QString &user, const QString &password, int flag,
                             QString *diagnostic)
{
    Q_UNUSED(user);
    Q_UNUSED(password);
    Q_UNUSED(flag);
    // Only a blank connection string, after trimming, counts as local. User, password and flag are
    // never read, so any local log-on succeeds and sets loggedOn.
    if (!connectionString.trimmed().isEmpty()) {
        loggedOn = false;
        if (diagnostic)
            *diagnostic = QStringLiteral("log-on refused: only the local machine is served, not "
                                         "the server \"%1\"")
                              .arg(connectionString);
        return false;
    }
    loggedOn = true;
    return true;
}

SyntaxEngine::Outcome StatsApplication::runSyntax(const QString &path, bool batch, bool stopOnError)
{
    // The engine writes into whichever document outputType selects and works on the application's
    // own DataSession, so it does not create one of its own.
    SyntaxEngine engine(&outputDocument(), &data);
    return engine.runFile(path, batch, stopOnError);
}

bool StatsApplication::saveAs(DocumentKind kind, const QString &path, QString *error)
{
    if (kind == Draft)
        return writeFileAtomically(path, draft.toRtf(), error);
    return viewer.saveViewer(path, error);
}

QString StatsApplication::credentialText(const QString &credential)
{
    return Credentials::credentialText(credential);
}

QString StatsApplication::decodeCredentialText(const QString &text, bool *ok)
{
    return Credentials::decodeCredentialText(text, ok);
}

QString StatsApplication::authenticationString(const QString &guid, const QString &password)
{
    return Credentials::authenticationString(guid, password);
}

OutputDocument StatsApplication::selectedForPublishing(const OutputDocument &doc, int selector)
{
    OutputDocument chosen;
    for (const OutputItem &item : doc.items) {
        // Selector 0 or below keeps every item; 3 or above keeps only Text items.
        const bool keep = selector <= 0 || (selector == 1 && item.kind != OutputItem::Log) ||
                          (selector == 2 && item.kind != OutputItem::Log) ||
                          (selector >= 3 && item.kind == OutputItem::Text);
        if (keep)
            chosen.items.append(item);
    }
    return chosen;
}

bool StatsApplication::publish(int selector, int tableMode, int allLayers, const QString &guid,
                               const QString &userId, const QString &authentication,
                               QString *answer, QString *error) const
{
    // An empty address stops the call before any request is built. error and answer are written
    // without checks, so both must point to strings.
    const QString server = PublisherAddress::lookUp().address;
    if (server.isEmpty()) {
        *error = QStringLiteral("no publishing server is configured (PublisherURL of "
                                "\"Publish to Web\" in the settings)");
        return false;
    }
    QString title;
    // The title is the text of the first Title item in the whole Viewer document, found before the
    // selector filters anything; it is empty when there is none.
    for (const OutputItem &item : viewer.items) {
        if (item.kind == OutputItem::Title) {
            title = item.text;
            break;
        }
    }
    const auto value = [](const QString &text) { return QUrl::toPercentEncoding(text); };
    HttpClient::Request request;
    // The settings address is followed directly by "autoclient", with no separator added. Every
    // free text is percent-encoded, while the two modes go as plain integers.
    request.url = server.toUtf8() + "autoclient?type=publish&configid=" + value(guid) +
                  "&username=" + value(credentialText(userId)) + "&auth=" + value(authentication) +
                  "&tables=" + QByteArray::number(tableMode) +
                  "&layers=" + QByteArray::number(allLayers) + "&title=" + value(title);
    // Charts go inline as SVG data addresses, so the published page needs no other files.
    // Drawing needs the graphical application object; without it a chart is its title.
    const OutputDocument chosen = selectedForPublishing(viewer, selector);
    QStringList pictures;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        for (const OutputItem &item : chosen.items) {
            if (item.kind == OutputItem::Chart && item.chart)
                pictures.append(QStringLiteral("data:image/svg+xml;base64,") +
                                QString::fromLatin1(item.chart->toSvg().toBase64()));
        }
    }
    // pictures holds one data address per drawn chart, in item order, and stays empty without a
    // graphical application.
    request.postBody = chosen.toHtml(true, pictures).toUtf8();
    request.postContentType = "text/html; charset=utf-8";
    request.answerLimit = 64 * 1024;
    request.totalTimeoutMs = HttpClient::UploadTimeoutMs;
    const HttpClient::Answer reply = HttpClient::perform(request);
    // A reply that opened but failed part-way still counts as an answer when it brought a body.
    // Only a failed connection, or a failed read with nothing read, is an error.
    if (!reply.opened || (!reply.readOk && reply.body.isEmpty())) {
        *error =
            QStringLiteral("the publishing server %1 did not answer: %2").arg(server, reply.error);
        return false;
    }
    *answer = QString::fromUtf8(reply.body);
    return true;
}
