#!/usr/bin/python3
"""Reads a workbook with openpyxl and prints it as JSON for the export tests:
sheet names in order and, per sheet, its cells row by row with their types
and number formats, and the columns given a width of their own."""

import datetime
import json
import sys

import openpyxl


def cell_of(c):
    v = c.value
    if v is None:
        return {"t": "empty"}
    if isinstance(v, bool):
        return {"t": "bool", "v": v}
    if isinstance(v, (int, float)):
        return {"t": "number", "v": v, "f": c.number_format}
    if isinstance(v, datetime.datetime):
        return {"t": "date", "v": v.isoformat(), "f": c.number_format, "isDate": c.is_date}
    if isinstance(v, str):
        return {"t": "text", "v": v}
    return {"t": type(v).__name__, "v": str(v)}


def main(path):
    # Opened as a file: openpyxl refuses names without a workbook extension,
    # and the export keeps the name as typed.
    with open(path, "rb") as f:
        wb = openpyxl.load_workbook(f)
        out = {"sheets": wb.sheetnames, "data": {}}
        for ws in wb.worksheets:
            # An empty sheet has no cells at all (iter_rows would offer A1).
            rows = [[cell_of(c) for c in row] for row in ws.iter_rows()] if ws._cells else []
            widths = {k: d.width for k, d in ws.column_dimensions.items() if d.customWidth}
            out["data"][ws.title] = {"rows": rows, "widths": widths}
        json.dump(out, sys.stdout)


if __name__ == "__main__":
    main(sys.argv[1])
