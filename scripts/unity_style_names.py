#!/usr/bin/env python3
"""Renames a source file's `namespace style` block to `namespace <file>_style` (and its uses), so
that files merged by a unity build never define the same file-local name. Safe to run again."""
import pathlib
import re
import sys

roots = sys.argv[1:] or ["app", "tests"]
for root in roots:
    for path in pathlib.Path(root).rglob("*.cpp"):
        text = path.read_text(encoding="utf-8")
        if not re.search(r"\bnamespace style\b", text):
            continue
        name = f"{path.stem}_style"
        text = re.sub(r"\bnamespace style\b", f"namespace {name}", text)
        text = re.sub(r"(?<![\w:])style::", f"{name}::", text)
        path.write_text(text, encoding="utf-8")
        print(f"{path}: namespace {name}")
