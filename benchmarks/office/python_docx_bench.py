#!/usr/bin/python3
"""python-docx writing the detail table of a 2,000-line client quote (the
same rows and cell texts as the Word quote of classeur_bench.cpp, in
tables of 6 columns with a header row), saved into memory; prints the best
time of the runs in milliseconds and the document's bytes, as
"name value" lines.

The rows are written linearly: each new row's cells are taken from that
row's own XML. The shorter `add_row().cells` finds a row's cells through
the whole table on every call, which makes the table quadratic (about three
minutes here for 2,000 rows instead of about a second)."""
import io
import time

import docx
from docx.table import _Cell

ESSAIS = 3


def ecrire():
    d = docx.Document()
    d.add_paragraph("DEVIS N° 03/092026")
    t = d.add_table(rows=1, cols=6)
    for c, titre in zip(t.rows[0].cells, ["N°", "Désignation", "Qté", "Unité", "P.U. HT", "Total HT"]):
        c.text = titre
    for n in range(2000):
        q, pu = 1 + n % 17, 12.5 + (n % 101) * 3.25
        ligne = t.add_row()
        cells = [_Cell(tc, t) for tc in ligne._tr.tc_lst]
        valeurs = [str(n + 1), f"Article {n + 1} — fourniture et pose, y compris sujétions", str(q), "m²",
                   f"{pu:,.2f} €".replace(",", " ").replace(".", ","), f"{q * pu:,.2f} €".replace(",", " ").replace(".", ",")]
        for c, v in zip(cells, valeurs):
            c.text = v
    sortie = io.BytesIO()
    d.save(sortie)
    return len(sortie.getvalue())


meilleur = float("inf")
for _ in range(ESSAIS):
    t0 = time.perf_counter()
    octets = ecrire()
    meilleur = min(meilleur, (time.perf_counter() - t0) * 1000)
print(f"word_devis_2000 {meilleur:.3f}\nword_devis_2000_octets {octets}")
