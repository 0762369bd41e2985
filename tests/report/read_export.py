#!/usr/bin/python3
"""Prints the texts of an exported report, one per line, in reading order,
as an independent reader of each format sees them."""
import csv
import sys


def cells_xlsx(path):
    import openpyxl
    book = openpyxl.load_workbook(path, read_only=True)
    for sheet in book.worksheets:
        for row in sheet.iter_rows(values_only=True):
            for value in row:
                if value not in (None, ""):
                    yield str(value)


def odf_text(element):
    from odf import teletype
    return teletype.extractText(element)


def cells_ods(path):
    from odf.opendocument import load
    from odf.table import TableCell
    doc = load(path)
    for cell in doc.spreadsheet.getElementsByType(TableCell):
        text = odf_text(cell)
        if text:
            yield text


def cells_odt(path):
    from odf.opendocument import load
    from odf.text import P
    doc = load(path)
    for p in doc.getElementsByType(P):
        text = odf_text(p)
        if text:
            yield text


def cells_dbf(path):
    from dbfread import DBF
    for record in DBF(path, encoding="latin-1"):
        for value in record.values():
            if value:
                yield str(value)


def cells_csv(path):
    with open(path, newline="", encoding="utf-8") as f:
        for row in csv.reader(f):
            for value in row:
                if value:
                    yield value


def cells_xml(path):
    import xml.etree.ElementTree as ET
    ns = "{urn:schemas-microsoft-com:office:spreadsheet}"
    for data in ET.parse(path).getroot().iter(ns + "Data"):
        if data.text:
            yield data.text


def cells_html(path):
    import html5lib
    with open(path, "rb") as f:
        tree = html5lib.parse(f, namespaceHTMLElements=False)
    for td in tree.iter("td"):
        text = "".join(td.itertext())
        if text:
            yield text


def cells_rtf(path):
    # unrtf's own HTML, read as HTML: its plain text loses the accents.
    import subprocess
    import html5lib
    page = subprocess.run(["unrtf", "--html", path], check=True, capture_output=True).stdout
    tree = html5lib.parse(page, namespaceHTMLElements=False)
    for td in tree.iter("td"):
        text = "".join(td.itertext()).strip()
        if text:
            yield text


def meta(path, fmt):
    """Creator fields, for the formats that have one."""
    if fmt == "ods" or fmt == "odt":
        from odf.opendocument import load
        from odf.meta import Generator, InitialCreator
        doc = load(path)
        for kind in (Generator, InitialCreator):
            for e in doc.meta.getElementsByType(kind):
                yield odf_text(e)


fmt, path = sys.argv[1], sys.argv[2]
if len(sys.argv) > 3 and sys.argv[3] == "meta":
    for line in meta(path, fmt):
        print(line)
else:
    for text in globals()["cells_" + fmt](path):
        print(text)
