#!/usr/bin/env python3
"""Fails when a file of the application includes a folder above its own layer.

Layers, lowest first: platform, core, l10n and tarvel; a feature's domain; data; application;
presentation; shell. A feature may use another feature's domain, data and application. Screens
(presentation) follow one order of features, FEATURES below, lowest first: a screen may include the
screens of a feature earlier in the list, never of a later one. A host that shows a later feature's
views gets them from a registry the shell fills at start. Every folder under features/ must be in
the list. No two features include each other, directly or round a longer circle, at any layer.
Only screen code includes Qt Widgets: the folders SCREENS below, which app/CMakeLists.txt builds into
the screen library, the only one that links it.
Usage: check_layers.py <app folder>
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
SYSTEM_INCLUDE = re.compile(r'^\s*#\s*include\s*<([^>]+)>', re.M)
# Screen code, relative to the app folder; the same folders as VELK_UI_PATTERN in app/CMakeLists.txt.
SCREENS = re.compile(r"^(shell|features/[^/]+/presentation|tarvel/presentation|core/(design|widgets|app_services)"
                     r"|platform/widgets)/")
# Qt Widgets' headers: the installed module's, else the ones a widget most often starts from.
WIDGET_HEADERS = {"QtWidgets", "QWidget", "QApplication", "QAbstractButton", "QPushButton", "QLabel", "QLayout",
                  "QBoxLayout", "QVBoxLayout", "QHBoxLayout", "QGridLayout", "QDialog", "QMenu", "QFrame",
                  "QScrollArea", "QLineEdit", "QTextEdit", "QPlainTextEdit", "QStyle", "QStyleOption"}
for folder in sorted(pathlib.Path("/usr/include").glob("*/qt6/QtWidgets")) + [pathlib.Path("/usr/include/qt6/QtWidgets")]:
    if folder.is_dir():
        WIDGET_HEADERS |= {entry.name for entry in folder.iterdir() if entry.name.startswith("Q") and "." not in entry.name}
RANKS = {"domain": 1, "data": 2, "application": 3, "presentation": 4}
SHELL = 5
# The order of features, lowest first. The environment has no screens of its own; the toolbox
# shows its readings. The assistant shows the model views and the toolbox's result bar; product
# discovery shows the model views and the toolbox's shared parts.
FEATURES = [
    "settings",
    "environment",
    "toolbox",
    "web_directory",
    "ai",
    "wisdom",
    "app_update",
    "assistant",
    "product_discovery",
]
ORDER = {name: index for index, name in enumerate(FEATURES)}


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


def unordered_features(app_dir):
    features = app_dir / "features"
    if not features.is_dir():
        return []
    return [f"features/{entry.name}: not in the order of features in check_layers.py"
            for entry in sorted(features.iterdir()) if entry.is_dir() and entry.name not in ORDER]


def feature_cycles(edges):
    """Messages for each circle of features that include each other; edges maps (from, to) to the
    first include that makes it."""
    graph = {}
    for a, b in edges:
        graph.setdefault(a, set()).add(b)
        graph.setdefault(b, set())
    # Tarjan's strongly connected components; a handful of features never recurses deeply.
    index, low, stack, on_stack, components = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for other in sorted(graph[node]):
            if other not in index:
                visit(other)
                low[node] = min(low[node], low[other])
            elif other in on_stack:
                low[node] = min(low[node], index[other])
        if low[node] == index[node]:
            component = []
            while True:
                top = stack.pop()
                on_stack.discard(top)
                component.append(top)
                if top == node:
                    break
            if len(component) > 1:
                components.append(sorted(component))

    for node in sorted(graph):
        if node not in index:
            visit(node)
    found = []
    for component in components:
        members = set(component)
        links = [f"{where} -> {b}" for (a, b), where in sorted(edges.items()) if a in members and b in members]
        found.append(f"include cycle between features {', '.join(component)}: " + "; ".join(links))
    return found


def violations(app_dir):
    app_dir = pathlib.Path(app_dir)
    found = unordered_features(app_dir)
    edges = {}
    for path in sorted(app_dir.rglob("*")):
        if path.suffix not in (".h", ".cpp", ".inc") or not path.is_file():
            continue
        own = layer_of(path.relative_to(app_dir).parts)
        if own is None:
            continue
        own_feature, own_rank = own
        text = path.read_text(encoding="utf-8", errors="replace")
        relative = path.relative_to(app_dir).as_posix()
        if not SCREENS.match(relative):
            for match in SYSTEM_INCLUDE.finditer(text):
                header = match.group(1)
                if header.split("/")[-1] in WIDGET_HEADERS or header.startswith("QtWidgets/"):
                    line = text.count("\n", 0, match.start()) + 1
                    found.append(f"{relative}:{line}: includes <{header}> (Qt Widgets) outside the screen folders")
        for match in INCLUDE.finditer(text):
            target = layer_of(tuple(match.group(1).split("/")))
            if target is None:
                continue
            feature, rank = target
            line = text.count("\n", 0, match.start()) + 1
            if feature and own_feature and feature != own_feature:
                edges.setdefault((own_feature, feature), f"{path.relative_to(app_dir)}:{line}")
            reason = None
            if rank > own_rank:
                reason = "from a higher layer"
            elif feature and own_feature is None and own_rank < SHELL:
                reason = "from a higher layer"  # core and platform never reach into features
            elif (feature and own_feature and feature != own_feature
                  and rank >= RANKS["presentation"]
                  and ORDER.get(feature, len(FEATURES)) > ORDER.get(own_feature, -1)):
                reason = "from the screens of a later feature"
            if reason:
                found.append(f"{path.relative_to(app_dir)}:{line}: includes \"{match.group(1)}\" {reason}")
    return found + feature_cycles(edges)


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
