#!/usr/bin/python3
"""Reads the charts of a workbook with openpyxl and prints them as JSON for
the chart tests: per chart its sheet, kind, title and series, each series
with its name, its references and every point it reads, followed through a
formula to the cell that holds the figure (with that cell's column heading,
the text in row 1 above it)."""

import datetime
import json
import sys

import openpyxl
from openpyxl.utils.cell import range_boundaries


def split_ref(ref):
    ref = ref.lstrip("=")
    sheet, cells = ref.rsplit("!", 1)
    if sheet.startswith("'"):
        sheet = sheet[1:-1].replace("''", "'")
    return sheet, cells.replace("$", "")


def plain(v):
    if isinstance(v, (datetime.date, datetime.datetime)):
        return v.isoformat()
    return v


def points(wb, ref):
    sheet, rng = split_ref(ref)
    ws = wb[sheet]
    min_col, min_row, max_col, max_row = range_boundaries(rng)
    out = []
    for r in range(min_row, max_row + 1):
        for c in range(min_col, max_col + 1):
            cell = ws.cell(row=r, column=c)
            v, src, src_ws, src_cell = cell.value, f"{sheet}!{cell.coordinate}", ws, cell
            if isinstance(v, str) and v.startswith("="):
                tsheet, tcell = split_ref(v)
                src_ws, src_cell = wb[tsheet], wb[tsheet][tcell]
                src, v = f"{tsheet}!{tcell}", src_cell.value
            heading = src_ws.cell(row=1, column=src_cell.column).value
            out.append({"at": f"{sheet}!{cell.coordinate}", "source": src, "row": src_cell.row,
                        "column": heading, "v": plain(v)})
    return out


def text_of(title):
    if title is None or title.tx is None or title.tx.rich is None:
        return None
    return "".join(r.t for p in title.tx.rich.p for r in (p.r or []))


def ref_of(data):
    if data is None:
        return None
    for ref in (getattr(data, "numRef", None), getattr(data, "strRef", None)):
        if ref is not None:
            return ref.f
    return None


def main(path):
    with open(path, "rb") as f:
        wb = openpyxl.load_workbook(f)
        charts = []
        for ws in wb.worksheets:
            for ch in ws._charts:
                series = []
                for s in ch.series:
                    name = s.tx.v if s.tx is not None and s.tx.v is not None else None
                    cat, val = ref_of(s.cat), ref_of(s.val)
                    series.append({"name": name, "categories": cat, "values": val,
                                   "categoryPoints": points(wb, cat) if cat else [],
                                   "valuePoints": points(wb, val) if val else []})
                charts.append({"sheet": ws.title, "kind": ch.tagname, "title": text_of(ch.title),
                               "series": series})
        json.dump({"sheets": wb.sheetnames, "charts": charts}, sys.stdout)


if __name__ == "__main__":
    main(sys.argv[1])
