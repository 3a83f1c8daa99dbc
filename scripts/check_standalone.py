#!/usr/bin/env python3
"""Checks that every source file compiles on its own, not only inside its unity batch.

A unity build compiles a batch of files as one, so a file that forgets an include still builds
when an earlier file of its batch brings it in. This reads the compile commands of a unity build
folder and parses each file of each batch alone with -fsyntax-only (no code is generated; the
batch's flags and precompiled header are reused), in parallel. A batch's first file is left out:
the unity build compiled it after nothing but the precompiled header, as it compiles alone.

    scripts/check_standalone.py <unity build folder> [--jobs N] [--only FILE ...]

--only limits the pass to the named source files (paths as given or relative to the repository),
for checking a change quickly.
"""
import argparse
import json
import os
import re
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

INCLUDE = re.compile(r'^#include\s+"([^"]+)"', re.M)


def standalone_commands(build):
    entries = json.loads((build / "compile_commands.json").read_text())
    for entry in entries:
        unity = Path(entry["file"])
        if "Unity" not in unity.parts or not unity.name.startswith("unity_"):
            continue
        arguments = entry.get("arguments") or shlex.split(entry["command"])
        base = []
        skip = False
        for arg in arguments:
            if skip:
                skip = False
                continue
            if arg in ("-o", "-c"):
                skip = True
                continue
            if arg == str(unity):
                continue
            base.append(arg)
        sources = [s for s in INCLUDE.findall(unity.read_text()) if s.endswith((".cpp", ".cxx", ".cc"))]
        for index, source in enumerate(sources):
            # The batch's first file follows nothing but the precompiled header, so the unity build
            # already compiled it exactly as it compiles alone; the --only check still parses it.
            yield source, entry["directory"], base + ["-fsyntax-only", source], index == 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", type=Path)
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--only", nargs="+", type=Path, default=[],
                        help="parse only these source files")
    args = parser.parse_args()
    commands = list(standalone_commands(args.build))
    if args.only:
        wanted = {path.resolve() for path in args.only}
        commands = [c[:3] for c in commands if (Path(c[1]) / c[0]).resolve() in wanted]
        if not commands:
            print("none of the named files is in a unity batch of this build", file=sys.stderr)
            return 2
    else:
        commands = [c[:3] for c in commands if not c[3]]
    if not commands:
        print(f"{args.build}: no unity batches in compile_commands.json (configure with -DVELK_UNITY=ON)",
              file=sys.stderr)
        return 2

    def run(item):
        source, directory, command = item
        result = subprocess.run(command, cwd=directory, capture_output=True, text=True)
        return source, result.returncode, result.stderr

    failures = 0
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for source, code, stderr in pool.map(run, commands):
            if code != 0:
                failures += 1
                print(f"--- {source} does not compile on its own:\n{stderr}", file=sys.stderr)
    print(f"{len(commands)} files parsed on their own, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
