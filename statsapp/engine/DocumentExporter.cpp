#include "DocumentExporter.h"

#include "ChartExporter.h"
#include "OutputDocument.h"

#include "ZipWriter.h"
#include <QFileInfo>

namespace {

const char XmlHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const char RelsNs[] = "http://schemas.openxmlformats.org/package/2006/relationships";
const char RelBase[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
const char NsDecl[] = " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
                      " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                      "relationships\""
                      " xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";

// Text for an XML element: escaped, control characters other than tab and line feed dropped.
QByteArray xmlText(const QString &text)
{
    QByteArray out;
    const QByteArray utf8 = text.toUtf8();
    out.reserve(utf8.size());
    for (const char c : utf8) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\r':
            break;
        default:
            if (quint8(c) < 0x20 && c != '\n' && c != '\t')
                out += ' ';
            else
                out += c;
        }
    }
    return out;
}

QByteArray relationships(const QList<std::pair<QByteArray, QByteArray>> &typeAndTarget)
{
    QByteArray out = XmlHead;
    out += "<Relationships xmlns=\"" + QByteArray(RelsNs) + "\">";
    int id = 1;
    for (const auto &[type, target] : typeAndTarget) {
        out += "<Relationship Id=\"rId" + QByteArray::number(id++) + "\" Type=\"" +
               QByteArray(RelBase) + type + "\" Target=\"" + target + "\"/>";
    }
    out += "</Relationships>";
    return out;
}

QByteArray columnName(int column)
{
    QByteArray name;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        name.prepend(char('A' + (c - 1) % 26));
    return name;
}

const char *kindLabel(OutputItem::Kind kind)
{
    switch (kind) {
    case OutputItem::Log:
        return "Log";
    case OutputItem::Title:
        return "Title";
    case OutputItem::Text:
        return "Text";
    case OutputItem::Error:
        return "Error";
    case OutputItem::Table:
        return "Table";
    case OutputItem::Chart:
        return "Chart";
    }
    return "";
}

QByteArray textBox(int id, const char *name, qint64 y, qint64 height,
                   const QList<QByteArray> &paragraphs, int size, bool bold)
{
    QByteArray out =
        "<p:sp><p:nvSpPr><p:cNvPr id=\"" + QByteArray::number(id) + "\" name=\"" + name +
        "\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm>"
        "<a:off x=\"457200\" y=\"" +
        QByteArray::number(y) + "\"/><a:ext cx=\"8229600\" cy=\"" + QByteArray::number(height) +
        "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr>"
        "<p:txBody><a:bodyPr wrap=\"square\"/><a:lstStyle/>";
    for (const QByteArray &p : paragraphs) {
        out += "<a:p><a:r><a:rPr lang=\"en-US\" sz=\"" + QByteArray::number(size) + "\"" +
               (bold ? " b=\"1\"" : "") + "/><a:t>" + p + "</a:t></a:r></a:p>";
    }
    if (paragraphs.isEmpty())
        out += "<a:p><a:endParaRPr lang=\"en-US\"/></a:p>";
    out += "</p:txBody></p:sp>";
    return out;
}

const char EmptyTree[] = "<p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/>"
                         "</p:nvGrpSpPr><p:grpSpPr/>";

QByteArray theme()
{
    QByteArray out = XmlHead;
    out += "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
           "name=\"Output\"><a:themeElements><a:clrScheme name=\"Output\">"
           "<a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>"
           "<a:lt1><a:sysClr val=\"window\" lastClr=\"FFFFFF\"/></a:lt1>"
           "<a:dk2><a:srgbClr val=\"1F497D\"/></a:dk2><a:lt2><a:srgbClr val=\"EEECE1\"/></a:lt2>";
    const char *accents[] = {"4F81BD", "C0504D", "9BBB59", "8064A2", "4BACC6", "F79646"};
    for (int i = 0; i < 6; ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        out += "<a:accent" + n + "><a:srgbClr val=\"" + accents[i] + "\"/></a:accent" + n + ">";
    }
    out += "<a:hlink><a:srgbClr val=\"0000FF\"/></a:hlink>"
           "<a:folHlink><a:srgbClr val=\"800080\"/></a:folHlink></a:clrScheme>"
           "<a:fontScheme name=\"Output\">"
           "<a:majorFont><a:latin typeface=\"Arial\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/>"
           "</a:majorFont><a:minorFont><a:latin typeface=\"Arial\"/><a:ea typeface=\"\"/>"
           "<a:cs typeface=\"\"/></a:minorFont></a:fontScheme><a:fmtScheme name=\"Output\">";
    const QByteArray fill = "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>";
    out += "<a:fillStyleLst>" + fill + fill + fill + "</a:fillStyleLst><a:lnStyleLst>";
    for (int i = 0; i < 3; ++i)
        out += "<a:ln w=\"9525\">" + fill + "</a:ln>";
    out += "</a:lnStyleLst><a:effectStyleLst>";
    for (int i = 0; i < 3; ++i)
        out += "<a:effectStyle><a:effectLst/></a:effectStyle>";
    out += "</a:effectStyleLst><a:bgFillStyleLst>" + fill + fill + fill +
           "</a:bgFillStyleLst></a:fmtScheme></a:themeElements></a:theme>";
    return out;
}

} // namespace

QString DocumentExporter::extension(int fileType)
{
    switch (fileType) {
    case Html:
        return QStringLiteral(".htm");
    case Text:
        return QStringLiteral(".txt");
    case Spreadsheet:
        return QStringLiteral(".xlsx");
    case Rtf:
        return QStringLiteral(".rtf");
    case Presentation:
        return QStringLiteral(".pptx");
    default:
        return QString();
    }
}

bool DocumentExporter::exportDocument(const OutputDocument &doc, const QString &basePath,
                                      int fileType, bool charts, QString *writtenPath,
                                      QString *error, bool *unknownType, const QString &chartFormat)
{
    if (unknownType)
        *unknownType = false;
    const QString ext = extension(fileType);
    if (ext.isEmpty()) {
        if (unknownType)
            *unknownType = true;
        if (error)
            *error = QStringLiteral("unknown export file type %1").arg(fileType);
        return false;
    }
    // Without charts every file type leaves the chart items out.
    OutputDocument withoutCharts;
    if (!charts && doc.chartCount() > 0) {
        for (const OutputItem &item : doc.items) {
            if (item.kind != OutputItem::Chart)
                withoutCharts.items.append(item);
        }
        return exportDocument(withoutCharts, basePath, fileType, true, writtenPath, error,
                              unknownType, chartFormat);
    }
    QByteArray data;
    switch (fileType) {
    case Html: {
        // The pictures go beside the page, named as ExportCharts names them.
        QStringList files;
        if (charts && doc.chartCount() > 0) {
            // An unknown chart format is a failure to write, not an unknown file type.
            if (!ChartExporter::exportCharts(doc, basePath, chartFormat, &files, error))
                return false;
            for (QString &f : files)
                f = QFileInfo(f).fileName();
        }
        data = doc.toHtml(charts, files).toUtf8();
        break;
    }
    case Text:
        data = doc.toPlainText(charts).toUtf8();
        break;
    case Spreadsheet:
        data = spreadsheet(doc);
        break;
    case Rtf: {
        // Charts are embedded as PNG pictures, which every RTF reader shows.
        QList<QByteArray> pictures;
        for (const OutputItem &item : doc.items) {
            if (charts && item.chart) {
                pictures.append(
                    ChartExporter::encode(*item.chart, QStringLiteral("png"), 96, error));
                if (pictures.last().isEmpty())
                    return false;
            }
        }
        data = doc.toRtf(pictures);
        break;
    }
    case Presentation:
        data = presentation(doc);
        break;
    }
    const QString path = basePath + ext;
    if (writtenPath)
        *writtenPath = path;
    return writeFileAtomically(path, data, error);
}

QByteArray DocumentExporter::spreadsheet(const OutputDocument &doc)
{
    constexpr qsizetype MaxRows = 1048576;
    constexpr qsizetype MaxCellText = 32767;
    ZipWriter zip;
    zip.addFile(QStringLiteral("[Content_Types].xml"),
                QByteArray(XmlHead) +
                    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                    "<Default Extension=\"rels\" "
                    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                    "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
                    "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                    "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/"
                    "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>");
    zip.addFile(QStringLiteral("_rels/.rels"),
                relationships({{"officeDocument", "xl/workbook.xml"}}));
    zip.addFile(QStringLiteral("xl/workbook.xml"),
                QByteArray(XmlHead) +
                    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
                    "main\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                    "relationships\"><sheets><sheet name=\"Output\" sheetId=\"1\" "
                    "r:id=\"rId1\"/></sheets></workbook>");
    zip.addFile(QStringLiteral("xl/_rels/workbook.xml.rels"),
                relationships({{"worksheet", "worksheets/sheet1.xml"}}));

    QByteArray sheet = XmlHead;
    sheet += "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
             "<sheetData>";
    qsizetype row = 0;
    for (const OutputItem &item : doc.items) {
        // Charts are never part of the spreadsheet.
        if (item.kind == OutputItem::Chart)
            continue;
        if (++row > MaxRows)
            break;
        const QByteArray r = QByteArray::number(row);
        const QList<QByteArray> cells = {kindLabel(item.kind),
                                         xmlText(item.text.left(MaxCellText))};
        sheet += "<row r=\"" + r + "\">";
        for (int c = 0; c < cells.size(); ++c) {
            sheet += "<c r=\"" + columnName(c) + r +
                     "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" + cells.at(c) +
                     "</t></is></c>";
        }
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    zip.addFile(QStringLiteral("xl/worksheets/sheet1.xml"), sheet);
    return zip.finish();
}

QByteArray DocumentExporter::presentation(const OutputDocument &doc)
{
    constexpr int LinesPerSlide = 14;
    struct Slide
    {
        QByteArray title;
        QList<QByteArray> lines;
    };
    QList<Slide> slides;
    QByteArray currentTitle = "Output";
    for (const OutputItem &item : doc.items) {
        if (item.kind == OutputItem::Title) {
            currentTitle = xmlText(item.text);
            slides.append({currentTitle, {}});
            continue;
        }
        const QString prefix =
            item.kind == OutputItem::Error ? QStringLiteral("Error: ") : QString();
        const QString full = prefix + item.text;
        for (const QString &line : full.split(QLatin1Char('\n'))) {
            if (slides.isEmpty() || slides.last().lines.size() >= LinesPerSlide)
                slides.append({currentTitle, {}});
            slides.last().lines.append(xmlText(line));
        }
    }
    if (slides.isEmpty())
        slides.append({currentTitle, {}});

    const QByteArray ct = "application/vnd.openxmlformats-officedocument.presentationml.";
    QByteArray types =
        QByteArray(XmlHead) +
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/ppt/presentation.xml\" ContentType=\"" +
        ct +
        "presentation.main+xml\"/>"
        "<Override PartName=\"/ppt/slideMasters/slideMaster1.xml\" ContentType=\"" +
        ct +
        "slideMaster+xml\"/>"
        "<Override PartName=\"/ppt/slideLayouts/slideLayout1.xml\" ContentType=\"" +
        ct +
        "slideLayout+xml\"/>"
        "<Override PartName=\"/ppt/theme/theme1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.theme+xml\"/>";
    for (int i = 1; i <= slides.size(); ++i) {
        types += "<Override PartName=\"/ppt/slides/slide" + QByteArray::number(i) +
                 ".xml\" ContentType=\"" + ct + "slide+xml\"/>";
    }
    types += "</Types>";

    ZipWriter zip;
    zip.addFile(QStringLiteral("[Content_Types].xml"), types);
    zip.addFile(QStringLiteral("_rels/.rels"),
                relationships({{"officeDocument", "ppt/presentation.xml"}}));

    QByteArray pres = QByteArray(XmlHead) + "<p:presentation" + NsDecl +
                      "><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/>"
                      "</p:sldMasterIdLst><p:sldIdLst>";
    QList<std::pair<QByteArray, QByteArray>> presRels = {
        {"slideMaster", "slideMasters/slideMaster1.xml"}, {"theme", "theme/theme1.xml"}};
    for (int i = 1; i <= slides.size(); ++i) {
        pres += "<p:sldId id=\"" + QByteArray::number(255 + i) + "\" r:id=\"rId" +
                QByteArray::number(i + 2) + "\"/>";
        presRels.append({"slide", "slides/slide" + QByteArray::number(i) + ".xml"});
    }
    pres += "</p:sldIdLst><p:sldSz cx=\"9144000\" cy=\"6858000\"/>"
            "<p:notesSz cx=\"6858000\" cy=\"9144000\"/></p:presentation>";
    zip.addFile(QStringLiteral("ppt/presentation.xml"), pres);
    zip.addFile(QStringLiteral("ppt/_rels/presentation.xml.rels"), relationships(presRels));

    zip.addFile(QStringLiteral("ppt/slideMasters/slideMaster1.xml"),
                QByteArray(XmlHead) + "<p:sldMaster" + NsDecl + "><p:cSld><p:spTree>" + EmptyTree +
                    "</p:spTree></p:cSld><p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" "
                    "tx2=\"dk2\" accent1=\"accent1\" accent2=\"accent2\" accent3=\"accent3\" "
                    "accent4=\"accent4\" accent5=\"accent5\" accent6=\"accent6\" "
                    "hlink=\"hlink\" folHlink=\"folHlink\"/><p:sldLayoutIdLst>"
                    "<p:sldLayoutId id=\"2147483649\" r:id=\"rId1\"/></p:sldLayoutIdLst>"
                    "</p:sldMaster>");
    zip.addFile(QStringLiteral("ppt/slideMasters/_rels/slideMaster1.xml.rels"),
                relationships({{"slideLayout", "../slideLayouts/slideLayout1.xml"},
                               {"theme", "../theme/theme1.xml"}}));
    zip.addFile(QStringLiteral("ppt/slideLayouts/slideLayout1.xml"),
                QByteArray(XmlHead) + "<p:sldLayout" + NsDecl +
                    " type=\"blank\" preserve=\"1\"><p:cSld name=\"Blank\"><p:spTree>" + EmptyTree +
                    "</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr>"
                    "</p:sldLayout>");
    zip.addFile(QStringLiteral("ppt/slideLayouts/_rels/slideLayout1.xml.rels"),
                relationships({{"slideMaster", "../slideMasters/slideMaster1.xml"}}));
    zip.addFile(QStringLiteral("ppt/theme/theme1.xml"), theme());

    for (int i = 0; i < slides.size(); ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        QByteArray slide =
            QByteArray(XmlHead) + "<p:sld" + NsDecl + "><p:cSld><p:spTree>" + EmptyTree;
        slide += textBox(2, "Title", 274638, 1143000, {slides.at(i).title}, 2800, true);
        slide += textBox(3, "Content", 1600200, 4525963, slides.at(i).lines, 1200, false);
        slide += "</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>";
        zip.addFile(QStringLiteral("ppt/slides/slide") + QString::fromLatin1(n) +
                        QStringLiteral(".xml"),
                    slide);
        zip.addFile(QStringLiteral("ppt/slides/_rels/slide") + QString::fromLatin1(n) +
                        QStringLiteral(".xml.rels"),
                    relationships({{"slideLayout", "../slideLayouts/slideLayout1.xml"}}));
    }
    return zip.finish();
}
