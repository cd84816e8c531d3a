"""What each result code means, read from the table result_codes.tsv that ships with the library.

The table has a header line, then one row per code or range of codes: `code<TAB>meaning`, a
range written `first-last`. A code the table does not list is a result of the master library
that a function passed through unchanged.
"""
from __future__ import annotations

import os
from typing import Optional

TABLE_NAME = "result_codes.tsv"
UNLISTED = "a result of the master library, passed through unchanged"


def _table_path() -> str:
    here = os.path.dirname(os.path.abspath(__file__))
    beside = os.path.join(here, TABLE_NAME)
    if os.path.exists(beside):
        return beside
    # Used straight from a source checkout: the table stands in the repository's docs/.
    return os.path.join(here, os.pardir, os.pardir, "docs", TABLE_NAME)


def read_table(path: str) -> list[tuple[int, int, str]]:
    """The rows of the table as (first, last, meaning), in the table's order."""
    rows = []
    with open(path, encoding="utf-8") as table:
        lines = table.read().splitlines()
    for line in lines[1:]:
        if not line.strip():
            continue
        codes, meaning = line.split("\t", 1)
        first, _, last = codes.partition("-")
        rows.append((int(first), int(last or first), meaning))
    return rows


_rows: Optional[list[tuple[int, int, str]]] = None


def meaning(code: int) -> str:
    """The meaning of a result code, as the table words it; a code the table does not list is a
    result of the master library that a function passed through unchanged."""
    global _rows
    if _rows is None:
        _rows = read_table(_table_path())
    for first, last, text in _rows:
        if first <= code <= last:
            return text
    return UNLISTED
