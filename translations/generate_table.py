#!/usr/bin/env python3
"""Turns the per-locale text files into a C++ source holding the application's table.

Each data file is named after its locale code (de.tsv, en.tsv, ...). A line is a key, one tab
and the text; lines that are empty or start with '#' are skipped. Entries are emitted locale by
locale in ascending byte order of the code, and within a locale in ascending byte order of the
key (stable, so of two lines with one key the later still counts), as packed rows: offsets into
one run of characters. The table's checks (tests/app) read the rows back. Only the shape of a
line is checked here; content rules (counts, order, placeholders, blanks) are the tests' business.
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


class Strings:
    """Every distinct string once, one after another, with its byte offset."""

    def __init__(self):
        self.parts = []
        self.offsets = {}
        self.size = 0

    def place(self, text: str) -> tuple:
        data = text.encode("utf-8")
        if text not in self.offsets:
            self.offsets[text] = self.size
            self.parts.append(text)
            self.size += len(data)
        return self.offsets[text], len(data)


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--output", required=True)
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()

    paths = sorted((pathlib.Path(f) for f in args.files), key=lambda p: p.stem.encode())
    entries = []
    for path in paths:
        # In (locale, key) byte order, as the table searches them: the program then needs no
        # sort at start. The sort is stable, so of two rows for one key the later still wins.
        for key, text in sorted(read_locale(path), key=lambda row: row[0].encode()):
            entries.append((path.stem, key, text))

    # Codes and keys first, so that the searches read a few pages; texts after them in row
    # order, so that one language's texts lie together.
    strings = Strings()
    for name in sorted({e[0] for e in entries} | {e[1] for e in entries}, key=str.encode):
        strings.place(name)
    rows = []
    for locale, key, text in entries:
        fields = [n for s in (locale, key, text) for n in strings.place(s)]
        rows.append("    {" + ", ".join(str(n) for n in fields) + "},")

    source = "\n".join(
        [
            "// Generated from translations/*.tsv; edit those files instead.",
            '#include "talvio/app_translation_entries.h"',
            "",
            "#include <array>",
            "",
            "namespace talvio {",
            "namespace {",
            "// Rows of offsets into one run of characters: unlike rows of views they need no",
            "// relocation when the program is loaded, so they stay in shared read-only pages.",
            "constexpr char kStrings[] =",
            *(f"    {cxx_string(part)}" for part in strings.parts),
            '    "";',
            f"static_assert(sizeof(kStrings) == {strings.size} + 1);",
            "",
            f"constexpr std::array<fenra::PackedTranslationRow, {len(rows)}> kRows = {{{{",
            *rows,
            "}};",
            "}  // namespace",
            "",
            "fenra::PackedTranslations app_translation_rows() {",
            "  return {std::string_view(kStrings, sizeof(kStrings) - 1), kRows};",
            "}",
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
