"""Checks that an exported spreadsheet (.xlsx) or presentation (.pptx) is a sound package:
the zip's CRCs are right, every part is well-formed XML, the parts a reader opens first are
there and related, and the expected text is in the sheet or on a slide.

usage: check_office_file.py FILE xlsx|pptx EXPECTED_TEXT
"""
import sys
import zipfile
import xml.dom.minidom

REL = "{http://schemas.openxmlformats.org/package/2006/relationships}"


def fail(message):
    print(message)
    sys.exit(1)


def main():
    path, kind, expected = sys.argv[1], sys.argv[2], sys.argv[3]
    with zipfile.ZipFile(path) as z:
        bad = z.testzip()
        if bad:
            fail("bad CRC in " + bad)
        names = set(z.namelist())
        docs = {}
        for name in names:
            try:
                docs[name] = xml.dom.minidom.parseString(z.read(name))
            except Exception as e:  # noqa: BLE001 - any parse error fails the check
                fail("not well-formed: %s: %s" % (name, e))
        required = ["[Content_Types].xml", "_rels/.rels"]
        if kind == "xlsx":
            required += ["xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                         "xl/worksheets/sheet1.xml"]
            text_parts = ["xl/worksheets/sheet1.xml"]
        else:
            required += ["ppt/presentation.xml", "ppt/_rels/presentation.xml.rels",
                         "ppt/slideMasters/slideMaster1.xml", "ppt/slideLayouts/slideLayout1.xml",
                         "ppt/theme/theme1.xml", "ppt/slides/slide1.xml"]
            text_parts = sorted(n for n in names if n.startswith("ppt/slides/slide"))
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
                target = rel.getAttribute("Target")
                parts = (folder + "/" + target if folder else target).split("/")
                resolved = []
                for p in parts:
                    if p == "..":
                        resolved.pop()
                    elif p:
                        resolved.append(p)
                if "/".join(resolved) not in names:
                    fail("%s points at a missing part %s" % (name, target))
        # Every part except the package's own has a content type.
        types = docs["[Content_Types].xml"]
        overrides = {o.getAttribute("PartName").lstrip("/")
                     for o in types.getElementsByTagName("Override")}
        defaults = {d.getAttribute("Extension") for d in types.getElementsByTagName("Default")}
        for name in names:
            if name not in overrides and name.rsplit(".", 1)[-1] not in defaults:
                fail("no content type for " + name)
        text = ""
        for name in text_parts:
            for node in docs[name].getElementsByTagName("t") + \
                    docs[name].getElementsByTagName("a:t"):
                text += "".join(c.data for c in node.childNodes if c.nodeType == c.TEXT_NODE)
                text += "\n"
        if expected not in text:
            fail("expected text not found: " + expected)
    print("ok")


main()
