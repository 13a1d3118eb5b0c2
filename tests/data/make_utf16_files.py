#!/usr/bin/env python3
"""Writes the small encoding fixtures of the loader tests into this directory.

Run it by hand after changing a fixture; the generated files are committed.
The tests state what each file must load as, so keep the texts in step with them.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))

# The document most variants carry: CRLF line ends, a declaration in front.
DOC = (
    '<?xml version="1.0" encoding="UTF-16"?>\r\n'
    "<System>\r\n"
    '\t<page name="Engine">\r\n'
    '\t\t<param name="speed" value="3" units="m/s"/>\r\n'
    "\t</page>\r\n"
    "</System>\r\n"
)

# Non-ASCII characters inside the Basic Multilingual Plane.
DOC_ACCENT = (
    "<System>\r\n"
    '\t<page name="Entrée">\r\n'
    '\t\t<param name="température" value="20" units="°C"/>\r\n'
    "\t</page>\r\n"
    "</System>\r\n"
)

# U+1D11E needs a surrogate pair in UTF-16 and four bytes in UTF-8.
DOC_ASTRAL = '<System>\r\n\t<param name="clef" value="\U0001D11E"/>\r\n</System>\r\n'

# A lone high surrogate before a letter, a lone low one, and a high one at the end of the value.
DOC_UNPAIRED = '<System>\r\n\t<param name="bad" value="\ud800x\udc00y\ud800"/>\r\n</System>\r\n'

# The odd byte ">" would close the start tag and keep "flag" if it took part in the conversion.
DOC_ODD = '<System>\r\n\t<param name="speed" flag'

# Mostly non-ASCII: far fewer than half of its code units have a zero high byte.
DOC_CYRILLIC = (
    "<System>\r\n"
    '\t<page name="Двигатель и трансмиссия">\r\n'
    '\t\t<param name="скорость вращения" value="три" units="метров в секунду"\r\n'
    '\t\t\thint="Максимальная скорость вращения вала двигателя при полной нагрузке и номинальном напряжении"/>\r\n'
    "\t</page>\r\n"
    "</System>\r\n"
)


def large_doc():
    lines = ["<System>\r\n", '\t<page name="Large">\r\n']
    lines += ['\t\t<param name="p%d" value="%d"/>\r\n' % (i, i) for i in range(300)]
    lines += ["\t</page>\r\n", "</System>\r\n"]
    return "".join(lines)


def utf16le(text):
    return text.encode("utf-16-le", "surrogatepass")


def utf16be(text):
    return text.encode("utf-16-be", "surrogatepass")


FILES = {
    "utf16le_bom.xml": b"\xff\xfe" + utf16le(DOC),
    "utf16be_bom.xml": b"\xfe\xff" + utf16be(DOC),
    "utf16le_nobom.xml": utf16le(DOC),
    "utf16le_nobom_cyrillic.xml": utf16le(DOC_CYRILLIC),
    "utf16be_nobom.xml": utf16be(DOC),
    "utf32le_bom.xml": b"\xff\xfe\x00\x00" + DOC.encode("utf-32-le"),
    "utf32be_bom.xml": b"\x00\x00\xfe\xff" + DOC.encode("utf-32-be"),
    "utf16le_odd.xml": b"\xff\xfe" + utf16le(DOC_ODD) + b">",
    "utf16le_large.xml": utf16le(large_doc()),
    "utf16le_accent.xml": b"\xff\xfe" + utf16le(DOC_ACCENT),
    "utf16le_astral.xml": b"\xff\xfe" + utf16le(DOC_ASTRAL),
    "utf16le_unpaired.xml": b"\xff\xfe" + utf16le(DOC_UNPAIRED),
    "ascii.xml": DOC.encode("ascii"),
    "utf8.xml": DOC_ACCENT.encode("utf-8"),
    "utf8_bom.xml": b"\xef\xbb\xbf" + DOC_ACCENT.encode("utf-8"),
    "empty.xml": b"",
    "one_byte.xml": b"<",
}


def main():
    for name, data in FILES.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)
    assert len(FILES["utf16le_large.xml"]) > 10000
    assert len(FILES["utf16le_odd.xml"]) % 2 == 1
    cyrillic = sum(ord(c) > 127 for c in DOC_CYRILLIC)
    assert cyrillic * 2 > len(DOC_CYRILLIC), "mostly non-ASCII"


if __name__ == "__main__":
    main()
