#!/usr/bin/env python3
"""Generates the message catalog's C++ accessors and tables from the per-locale JSON files.

en.json is the template: it defines every key, its English text and, for messages, the arguments.
Every other locale file lists only the keys it has its own text for; the rest is filled in here, at
build time, so nothing is looked up or read at run time. Any inconsistency fails the build.

Usage: gen_catalog.py --source <dir with en.json> --out <dir for generated files>
"""

import argparse
import importlib.util
import json
import os
import re
import sys

# Catalog locales in the order the lookup tests them, with the locale each one inherits from.
LOCALES = ["ar", "arz", "bn", "de", "en", "es", "fr", "hi", "id", "ja", "pcm", "pt", "ru", "ur", "zh", "zh_Hant"]
PARENT = {tag: "en" for tag in LOCALES}
PARENT["en"] = None
PARENT["zh_Hant"] = "zh"
# Locales whose file, once it exists, must give every key itself.
COMPLETE = {"zh"}

# UTF-16 units in one block of texts: one string literal each, well under the length compilers
# accept for a literal, and within a 16-bit offset.
BLOCK_UNITS = 16000
ARG_TYPES = {"String": "const QString&", "int": "int", "double": "double"}
IDENTIFIER = re.compile(r"^[a-z][A-Za-z0-9]*$")
PLACEHOLDER = re.compile(r"\{([A-Za-z_][A-Za-z0-9_]*)\}")
# Names the generated members must not take: the class's own members and C++ keywords that fit the key pattern.
RESERVED = {
    "localeTag", "text", "formatMessage", "formatPlural", "locale", "of",
    "alignas", "alignof", "and", "asm", "auto", "bool", "break", "case", "catch", "char", "class", "concept",
    "const", "consteval", "constexpr", "constinit", "continue", "co_await", "co_return", "co_yield", "decltype",
    "default", "delete", "do", "double", "else", "enum", "explicit", "export", "extern", "false", "float", "for",
    "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not", "nullptr",
    "operator", "or", "private", "protected", "public", "register", "requires", "return", "short", "signed",
    "sizeof", "static", "struct", "switch", "template", "this", "throw", "true", "try", "typedef", "typeid",
    "typename", "union", "unsigned", "using", "virtual", "void", "volatile", "while", "xor", "emit", "signals",
    "slots", "foreach",
}


class CatalogError(Exception):
    pass


def fail(where, message):
    raise CatalogError(f"{where}: {message}")


def load_json(path):
    def no_duplicates(pairs):
        result = {}
        for key, value in pairs:
            if key in result:
                fail(os.path.basename(path), f'key "{key}" appears twice')
            result[key] = value
        return result

    try:
        with open(path, encoding="utf-8") as f:
            data = json.load(f, object_pairs_hook=no_duplicates)
    except OSError as e:
        fail(os.path.basename(path), f"cannot be read ({e.strerror})")
    except UnicodeDecodeError as e:
        fail(os.path.basename(path), f"not UTF-8 ({e})")
    except json.JSONDecodeError as e:
        fail(os.path.basename(path), f"malformed JSON ({e})")
    if not isinstance(data, dict):
        fail(os.path.basename(path), "the file must hold one JSON object")
    return data


def check_text(where, text):
    if not isinstance(text, str):
        fail(where, "a text must be a JSON string")
    if text == "":
        fail(where, "the text is empty")
    for ch in text:
        if 0xD800 <= ord(ch) <= 0xDFFF:
            fail(where, "the text holds an unpaired surrogate")


def forms_of(value):
    """The forms of a message value: ("text",) or ("one", "other")."""
    if isinstance(value, str):
        return [value]
    return [value["one"], value["other"]]


class Template:
    """The English definition of one key."""

    def __init__(self, key, value, args):
        self.key = key
        self.value = value
        self.args = args  # None for a plain text, else [(name, type)]

    @property
    def is_message(self):
        return self.args is not None

    @property
    def is_plural(self):
        return isinstance(self.value, dict)

    def arg_names(self):
        return [name for name, _ in self.args]

    def placeholders(self, value):
        names = set(self.arg_names())
        return {m.group(1) for form in forms_of(value) for m in PLACEHOLDER.finditer(form) if m.group(1) in names}


def read_template(path):
    data = load_json(path)
    where = "en.json"
    templates = {}
    order = []
    meta = {k[1:]: v for k, v in data.items() if k.startswith("@")}
    for key in meta:
        if key not in data:
            fail(where, f'metadata "@{key}" belongs to no key')
    for key, value in data.items():
        if key.startswith("@"):
            continue
        if not IDENTIFIER.match(key) or key in RESERVED:
            fail(where, f'"{key}" is not a usable key name (lowerCamelCase, not a reserved word)')
        if key in meta:
            m = meta[key]
            if not isinstance(m, dict) or set(m) != {"args"} or not isinstance(m["args"], list):
                fail(where, f'"@{key}" must be {{"args": [...]}}')
            args = []
            for arg in m["args"]:
                if not isinstance(arg, dict) or set(arg) != {"name", "type"}:
                    fail(where, f'"@{key}": each argument needs exactly "name" and "type"')
                name, type_ = arg["name"], arg["type"]
                if not isinstance(name, str) or not IDENTIFIER.match(name) or name in RESERVED:
                    fail(where, f'"@{key}": "{name}" is not a usable argument name')
                if type_ not in ARG_TYPES:
                    fail(where, f'"@{key}": argument "{name}" has unknown type "{type_}"')
                if name in [a for a, _ in args]:
                    fail(where, f'"@{key}": argument "{name}" is declared twice')
                args.append((name, type_))
            if not args:
                fail(where, f'"@{key}" declares no arguments; make it a plain text')
        else:
            args = None
        template = Template(key, value, args)
        if isinstance(value, dict):
            if args is None:
                fail(where, f'"{key}" has plural forms but no "@{key}" metadata')
            if set(value) != {"one", "other"}:
                fail(where, f'"{key}": plural forms must be exactly "one" and "other"')
            if ("count", "int") not in args:
                fail(where, f'"{key}": a plural message needs an int argument "count"')
        for form in forms_of(value) if isinstance(value, (str, dict)) else [value]:
            check_text(f'{where} "{key}"', form)
        if args is not None:
            undeclared = {m.group(1) for f in forms_of(value) for m in PLACEHOLDER.finditer(f)} - set(template.arg_names())
            if undeclared:
                fail(where, f'"{key}" uses undeclared argument(s) {sorted(undeclared)}')
        templates[key] = template
        order.append(key)
    if not order:
        fail(where, "no keys")
    return order, templates


def read_locale(path, tag, order, templates):
    data = load_json(path)
    where = os.path.basename(path)
    for key, value in data.items():
        if key.startswith("@"):
            fail(where, f'"{key}": locale files carry no metadata')
        if key not in templates:
            fail(where, f'unknown key "{key}"')
        t = templates[key]
        kwhere = f'{where} "{key}"'
        if not t.is_message:
            check_text(kwhere, value)
            continue
        if isinstance(value, dict):
            if not t.is_plural:
                fail(kwhere, "only plural messages take forms")
            if set(value) != {"one", "other"}:
                fail(kwhere, 'plural forms must be exactly "one" and "other"')
        for form in forms_of(value) if isinstance(value, (str, dict)) else [value]:
            check_text(kwhere, form)
        used = {m.group(1) for f in forms_of(value) for m in PLACEHOLDER.finditer(f)}
        unknown = used - set(t.arg_names())
        if unknown:
            fail(kwhere, f"unknown argument(s) {sorted(unknown)}")
        expected = t.placeholders(t.value)
        if used != expected:
            fail(kwhere, f"uses arguments {sorted(used)} where English uses {sorted(expected)}")
    if tag in COMPLETE:
        missing = [k for k in order if k not in data]
        if missing:
            fail(where, f"{len(missing)} key(s) missing, first: {', '.join(missing[:5])}")
    return data


def resolve(tag, own, templates, key):
    """The value of a key in a locale, following inheritance; and whether it is the English value."""
    while tag is not None:
        if tag in own and key in own[tag]:
            value = own[tag][key]
            return value, value == templates[key].value
        tag = PARENT[tag]
    return templates[key].value, True


def cpp_literal(text):
    out = ['u"']
    for ch in text:
        c = ord(ch)
        if ch == '"':
            out.append('\\"')
        elif ch == "\\":
            out.append("\\\\")
        elif ch == "?":
            out.append("\\?")
        elif c < 0x20 or 0x7F <= c < 0xA0:
            out.append(f"\\{c:03o}")
        elif c < 0x7F:
            out.append(ch)
        elif c <= 0xFFFF:
            out.append(f"\\u{c:04X}")
        else:
            out.append(f"\\U{c:08X}")
    out.append('"')
    return "".join(out)


def segments(template, form):
    """A form split into literal pieces and argument slots: [(arg index or -1, text)]."""
    names = template.arg_names()
    result = []
    pos = 0
    for m in PLACEHOLDER.finditer(form):
        if m.group(1) not in names:
            continue
        if m.start() > pos:
            result.append((-1, form[pos:m.start()]))
        result.append((names.index(m.group(1)), ""))
        pos = m.end()
    if pos < len(form):
        result.append((-1, form[pos:]))
    return result


def generate(source, out):
    order, templates = read_template(os.path.join(source, "en.json"))
    own = {}
    for tag in LOCALES:
        if tag == "en":
            continue
        path = os.path.join(source, f"{tag}.json")
        if os.path.exists(path):
            own[tag] = read_locale(path, tag, order, templates)
    for name in os.listdir(source):
        if name.endswith(".json") and name[:-5] not in LOCALES:
            fail(name, "not a catalog locale (expected one of " + ", ".join(LOCALES) + ")")

    checks_path = os.path.join(source, "translation_checks.py")
    if os.path.exists(checks_path):
        spec = importlib.util.spec_from_file_location("translation_checks", checks_path)
        module = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(module)
        catalogs = {"en": {k: templates[k].value for k in order}}
        catalogs.update(own)
        try:
            problems = module.check(catalogs)
        except CatalogError:
            raise
        except Exception as e:  # the checks report by raising as well as by returning problems
            fail("translation_checks.py", f"{type(e).__name__}: {e}")
        if problems:
            problems = [problems] if isinstance(problems, str) else list(problems)
            fail("translation_checks.py", "\n  ".join(str(p) for p in problems))

    plain_keys = [k for k in order if not templates[k].is_message]
    message_keys = [k for k in order if templates[k].is_message]

    strings = []
    index = {}

    def intern(text):
        if text not in index:
            index[text] = len(strings)
            strings.append(text)
        return index[text]

    segment_table = []
    segment_index = {}

    def intern_form(template, form):
        segs = tuple((arg, intern(text) if arg < 0 else 0) for arg, text in segments(template, form))
        if segs not in segment_index:
            segment_index[segs] = (len(segment_table), len(segs))
            segment_table.extend(segs)
        return segment_index[segs]

    plain_rows = []
    message_rows = []
    for tag in LOCALES:
        plain_rows.append([intern(resolve(tag, own, templates, k)[0]) for k in plain_keys])
        row = []
        for k in message_keys:
            value, english = resolve(tag, own, templates, k)
            forms = forms_of(value)
            one = intern_form(templates[k], forms[0])
            other = intern_form(templates[k], forms[-1])
            row.append((one, other, english))
        message_rows.append(row)
    if len(strings) > 0xFFFF or len(segment_table) > 0xFFFF:
        fail("catalog", "too many texts for 16-bit indexes")

    os.makedirs(out, exist_ok=True)
    write_file(os.path.join(out, "app_localizations_members.inc"), members(templates, plain_keys, message_keys))
    write_file(os.path.join(out, "catalog_size.h"), size_header(len(plain_keys), len(message_keys)))
    write_file(os.path.join(out, "app_localizations_data.cpp"),
                     data(strings, segment_table, plain_rows, message_rows, len(plain_keys), len(message_keys)))


def size_header(plain_count, message_count):
    return "\n".join([
        "// Generated by app/l10n/gen_catalog.py from app/l10n/*.json. Do not edit.",
        "#pragma once",
        "",
        "namespace velk::catalog {",
        f"inline constexpr int kPlainCount = {plain_count};",
        f"inline constexpr int kMessageCount = {message_count};",
        "} // namespace velk::catalog",
        "",
    ])


def members(templates, plain_keys, message_keys):
    lines = [
        "// Generated by app/l10n/gen_catalog.py from app/l10n/*.json. Do not edit.",
        "// Included inside the public part of class AppLocalizations.",
        "",
    ]
    for i, k in enumerate(plain_keys):
        lines.append(f"QString {k}() const {{ return text({i}); }}")
    lines.append("")
    for i, k in enumerate(message_keys):
        t = templates[k]
        params = ", ".join(f"{ARG_TYPES[ty]} {name}" for name, ty in t.args)
        values = []
        for name, ty in t.args:
            values.append(name if ty == "String" else f"QString::number({name})")
        if t.is_plural:
            body = f"return formatPlural({i}, count, {{{', '.join(values)}}});"
        else:
            body = f"return formatMessage({i}, {{{', '.join(values)}}});"
        lines.append(f"QString {k}({params}) const {{ {body} }}")
    return "\n".join(lines) + "\n"


def utf16_units(text):
    return len(text.encode("utf-16-le")) // 2


def text_blocks(strings):
    """The texts laid end to end in blocks of at most BLOCK_UNITS UTF-16 units, and each text's
    (block, start, length). A table of pointers, one per text, would need a relocation for each
    when the library loads; offsets need none."""
    blocks, spans = [[]], []
    used = 0
    for text in strings:
        units = utf16_units(text)
        if units > BLOCK_UNITS:
            fail("catalog", f"a text of {units} UTF-16 units is longer than a block ({BLOCK_UNITS})")
        if used + units > BLOCK_UNITS:
            blocks.append([])
            used = 0
        spans.append((len(blocks) - 1, used, units))
        blocks[-1].append(text)
        used += units
    return blocks, spans


def data(strings, segment_table, plain_rows, message_rows, plain_count, message_count):
    lines = [
        "// Generated by app/l10n/gen_catalog.py from app/l10n/*.json. Do not edit.",
        '#include "l10n/catalog_tables.h"',
        "",
        "namespace velk::catalog {",
        "",
        f"static_assert(kLocaleCount == {len(LOCALES)}, \"catalog_tables.h is out of step with the catalog\");",
        "",
        "const std::u16string_view kLocaleTags[kLocaleCount] = {",
    ]
    lines += [f"    {cpp_literal(tag)}," for tag in LOCALES]
    lines += ["};", ""]
    blocks, spans = text_blocks(strings)
    for number, block in enumerate(blocks):
        lines.append(f"const char16_t kTextBlock{number}[] =")
        # Adjacent literals make one array; an empty catalog still gets its terminating zero.
        lines += [f"    {cpp_literal(s)}" for s in block] or ['    u""']
        lines[-1] += ";"
        lines.append("")
    lines.append(f"const char16_t* const kTextBlocks[{len(blocks)}] = {{" +
                 ", ".join(f"kTextBlock{n}" for n in range(len(blocks))) + "};")
    lines += ["", f"const TextSpan kTextSpans[{max(1, len(spans))}] = {{"]
    lines += [f"    {{{block}, {start}, {length}}}," for block, start, length in spans] or ["    {0, 0, 0},"]
    lines += ["};", "", f"const Segment kSegments[{max(1, len(segment_table))}] = {{"]
    lines += [f"    {{{arg}, {text}}}," for arg, text in segment_table] or ["    {-1, 0},"]
    lines += ["};", "", "const std::uint16_t kPlain[kLocaleCount][kPlainCount] = {"]
    for tag, row in zip(LOCALES, plain_rows):
        lines.append(f"    // {tag}")
        lines.append("    {" + ", ".join(str(i) for i in row) + "},")
    lines += ["};", "", "const MessageForms kMessages[kLocaleCount][kMessageCount] = {"]
    for tag, row in zip(LOCALES, message_rows):
        lines.append(f"    // {tag}")
        lines.append("    {")
        for (one, other, english) in row:
            lines.append(f"        {{{{{one[0]}, {one[1]}}}, {{{other[0]}, {other[1]}}}, {'true' if english else 'false'}}},")
        lines.append("    },")
    lines += ["};", "", "} // namespace velk::catalog", ""]
    return "\n".join(lines)


def write_file(path, content):
    # Always written, so the build sees fresh outputs whenever it had to run the generator.
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(content)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    try:
        generate(args.source, args.out)
    except CatalogError as e:
        print(f"message catalog: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
