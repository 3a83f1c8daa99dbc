#!/usr/bin/env python3
"""Checks that every source file compiles on its own, not only inside its unity batch.

A unity build compiles a batch of files as one, so a file that forgets an include still builds
when an earlier file of its batch brings it in. This reads the compile commands of a unity build
folder and parses each file of each batch alone with -fsyntax-only (no code is generated; the
batch's flags and precompiled header are reused), in parallel. A batch's first file is left out:
the unity build compiled it after nothing but the precompiled header, as it compiles alone.

    scripts/check_standalone.py <unity build folder> [--jobs N] [--only FILE ...] [--all] [--record]

A file that parsed alone before, with the same flags, compiler and text of itself and of every
project file it includes (directly or not, the precompiled header's included), need not be parsed
again: scripts/standalone_parsed.txt keeps a digest of each such file. Only files whose digest is
not there are parsed; --all parses every file. --record writes the digests of the files that now
parse alone (those parsed and those whose digest was already there) back to the list; run it
after a change and commit the list with the change.

--only limits the pass to the named source files (paths as given or relative to the repository),
for checking a change quickly.
"""
import argparse
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

INCLUDE = re.compile(r'^#include\s+"([^"]+)"', re.M)
ROOT = Path(__file__).resolve().parent.parent
RECORD = ROOT / "scripts" / "standalone_parsed.txt"


class Digests:
    """Digests of a source file with everything it is parsed with; the same text in any clone."""

    def __init__(self, build):
        self.build = build.resolve()
        self.texts = {}
        self.compiler = {}

    def _text(self, path):
        if path not in self.texts:
            try:
                text = path.read_bytes()
                # Generated files (the precompiled header's wrapper) name the clone's folders.
                text = text.replace(str(self.build).encode(), b"<build>").replace(str(ROOT).encode(), b"<source>")
                self.texts[path] = text
            except OSError:
                self.texts[path] = None
        return self.texts[path]

    def _name(self, path):
        text = str(path)
        for prefix, name in ((str(self.build), "<build>"), (str(ROOT), "<source>")):
            if text.startswith(prefix + os.sep):
                return name + text[len(prefix):]
        return text

    def _includes(self, roots, search):
        """Every project file the roots include, following quoted includes that resolve."""
        seen = set()
        pending = list(roots)
        while pending:
            path = pending.pop()
            if path in seen:
                continue
            seen.add(path)
            text = self._text(path)
            if text is None:
                continue
            for name in INCLUDE.findall(text.decode("utf-8", "replace")):
                for folder in [path.parent] + search:
                    candidate = (folder / name) if not os.path.isabs(name) else Path(name)
                    if candidate.is_file():
                        pending.append(candidate.resolve())
                        break
        return seen

    def _compiler_version(self, compiler, directory):
        if compiler not in self.compiler:
            result = subprocess.run([compiler, "--version"], cwd=directory, capture_output=True, text=True)
            self.compiler[compiler] = result.stdout
        return self.compiler[compiler]

    def of(self, source, directory, command):
        search = []
        roots = [(Path(directory) / source).resolve()]
        for index, arg in enumerate(command):
            if arg.startswith("-I") and len(arg) > 2:
                search.append(Path(directory, arg[2:]).resolve())
            elif arg == "-include" and index + 1 < len(command):
                roots.append(Path(directory, command[index + 1]).resolve())
        digest = hashlib.sha256()
        digest.update(self._compiler_version(command[0], directory).encode())
        digest.update("\0".join(self._name(Path(a)) if os.path.isabs(a) else
                                 a.replace(str(self.build), "<build>").replace(str(ROOT), "<source>")
                                 for a in command).encode())
        for path in sorted(self._includes(roots, search), key=self._name):
            text = self._text(path)
            if text is not None:
                digest.update(self._name(path).encode() + b"\0" + text + b"\0")
        return digest.hexdigest()


def read_record():
    if not RECORD.exists():
        return set()
    return {line.split()[0] for line in RECORD.read_text().splitlines() if line.strip()}


def write_record(entries):
    lines = sorted(f"{digest}  {name}" for digest, name in entries)
    RECORD.write_text("".join(line + "\n" for line in lines))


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
    parser.add_argument("--all", action="store_true", help="parse every file, whatever the list says")
    parser.add_argument("--record", action="store_true",
                        help="write the digests of the files that parse alone to the list")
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

    digests = Digests(args.build)
    known = set() if args.all else read_record()
    named = [(digests.of(*command), command) for command in commands]
    passed = {(digest, digests._name(Path(c[1], c[0]).resolve())) for digest, c in named if digest in known}
    commands = [c for digest, c in named if digest not in known]
    digest_of = {id(c): digest for digest, c in named}

    def run(item):
        source, directory, command = item
        result = subprocess.run(command, cwd=directory, capture_output=True, text=True)
        return source, result.returncode, result.stderr

    failures = 0
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for command, (source, code, stderr) in zip(commands, pool.map(run, commands)):
            if code != 0:
                failures += 1
                print(f"--- {source} does not compile on its own:\n{stderr}", file=sys.stderr)
            else:
                passed.add((digest_of[id(command)], digests._name(Path(command[1], source).resolve())))
    print(f"{len(commands)} files parsed on their own, {failures} failed; "
          f"{len(named) - len(commands)} unchanged since they last parsed alone")
    if args.record and not args.only:
        write_record(passed)
    elif args.record:
        # A partial pass adds to the list and keeps what it did not look at.
        old = [line.split(None, 1) for line in RECORD.read_text().splitlines()] if RECORD.exists() else []
        names = {name for _, name in passed}
        write_record(passed | {(d, n) for d, n in old if n not in names})
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
