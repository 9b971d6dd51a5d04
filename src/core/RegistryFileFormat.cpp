/*
 * Converts between the bytes of the settings file and a RegistryDocument. parse() decodes the text
 * and splits it into lines. It walks them once, tracking the current section and merging repeated
 * keys and value names, then calls reindex(). Only string values are parsed into fields;
 * deletions, dword and hex values are kept as their raw lines, so serialise() writes them back
 * unchanged. serialise() emits the header, preamble and sections with CR LF ends, quoting names
 * and strings with the same two escapes parseQuoted() undoes.
 */
#include "RegistryFileFormat.h"

#include <QHash>
#include <QStringDecoder>

#include <cctype>

namespace {

// Reads a quoted text at view[0] with \\ and \" escapes; *end is the index after the quote.
bool parseQuoted(QStringView view, QString *out, qsizetype *end)
{
    out->clear();
    // Scanning starts after the opening quote at view[0]. A backslash before any other character
    // is kept literally, so "a\nb" keeps its backslash.
    for (qsizetype i = 1; i < view.size(); ++i) {
        const QChar c = view[i];
        if (c == QLatin1Char('\\') && i + 1 < view.size() &&
            (view[i + 1] == QLatin1Char('\\') || view[i + 1] == QLatin1Char('"'))) {
            out->append(view[++i]);
        } else if (c == QLatin1Char('"')) {
            *end = i + 1;
            return true;
        } else {
            out->append(c);
        }
    }
    // Without a closing quote, *end is left untouched.
    return false;
}

bool isHexType(QStringView data)
{
    // Accepts "hex:" or "hex(<hex digits>):" such as "hex(7):" or "hex(b):"; "hex():" and
    // "hex(z):" are refused.
    if (data.startsWith(QLatin1String("hex:"), Qt::CaseInsensitive))
        return true;
    if (!data.startsWith(QLatin1String("hex("), Qt::CaseInsensitive))
        return false;
    const qsizetype close = data.indexOf(QLatin1String("):"));
    if (close <= 4)
        return false;
    for (QChar c : data.mid(4, close - 4)) {
        if (!isxdigit(c.toLatin1()))
            return false;
    }
    return true;
}

bool decode(const QByteArray &bytes, QString *text, QString *why)
{
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    qsizetype skip = 0;
    // A UTF-16 byte order mark selects that encoding, a UTF-8 one is only skipped, and no mark
    // means UTF-8.
    if (bytes.startsWith("\xFF\xFE")) {
        encoding = QStringConverter::Utf16LE;
        skip = 2;
    } else if (bytes.startsWith("\xFE\xFF")) {
        encoding = QStringConverter::Utf16BE;
        skip = 2;
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        skip = 3;
    }
    // An odd byte count cannot form whole UTF-16 units.
    if (encoding != QStringConverter::Utf8 && (bytes.size() - skip) % 2 != 0) {
        *why = QStringLiteral("UTF-16 text of odd length");
        return false;
    }
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    *text = decoder.decode(QByteArrayView(bytes).sliced(skip));
    // Any malformed sequence anywhere in the bytes makes the whole file damaged rather than partly
    // replaced.
    if (decoder.hasError()) {
        *why = encoding == QStringConverter::Utf8 ? QStringLiteral("not valid UTF-8 text")
                                                  : QStringLiteral("not valid UTF-16 text");
        return false;
    }
    if (text->contains(QChar(0))) {
        *why = QStringLiteral("NUL characters in the text");
        return false;
    }
    // A surrogate without its partner has no character to stand for: written back it would
    // turn into "?" and the value would change.
    for (qsizetype i = 0; i < text->size(); ++i) {
        const QChar c = text->at(i);
        // A valid pair is stepped over as a whole; any other surrogate, high or low, fails.
        if (c.isHighSurrogate() && i + 1 < text->size() && text->at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            *why = QStringLiteral("a lone UTF-16 surrogate in the text");
            return false;
        }
    }
    return true;
}

QList<QStringView> splitLines(QStringView text)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // CR LF counts as one line end, and a lone CR or LF as one each: "a\r\n\r\nb" gives "a",
        // "", "b".
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            lines.append(text.mid(start, i - start));
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    // A final line without an end is kept; text ending in a line end adds no empty last line.
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

QString quoted(const QString &s)
{
    QString out;
    out.reserve(s.size() + 2);
    out += QLatin1Char('"');
    for (QChar c : s) {
        // Only backslash and quote are escaped, the two escapes parseQuoted() reads back.
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

} // namespace

bool RegistryFileFormat::parse(const QByteArray &bytes, RegistryDocument *doc, QString *why)
{
    QString text;
    if (!decode(bytes, &text, why))
        return false;
    const QList<QStringView> lines = splitLines(text);
    qsizetype n = 0;
    // Leading blank lines are skipped. A file of nothing but blanks returns true with doc left as
    // passed in.
    while (n < lines.size() && lines[n].trimmed().isEmpty())
        ++n;
    if (n == lines.size())
        return true;
    // The header is compared after trimming, case included.
    if (lines[n].trimmed() != Header) {
        *why = QStringLiteral("the first line is not \"%1\"").arg(Header);
        return false;
    }
    const auto fail = [&](qsizetype line, const QString &what) {
        *why = QStringLiteral("line %1: %2").arg(line + 1).arg(what);
        return false;
    };
    // This local index finds repeated keys during the parse; doc's own indexes are built only at
    // the end.
    QHash<QString, qsizetype> sectionOf;
    qsizetype current = -1;
    for (++n; n < lines.size(); ++n) {
        const QStringView line = lines[n];
        const QStringView t = line.trimmed();
        if (t.isEmpty())
            continue;
        if (t.startsWith(QLatin1Char(';'))) {
            // Comments before the first key go to the preamble; later ones stay in place among the
            // entries as their untrimmed lines.
            if (current < 0)
                doc->preamble.append(line.toString());
            else
                doc->sections[current].entries.append(RegistryDocument::Entry{
                    RegistryDocument::Entry::Comment, {}, {}, {line.toString()}});
            continue;
        }
        if (t.startsWith(QLatin1Char('['))) {
            if (!t.endsWith(QLatin1Char(']')))
                return fail(n, QStringLiteral("a key line without its closing bracket"));
            // The brackets come off the trimmed line. The inner text is kept as written for the
            // section path, while the merge uses the folded path without empty parts.
            const QStringView inner = t.mid(1, t.size() - 2);
            if (inner.startsWith(QLatin1Char('-')))
                return fail(n, QStringLiteral("a key deletion"));
            const QStringList parts = RegistryDocument::splitKeyPath(inner);
            if (parts.isEmpty())
                return fail(n, QStringLiteral("a key line without a key"));
            const QString folded = RegistryDocument::fold(parts.join(QLatin1Char('\\')));
            // A key listed twice is merged into its first section, as an import would merge it.
            current = sectionOf.value(folded, -1);
            // The first spelling of a repeated key stays as the section path: "[A\B]" followed by
            // "[a\\b\]" gives one section written as "A\B".
            if (current < 0) {
                current = doc->sections.size();
                sectionOf.insert(folded, current);
                doc->sections.append(RegistryDocument::Section{inner.toString(), {}});
            }
            continue;
        }
        // Value lines need a key line before them.
        if (current < 0)
            return fail(n, QStringLiteral("text outside any key"));

        RegistryDocument::Entry entry;
        qsizetype pos = 0;
        // @ names the default value, kept as the empty name.
        if (t.startsWith(QLatin1Char('@'))) {
            pos = 1;
        } else if (t.startsWith(QLatin1Char('"'))) {
            if (!parseQuoted(t, &entry.name, &pos))
                return fail(n, QStringLiteral("an unterminated value name"));
        } else {
            return fail(n, QStringLiteral("not a value"));
        }
        // Spaces around "=" are allowed, as in @ = "x".
        const QStringView afterName = t.mid(pos).trimmed();
        if (!afterName.startsWith(QLatin1Char('=')))
            return fail(n, QStringLiteral("a value without \"=\""));
        const QStringView data = afterName.mid(1).trimmed();
        if (data.startsWith(QLatin1Char('"'))) {
            qsizetype end = 0;
            if (!parseQuoted(data, &entry.text, &end))
                return fail(n, QStringLiteral("an unterminated string"));
            if (!data.mid(end).trimmed().isEmpty())
                return fail(n, QStringLiteral("text after a string"));
        } else if (data == QLatin1String("-") ||
                   data.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
            // Deletions ("-") and dword values are kept only as their raw line; their content is
            // not checked further.
            entry.kind = RegistryDocument::Entry::Other;
            entry.raw.append(line.toString());
        } else if (isHexType(data)) {
            entry.kind = RegistryDocument::Entry::Other;
            entry.raw.append(line.toString());
            // A hex value continues while its last line, trimmed, ends in a backslash. Each
            // continuation line is kept verbatim, even a blank or ";" one.
            while (entry.raw.last().trimmed().endsWith(QLatin1Char('\\'))) {
                if (++n == lines.size())
                    return fail(n - 1, QStringLiteral("the file ends inside a value"));
                entry.raw.append(lines[n].toString());
            }
        } else {
            return fail(n, QStringLiteral("a value of unknown type"));
        }
        RegistryDocument::Section &section = doc->sections[current];
        // A repeated value name replaces the earlier entry in its place, keeping the first
        // spelling of the name while the later data wins.
        if (RegistryDocument::Entry *existing = section.find(entry.name)) {
            entry.name = existing->name;
            *existing = std::move(entry);
        } else {
            section.entries.append(std::move(entry));
        }
    }
    doc->reindex();
    return true;
}

QByteArray RegistryFileFormat::serialise(const RegistryDocument &doc)
{
    const QLatin1StringView eol("\r\n");
    // The header is followed by one blank line.
    QString out = Header + eol + eol;
    for (const QString &line : doc.preamble)
        out += line + eol;
    // A blank line separates the preamble from the first section only when there is a preamble.
    if (!doc.preamble.isEmpty())
        out += eol;
    for (const RegistryDocument::Section &section : doc.sections) {
        out += QLatin1Char('[') + section.path + QLatin1Char(']') + eol;
        for (const RegistryDocument::Entry &e : section.entries) {
            if (e.kind == RegistryDocument::Entry::String) {
                // String entries are rebuilt from their fields; other kinds and comments are
                // written back as their stored lines.
                out += (e.name.isEmpty() ? QStringLiteral("@") : quoted(e.name)) +
                       QLatin1Char('=') + quoted(e.text) + eol;
            } else {
                for (const QString &line : e.raw)
                    out += line + eol;
            }
        }
        out += eol;
    }
    return out.toUtf8();
}

bool RegistryFileFormat::storable(QStringView s)
{
    for (QChar c : s) {
        // A CR or LF would split an entry over several lines, which parse() would then read
        // differently.
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0))
            return false;
    }
    return true;
}
