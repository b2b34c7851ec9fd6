#!/usr/bin/env python3
"""Turns the per-locale text files into a C++ source holding the application's table.

Each data file is named after its locale code (de.tsv, en.tsv, ...). A line is a key, one tab
and the text; lines that are empty or start with '#' are skipped. Entries are emitted locale by
locale in ascending byte order of the code, and within a locale in the file's order, so the
table's checks (tests/app) see the data exactly as written. Only the shape of a line is checked
here; content rules (counts, order, placeholders, blanks) are the tests' business.
"""

import argparse
import pathlib
import sys


def cxx_string(text: str) -> str:
    out = []
    for ch in text:
        if ch == "\\":
            out.append("\\\\")
        elif ch == '"':
            out.append('\\"')
        elif ord(ch) < 0x20 or ord(ch) == 0x7F:
            out.append("\\%03o" % ord(ch))
        else:
            out.append(ch)
    return '"' + "".join(out) + '"'


def read_locale(path: pathlib.Path):
    entries = []
    try:
        data = path.read_bytes().decode("utf-8")
    except UnicodeDecodeError as err:
        sys.exit(f"{path}: not valid UTF-8 at byte {err.start}")
    for number, line in enumerate(data.split("\n"), start=1):
        if line.endswith("\r"):
            line = line[:-1]
        if not line or line.startswith("#"):
            continue
        parts = line.split("\t")
        if len(parts) != 2:
            sys.exit(f"{path}:{number}: expected a key, one tab and a text")
        entries.append((parts[0], parts[1]))
    return entries


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--output", required=True)
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()

    paths = sorted((pathlib.Path(f) for f in args.files), key=lambda p: p.stem.encode())
    rows = []
    for path in paths:
        # In (locale, key) byte order, as the table indexes them: the program then needs no sort
        # at start. The sort is stable, so of two rows for one key the later still wins.
        for key, text in sorted(read_locale(path), key=lambda row: row[0].encode()):
            rows.append(f"    {{{cxx_string(path.stem)}, {cxx_string(key)}, {cxx_string(text)}}},")

    source = "\n".join(
        [
            "// Generated from translations/*.tsv; edit those files instead.",
            '#include "talvio/app_translation_entries.h"',
            "",
            "namespace talvio {",
            "namespace {",
            "constexpr fenra::TranslationEntry kEntries[] = {",
            *rows,
            "};",
            "}  // namespace",
            "",
            "std::span<const fenra::TranslationEntry> app_translation_entries() { return kEntries; }",
            "",
            "}  // namespace talvio",
            "",
        ]
    )
    out = pathlib.Path(args.output)
    # Rewrite only on change so an untouched table does not recompile.
    if not out.exists() or out.read_text(encoding="utf-8") != source:
        out.write_text(source, encoding="utf-8")


if __name__ == "__main__":
    main()
