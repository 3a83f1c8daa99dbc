#!/usr/bin/env python3
"""Fails when a file of the application includes a folder above its own layer.

Layers, lowest first: platform, core, l10n and tarvel; a feature's domain; data; application;
presentation; shell. A feature may use another feature's domain, data and application, never its
presentation, except the toolbox, which hosts the wisdom tools, the wisdom interpretation, which
shows the model services' views, and the wisdom screens, which end in the toolbox's shared result
bar and ask for dates through its date picker and dialog buttons. Usage: check_layers.py <app folder>
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
RANKS = {"domain": 1, "data": 2, "application": 3, "presentation": 4}
SHELL = 5
# The toolbox hosts the wisdom tools: their glyphs, watermarks and screens are its tool views.
# The wisdom interpretation shows the model services' own views (model identity, usage figures,
# the settings link) and their page frame.
HOSTED = {("toolbox", "wisdom"), ("wisdom", "ai")}
# The wisdom screens hand their results to the toolbox's result bar and ask for a date or a time
# through its picker and dialog buttons; nothing else of its screens.
SHARED_WITH = {
    ("wisdom", "toolbox"): (
        "features/toolbox/presentation/shared/",
        "features/toolbox/presentation/tools/date_picker_dialog.h",
        "features/toolbox/presentation/tools/tool_view_parts.h",
    )
}


def layer_of(parts):
    """(feature or None, rank) of a path relative to the app folder, or None when unlayered."""
    if not parts:
        return None
    top = parts[0]
    if top in ("core", "platform", "l10n", "tarvel"):
        return (None, 0)
    if top == "shell":
        return (None, SHELL)
    if top == "features" and len(parts) >= 3:
        return (parts[1], RANKS.get(parts[2], 0))
    return None


def violations(app_dir):
    app_dir = pathlib.Path(app_dir)
    found = []
    for path in sorted(app_dir.rglob("*")):
        if path.suffix not in (".h", ".cpp", ".inc") or not path.is_file():
            continue
        own = layer_of(path.relative_to(app_dir).parts)
        if own is None:
            continue
        own_feature, own_rank = own
        text = path.read_text(encoding="utf-8", errors="replace")
        for match in INCLUDE.finditer(text):
            target = layer_of(tuple(match.group(1).split("/")))
            if target is None:
                continue
            feature, rank = target
            wrong = rank > own_rank
            if feature and own_feature and feature != own_feature and rank >= RANKS["presentation"]:
                wrong = (own_feature, feature) not in HOSTED or own_rank < RANKS["presentation"]
                shared = SHARED_WITH.get((own_feature, feature))
                if shared and own_rank >= RANKS["presentation"] and match.group(1).startswith(shared):
                    wrong = False
            if feature and own_feature is None and own_rank < SHELL:
                wrong = True  # core and platform never reach into features
            if wrong:
                line = text.count("\n", 0, match.start()) + 1
                found.append(f"{path.relative_to(app_dir)}:{line}: includes \"{match.group(1)}\" from a higher layer")
    return found


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    found = violations(sys.argv[1])
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
