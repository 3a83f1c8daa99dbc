#!/usr/bin/env python3
"""Compiles the classical text table (zhouyi_text.json) into a C++ source as UTF-8 bytes.

The table is checked for its shape here, so a slip in the data file stops the build instead of
reaching a reading: one row per line, 64 rows, rows 1 and 2 with six elements and the rest five.

Usage: gen_zhouyi_text.py <zhouyi_text.json> <output .cpp>
"""
import json
import sys


def check(text):
    rows = json.loads(text)
    if not isinstance(rows, list) or len(rows) != 64:
        raise ValueError("expected 64 rows")
    lines = text.rstrip("\n").split("\n")
    if lines[0] != "[" or lines[-1] != "]" or len(lines) != 66:
        raise ValueError("expected one row per line between '[' and ']'")
    for number, row in enumerate(rows, 1):
        if len(row) != (6 if number <= 2 else 5):
            raise ValueError(f"row {number}: wrong number of elements")
        if len(row[4]) != 6:
            raise ValueError(f"row {number}: expected six line statements")


def main():
    source, target = sys.argv[1], sys.argv[2]
    with open(source, "rb") as f:
        data = f.read()
    check(data.decode("utf-8"))
    out = [
        "// Generated from zhouyi_text.json by gen_zhouyi_text.py; do not edit.",
        '#include "features/wisdom/domain/zhouyi_text.h"',
        "",
        "namespace velk {",
        "namespace {",
        "const unsigned char zhouyiTextUtf8Bytes[] = {",
    ]
    for start in range(0, len(data), 24):
        out.append("    " + ",".join(str(b) for b in data[start:start + 24]) + ",")
    out += [
        "};",
        "} // namespace",
        "",
        "QString zhouyiText()",
        "{",
        "    return QString::fromUtf8(reinterpret_cast<const char*>(zhouyiTextUtf8Bytes), sizeof zhouyiTextUtf8Bytes);",
        "}",
        "",
        "} // namespace velk",
        "",
    ]
    with open(target, "w", encoding="utf-8") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main()
