"""Checks that an exported spreadsheet (.xlsx) or presentation (.pptx) is a sound package:
the zip's CRCs are right, every part is well-formed XML, the parts a reader opens first are
there and related, every relationship and picture reference resolves, pictures are PNG files,
every drawn table row has one cell per grid column, sheet names are valid, and the expected
texts are there.

usage: check_office_file.py FILE xlsx|pptx [TEXT...] [--cells LIST] [--pictures N]

  TEXT          must occur in the text of the sheets or slides
  --cells LIST  a UTF-8 file with one text a line, each of which must be a whole cell as a
                reader shows it (a number in its cell's format), or a whole slide paragraph
  --pictures N  the presentation holds exactly N pictures
"""
import decimal
import re
import sys
import zipfile
import xml.dom.minidom

RELNS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def fail(message):
    print(message)
    sys.exit(1)


def text_of(node):
    return "".join(c.data for c in node.childNodes if c.nodeType == c.TEXT_NODE)


def resolve(folder, target):
    resolved = []
    for p in (folder + "/" + target if folder else target).split("/"):
        if p == "..":
            resolved.pop()
        elif p:
            resolved.append(p)
    return "/".join(resolved)


def rels_of(docs, names, part):
    """The relationships of a part: id -> resolved target."""
    folder, _, base = part.rpartition("/")
    rels_name = (folder + "/" if folder else "") + "_rels/" + base + ".rels"
    if rels_name not in names:
        return {}
    return {r.getAttribute("Id"): resolve(folder, r.getAttribute("Target"))
            for r in docs[rels_name].getElementsByTagName("Relationship")
            if r.getAttribute("TargetMode") != "External"}


def shown_numbers(value, code):
    """A number as a cell of that number format shows it: fixed decimals and literal texts.
    Halves round away from zero, from the stored digits or from the exact double (readers
    differ there), so both are given."""
    if code in ("", "General"):
        number = float(value)
        return [str(int(number)) if number == int(number) else repr(number)]
    literal = "".join(re.findall(r'"([^"]*)"', code))
    digits = re.sub(r'"[^"]*"', "", code)
    decimals = len(digits.split(".", 1)[1]) if "." in digits else 0
    step = decimal.Decimal(1).scaleb(-decimals)
    shown = []
    for exact in (decimal.Decimal(value), decimal.Decimal(float(value))):
        text = str(exact.quantize(step, rounding=decimal.ROUND_HALF_UP))
        if text.startswith("-") and set(text[1:]) <= set("0."):
            text = text[1:]
        shown.append(text + literal)
    return shown


def xlsx_texts(z, docs, names):
    """Every cell of every sheet as shown, and the sheet names."""
    workbook = docs["xl/workbook.xml"]
    wb_rels = rels_of(docs, names, "xl/workbook.xml")
    sheets = []
    for s in workbook.getElementsByTagName("sheet"):
        target = wb_rels.get(s.getAttributeNS(RELNS, "id")) or wb_rels.get(s.getAttribute("r:id"))
        if target not in names:
            fail("sheet %s has no part" % s.getAttribute("name"))
        sheets.append((s.getAttribute("name"), target))
    if not sheets:
        fail("the workbook has no sheet")
    seen = set()
    for name, _ in sheets:
        if not name or len(name) > 31 or re.search(r"[\[\]:*?/\\]", name) or \
                name.startswith("'") or name.endswith("'") or name.lower() in seen:
            fail("invalid sheet name: %r" % name)
        seen.add(name.lower())
    shared = []
    if "xl/sharedStrings.xml" in names:
        for si in docs["xl/sharedStrings.xml"].getElementsByTagName("si"):
            shared.append("".join(text_of(t) for t in si.getElementsByTagName("t")))
    formats = {}
    styles = []
    if "xl/styles.xml" in names:
        st = docs["xl/styles.xml"]
        for f in st.getElementsByTagName("numFmt"):
            formats[f.getAttribute("numFmtId")] = f.getAttribute("formatCode")
        xfs = st.getElementsByTagName("cellXfs")
        if xfs:
            styles = [x.getAttribute("numFmtId") or "0" for x in xfs[0].getElementsByTagName("xf")]
    cells = []
    for _, part in sheets:
        for c in docs[part].getElementsByTagName("c"):
            kind = c.getAttribute("t")
            v = c.getElementsByTagName("v")
            value = text_of(v[0]) if v else ""
            if kind == "s":
                cells.append(shared[int(value)])
            elif kind == "inlineStr":
                cells.append("".join(text_of(t) for t in c.getElementsByTagName("t")))
            elif kind in ("str", "b", "e"):
                cells.append(value)
            elif value:
                style = int(c.getAttribute("s") or 0)
                fmt_id = styles[style] if style < len(styles) else "0"
                cells.extend(shown_numbers(value, formats.get(fmt_id, "General")))
    return cells, [n for n, _ in sheets]


def pptx_texts(z, docs, names):
    """Every paragraph of every slide, and the number of pictures."""
    paragraphs = []
    pictures = 0
    slides = sorted((n for n in names if re.fullmatch(r"ppt/slides/slide\d+\.xml", n)),
                    key=lambda n: int(re.findall(r"\d+", n)[-1]))
    for slide in slides:
        doc = docs[slide]
        rels = rels_of(docs, names, slide)
        for blip in doc.getElementsByTagName("a:blip"):
            target = rels.get(blip.getAttribute("r:embed"))
            if target not in names:
                fail("%s: a picture refers to a missing part" % slide)
            if not z.read(target).startswith(b"\x89PNG\r\n\x1a\n"):
                fail("%s is not a PNG picture" % target)
            pictures += 1
        for tbl in doc.getElementsByTagName("a:tbl"):
            columns = len(tbl.getElementsByTagName("a:gridCol"))
            for tr in tbl.getElementsByTagName("a:tr"):
                cells = [n for n in tr.childNodes if n.nodeName == "a:tc"]
                if len(cells) != columns:
                    fail("%s: a table row of %d cells in %d columns" %
                         (slide, len(cells), columns))
        for p in doc.getElementsByTagName("a:p"):
            paragraphs.append("".join(text_of(t) for t in p.getElementsByTagName("a:t")))
    return paragraphs, pictures


def main():
    args = sys.argv[1:]
    cells_file = None
    pictures_expected = None
    positional = []
    while args:
        a = args.pop(0)
        if a == "--cells":
            cells_file = args.pop(0)
        elif a == "--pictures":
            pictures_expected = int(args.pop(0))
        else:
            positional.append(a)
    path, kind, expected = positional[0], positional[1], positional[2:]
    with zipfile.ZipFile(path) as z:
        bad = z.testzip()
        if bad:
            fail("bad CRC in " + bad)
        names = set(z.namelist())
        docs = {}
        for name in names:
            if not (name.endswith(".xml") or name.endswith(".rels")):
                continue
            try:
                docs[name] = xml.dom.minidom.parseString(z.read(name))
            except Exception as e:  # noqa: BLE001 - any parse error fails the check
                fail("not well-formed: %s: %s" % (name, e))
        required = ["[Content_Types].xml", "_rels/.rels"]
        if kind == "xlsx":
            required += ["xl/workbook.xml", "xl/_rels/workbook.xml.rels"]
        else:
            required += ["ppt/presentation.xml", "ppt/_rels/presentation.xml.rels",
                         "ppt/slideMasters/slideMaster1.xml", "ppt/slideLayouts/slideLayout1.xml",
                         "ppt/theme/theme1.xml", "ppt/slides/slide1.xml"]
        for name in required:
            if name not in names:
                fail("missing part " + name)
        # Every relationship target exists.
        for name in names:
            if not name.endswith(".rels"):
                continue
            base = name.replace("_rels/", "").rsplit(".rels", 1)[0]
            folder = base.rsplit("/", 1)[0] if "/" in base else ""
            for rel in docs[name].getElementsByTagName("Relationship"):
                if rel.getAttribute("TargetMode") == "External":
                    continue
                if resolve(folder, rel.getAttribute("Target")) not in names:
                    fail("%s points at a missing part %s" % (name, rel.getAttribute("Target")))
        # Every part except the package's own has a content type.
        types = docs["[Content_Types].xml"]
        overrides = {o.getAttribute("PartName").lstrip("/")
                     for o in types.getElementsByTagName("Override")}
        defaults = {d.getAttribute("Extension").lower()
                    for d in types.getElementsByTagName("Default")}
        for name in names:
            if name not in overrides and name.rsplit(".", 1)[-1].lower() not in defaults:
                fail("no content type for " + name)
        if kind == "xlsx":
            texts, sheets = xlsx_texts(z, docs, names)
            summary = "%d sheets" % len(sheets)
            if pictures_expected not in (None, 0) or any(n.startswith("xl/media/") for n in names):
                fail("a spreadsheet holds no pictures")
        else:
            texts, pictures = pptx_texts(z, docs, names)
            summary = "%d pictures" % pictures
            if pictures_expected is not None and pictures != pictures_expected:
                fail("%d pictures, expected %d" % (pictures, pictures_expected))
        joined = "\n".join(texts)
        for e in expected:
            if e not in joined:
                fail("expected text not found: " + e)
        if cells_file:
            whole = set(texts)
            with open(cells_file, encoding="utf-8") as f:
                for line in f.read().splitlines():
                    if line and line not in whole:
                        fail("expected cell not found: " + line)
    print("ok: " + summary)


main()
