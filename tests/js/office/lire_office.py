#!/usr/bin/python3
"""Reads a workbook and a Word document with Python's own readers and prints
what the tests compare, as JSON:
  lire_office.py <classeur.xlsx> <document.docx>
- zipfile: every entry's CRC checks (testzip) and the entry names;
- openpyxl: per sheet its name, and per cell its value, type and number
  format;
- python-docx: per table its rows of cell texts; the paragraphs' texts."""
import json
import sys
import zipfile

import docx
import openpyxl


def archive(chemin):
    with zipfile.ZipFile(chemin) as z:
        return {"mauvaise": z.testzip(), "noms": z.namelist()}


def classeur(chemin):
    wb = openpyxl.load_workbook(chemin)
    feuilles = []
    for ws in wb.worksheets:
        cellules = []
        for row in ws.iter_rows():
            for c in row:
                if c.value is None:
                    continue
                cellules.append({"ref": c.coordinate, "valeur": c.value, "type": c.data_type,
                                 "format": c.number_format})
        feuilles.append({"nom": ws.title, "cellules": cellules, "fusions": [str(r) for r in ws.merged_cells.ranges],
                         "paysage": ws.page_setup.orientation == "landscape"})
    return feuilles


def document(chemin):
    d = docx.Document(chemin)
    tables = [[[c.text for c in r.cells] for r in t.rows] for t in d.tables]
    return {"tables": tables, "paragraphes": [p.text for p in d.paragraphs],
            "pied": [p.text for p in d.sections[0].footer.paragraphs],
            "images": len(d.inline_shapes)}


print(json.dumps({"xlsx": {"zip": archive(sys.argv[1]), "feuilles": classeur(sys.argv[1])},
                  "docx": {"zip": archive(sys.argv[2]), **document(sys.argv[2])}}, ensure_ascii=False))
