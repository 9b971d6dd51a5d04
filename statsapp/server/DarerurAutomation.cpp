/*
 * Sends each automation request, by object handle and method name, to the matching action on the
 * StatsApplication, after checking the argument count and JSON types against a short signature.
 * Getter methods answer with fixed handles as numbers, which later requests pass back as their
 * object; any other handle is rejected. Document requests act on the Viewer or draft document
 * picked by handle. Printing and chart drawing first call the optional ensureGui hook, and failed
 * log-ons go to the diagnostic hook.
 */
#include "DarerurAutomation.h"

#include "AutomationCodes.h"
#include "ChartExporter.h"
#include "DocumentExporter.h"
#include "DocumentPrinter.h"
#include "StatsApplication.h"

#include <cstdio>

namespace {

// Checks the arguments against a signature: "s" text, "i" integer, "b" boolean.
bool checkArgs(const AutomationRequest &r, const char *signature, AutomationReply *reply)
{
    // The signature's length is the exact argument count: "ssi" needs three arguments, and ""
    // means none may be given.
    const qsizetype count = qsizetype(strlen(signature));
    if (r.args.size() != count) {
        *reply = AutomationReply::error(AutomationCodes::BadParamCount,
                                        QStringLiteral("%1 takes %2 arguments, not %3")
                                            .arg(r.method)
                                            .arg(count)
                                            .arg(r.args.size()));
        return false;
    }
    for (qsizetype i = 0; i < count; ++i) {
        const QJsonValue v = r.args.at(i);
        bool ok = true;
        // Numbers and booleans are accepted for both "i" and "b": a JSON true passes an "i" slot
        // and 1 passes a "b" slot. A letter outside the three accepts any value.
        switch (signature[i]) {
        case 's':
            ok = v.isString();
            break;
        case 'i':
            ok = v.isDouble() || v.isBool();
            break;
        case 'b':
            ok = v.isBool() || v.isDouble();
            break;
        }
        if (!ok) {
            *reply = AutomationReply::error(
                AutomationCodes::TypeMismatch,
                QStringLiteral("%1: argument %2 has the wrong type").arg(r.method).arg(i + 1));
            return false;
        }
    }
    return true;
}

bool boolArg(const QJsonValue &v)
{
    // Any nonzero number counts as true, so 2 and -1 both mean true.
    return v.isBool() ? v.toBool() : v.toDouble() != 0;
}

int intArg(const QJsonValue &v)
{
    // True becomes -1 and false 0. Numbers go through QJsonValue::toInt.
    return v.isBool() ? (v.toBool() ? -1 : 0) : v.toInt();
}

AutomationReply unknownMethod(const AutomationRequest &r)
{
    return AutomationReply::error(
        AutomationCodes::UnknownName,
        QStringLiteral("unknown method %1 of object %2").arg(r.method).arg(r.object));
}

} // namespace

DarerurAutomation::DarerurAutomation(StatsApplication *app) : m_app(app)
{
    // The default writes each diagnostic as one prefixed line and flushes at once, so the text
    // shows up even if the process ends soon after.
    diagnostic = [](const QString &text) {
        std::fprintf(stderr, "darerur: %s\n", text.toLocal8Bit().constData());
        std::fflush(stderr);
    };
}

AutomationReply DarerurAutomation::handle(const AutomationRequest &r)
{
    AutomationReply reply;
    // The handle is the request's object field. Application and both document handles go to
    // helpers, the rest are handled here, and any number outside the enum is a bad handle.
    switch (r.object) {
    case Application:
        return application(r);
    case ServerManager:
        if (r.method == u"SetConnectionString") {
            if (!checkArgs(r, "s", &reply))
                return reply;
            // Stored on the application as given; its content is not checked here.
            m_app->connectionString = r.args.at(0).toString();
            return AutomationReply::value();
        }
        if (r.method == u"GetConnection")
            return checkArgs(r, "", &reply) ? AutomationReply::value(Connection) : reply;
        return unknownMethod(r);
    case Connection:
        if (r.method == u"LogOn") {
            if (!checkArgs(r, "ssi", &reply))
                return reply;
            QString why;
            // The third argument goes through intArg, so true arrives as -1. A failed log-on is
            // still a successful call whose result is false; the reason goes only to the
            // diagnostic hook, when one is set.
            const bool ok = m_app->logOn(r.args.at(0).toString(), r.args.at(1).toString(),
                                         intArg(r.args.at(2)), &why);
            if (!ok && diagnostic)
                diagnostic(why);
            return AutomationReply::value(ok);
        }
        return unknownMethod(r);
    case DataEditorWindow:
        if (r.method == u"SetVisible") {
            if (!checkArgs(r, "b", &reply))
                return reply;
            m_app->dataEditorVisible = boolArg(r.args.at(0));
            return AutomationReply::value();
        }
        return unknownMethod(r);
    case Options:
        if (r.method == u"SetOutputType") {
            if (!checkArgs(r, "i", &reply))
                return reply;
            const int type = intArg(r.args.at(0));
            // The check runs after conversion, so a boolean true (-1) is rejected and false is
            // taken as 0.
            if (type != 0 && type != 1)
                return AutomationReply::error(AutomationCodes::InvalidArgument,
                                              QStringLiteral("output type must be 0 or 1"));
            m_app->outputType = type;
            return AutomationReply::value();
        }
        if (r.method == u"SetChartFormat") {
            if (!checkArgs(r, "s", &reply))
                return reply;
            // Kept on the application and later handed to DocumentExporter by Export.
            m_app->chartFormat = r.args.at(0).toString();
            return AutomationReply::value();
        }
        return unknownMethod(r);
    case ViewerDocument:
        return document(r, StatsApplication::Viewer);
    case DraftDocument:
        return document(r, StatsApplication::Draft);
    default:
        return AutomationReply::error(AutomationCodes::BadHandle,
                                      QStringLiteral("no object with handle %1").arg(r.object));
    }
}

AutomationReply DarerurAutomation::application(const AutomationRequest &r)
{
    AutomationReply reply;
    // Each getter takes no arguments and answers with its object's fixed handle. Names are
    // compared exactly, case included.
    const QList<std::pair<const char *, Handle>> getters = {
        {"GetServerManager", ServerManager},
        {"GetDataEditorWindow", DataEditorWindow},
        {"GetOptions", Options},
        {"GetViewerDocument", ViewerDocument},
        {"GetDraftDocument", DraftDocument}};
    for (const auto &[name, handle] : getters) {
        if (r.method == QLatin1String(name))
            return checkArgs(r, "", &reply) ? AutomationReply::value(handle) : reply;
    }
    if (r.method == u"RunSyntax") {
        if (!checkArgs(r, "sbbib", &reply))
            return reply;
        // The syntax text and the first two flags go to runSyntax. A failed run becomes an
        // Exception error carrying the engine's error text.
        const SyntaxEngine::Outcome outcome =
            m_app->runSyntax(r.args.at(0).toString(), boolArg(r.args.at(1)), boolArg(r.args.at(2)));
        if (!outcome.ok)
            return AutomationReply::error(AutomationCodes::Exception, outcome.errorText);
        return AutomationReply::value();
    }
    if (r.method == u"Quit") {
        // Quit skips checkArgs, so any arguments are accepted. The reply is still sent, and
        // quitAfter tells the server loop to stop once it is written.
        reply = AutomationReply::value();
        reply.quitAfter = true;
        return reply;
    }
    return unknownMethod(r);
}

AutomationReply DarerurAutomation::document(const AutomationRequest &r, int kind)
{
    AutomationReply reply;
    // handle passes Viewer or Draft here, so doc is the document that every method below acts on.
    const auto docKind = StatsApplication::DocumentKind(kind);
    OutputDocument &doc = m_app->document(docKind);
    if (r.method == u"SetVisible") {
        if (!checkArgs(r, "b", &reply))
            return reply;
        doc.visible = boolArg(r.args.at(0));
        return AutomationReply::value();
    }
    if (r.method == u"PrintPrepare") {
        if (!checkArgs(r, "i", &reply))
            return reply;
        m_printPrepared = true;
        return AutomationReply::value();
    }
    if (r.method == u"Print") {
        if (!checkArgs(r, "", &reply))
            return reply;
        // With no ensureGui hook, printing goes straight on. With one, a false answer stops the
        // print before DocumentPrinter is called.
        if (ensureGui && !ensureGui())
            return AutomationReply::error(AutomationCodes::Exception,
                                          QStringLiteral("printing is not available"));
        QString error;
        // Each printer status maps to its own code. A missing printer is reported as NoPrinter, so
        // the caller can tell it apart from a print that failed.
        switch (DocumentPrinter::print(doc, &error)) {
        case DocumentPrinter::Status::Printed:
            return AutomationReply::value();
        case DocumentPrinter::Status::NoPrinter:
            return AutomationReply::error(AutomationCodes::NoPrinter, error);
        case DocumentPrinter::Status::Failed:
            return AutomationReply::error(AutomationCodes::Exception, error);
        }
    }
    if (r.method == u"SaveAs") {
        if (!checkArgs(r, "s", &reply))
            return reply;
        QString error;
        // A file that cannot be written is the generic failure, as a full disk is.
        if (!m_app->saveAs(docKind, r.args.at(0).toString(), &error))
            return AutomationReply::error(AutomationCodes::Fail, error);
        return AutomationReply::value();
    }
    if (r.method == u"Export") {
        if (!checkArgs(r, "isib", &reply))
            return reply;
        QString error;
        bool unknownType = false;
        // The GUI is demanded only when the fourth argument asks for charts and the document has
        // at least one; a document without charts exports without it.
        const bool charts = boolArg(r.args.at(3));
        if (charts && doc.chartCount() > 0 && ensureGui && !ensureGui())
            return AutomationReply::error(AutomationCodes::Fail,
                                          QStringLiteral("charts cannot be drawn here"));
        if (!DocumentExporter::exportDocument(doc, r.args.at(1).toString(), intArg(r.args.at(2)),
                                              charts, nullptr, &error, &unknownType,
                                              m_app->chartFormat)) {
            // exportDocument reports an unknown export type separately, and that becomes
            // InvalidArgument. Every other failure is the generic Fail.
            return AutomationReply::error(
                unknownType ? AutomationCodes::InvalidArgument : AutomationCodes::Fail, error);
        }
        return AutomationReply::value();
    }
    if (r.method == u"ExportCharts") {
        if (!checkArgs(r, "iss", &reply))
            return reply;
        // Drawing text needs the graphical application object; a document without charts
        // writes nothing and needs none.
        if (doc.chartCount() > 0 && ensureGui && !ensureGui())
            return AutomationReply::error(AutomationCodes::Fail,
                                          QStringLiteral("charts cannot be drawn here"));
        QString error;
        // An unknown format is E_FAIL too, so that qorvprod reports it as a failed export.
        if (!ChartExporter::exportCharts(doc, r.args.at(1).toString(), r.args.at(2).toString(),
                                         nullptr, &error))
            return AutomationReply::error(AutomationCodes::Fail, error);
        return AutomationReply::value();
    }
    if (r.method == u"Close") {
        if (!checkArgs(r, "", &reply))
            return reply;
        // The document is emptied and hidden, but its handle stays usable, so later calls act on
        // the empty document.
        doc.clear();
        doc.visible = false;
        return AutomationReply::value();
    }
    if (r.method == u"CredentialText") {
        if (!checkArgs(r, "s", &reply))
            return reply;
        // Both are static helpers on StatsApplication: their text is returned as it is, and the
        // document itself is not touched.
        return AutomationReply::value(StatsApplication::credentialText(r.args.at(0).toString()));
    }
    if (r.method == u"AuthenticationString") {
        if (!checkArgs(r, "ss", &reply))
            return reply;
        return AutomationReply::value(StatsApplication::authenticationString(
            r.args.at(0).toString(), r.args.at(1).toString()));
    }
    if (r.method == u"Publish") {
        if (!checkArgs(r, "iiisssi", &reply))
            return reply;
        // Only the Viewer handle publishes. The draft document gets NotImplemented, but only after
        // its arguments pass the check.
        if (docKind != StatsApplication::Viewer)
            return AutomationReply::error(AutomationCodes::NotImplemented,
                                          QStringLiteral("only the Viewer document publishes"));
        if (m_app->viewer.chartCount() > 0 && ensureGui)
            ensureGui();
        QString answer;
        QString error;
        // The first three arguments go through intArg and the next three are passed as text. On
        // success the answer text is the result; any failure is an Exception carrying the error
        // text.
        if (!m_app->publish(intArg(r.args.at(0)), intArg(r.args.at(1)), intArg(r.args.at(2)),
                            r.args.at(3).toString(), r.args.at(4).toString(),
                            r.args.at(5).toString(), &answer, &error))
            return AutomationReply::error(AutomationCodes::Exception, error);
        return AutomationReply::value(answer);
    }
    return unknownMethod(r);
}
