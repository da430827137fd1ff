#!/usr/bin/env python3
"""Packs the built page into one HTML file that works opened straight from a disk.

    one_file.py FOLDER

FOLDER holds the page as web/build.sh leaves it; FOLDER/tarnwick.html is written beside it. The
style sheet goes in as it is; the page's modules become one script, each after the modules it
imports, without their import lines and export words (a page from file:// may not import); the
worker's script and the core's script become one source the page starts the worker from, and the
WebAssembly goes in as base64.
"""
import base64
import os
import re
import sys

CORE_IMPORT = "import createTarnwickCore from './tarnwick-core.js';\n"
CORE_EXPORT = "export default createTarnwickCore;"
# The page's modules import named functions and values from one another, by relative path.
IMPORT = re.compile(r"^import \{[^}]*\} from '(\.{1,2}/[\w/.-]+\.js)';\n", re.MULTILINE)
EXPORT = re.compile(r"^export (?=(async )?function |const |let |class )", re.MULTILINE)
OTHER_MODULE_LINE = re.compile(r"^(import|export)\b", re.MULTILINE)
DECLARED = re.compile(r"^(?:(?:async )?function |const |let |class )(\w+)", re.MULTILINE)


def read(folder, name):
    with open(os.path.join(folder, name), encoding="utf-8") as f:
        return f.read()


def replace_once(text, old, new, where):
    if text.count(old) != 1:
        raise SystemExit(f"one_file.py: expected {old.strip()!r} once in {where}")
    return text.replace(old, new)


def inline(text, where):
    """Text to put between script or style tags, which end at the first closing tag in them."""
    if re.search(r"</(script|style)|<!--", text, re.IGNORECASE):
        raise SystemExit(f"one_file.py: {where} holds text that would end its tag early")
    return text


def bundle(folder, entry):
    """The module `entry` and every module it imports, as one script: as one scope, no two of
    them may declare the same name."""
    order, seen = [], set()

    def visit(name):
        if name in seen:
            return
        seen.add(name)
        for imported in IMPORT.findall(read(folder, name)):
            visit(os.path.normpath(os.path.join(os.path.dirname(name), imported)))
        order.append(name)

    visit(entry)
    declared = {}
    parts = []
    for name in order:
        text = EXPORT.sub("", IMPORT.sub("", read(folder, name)))
        if OTHER_MODULE_LINE.search(text):
            raise SystemExit(f"one_file.py: {name} imports or exports in a way this does not pack")
        for declaration in DECLARED.findall(text):
            if declaration in declared:
                raise SystemExit(f"one_file.py: {declaration} is declared in both "
                                 f"{declared[declaration]} and {name}")
            declared[declaration] = name
        parts.append(inline(text, name))
    return "\n".join(parts)


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    folder = sys.argv[1]
    core = replace_once(read(folder, "tarnwick-core.js"), CORE_EXPORT, "", "tarnwick-core.js")
    worker = replace_once(read(folder, "core-worker.js"), CORE_IMPORT, "", "core-worker.js")
    with open(os.path.join(folder, "tarnwick-core.wasm"), "rb") as f:
        wasm = base64.b64encode(f.read()).decode("ascii")

    page = read(folder, "index.html")
    # Nothing beside it to install or keep: a file is already offline.
    page = replace_once(page, '<link rel="manifest" href="manifest.webmanifest">\n', "",
                        "index.html")
    page = replace_once(page, '<link rel="stylesheet" href="style.css">',
                        "<style>\n" + inline(read(folder, "style.css"), "style.css") + "</style>",
                        "index.html")
    # The page's script runs once the document is read, as a module does; the large parts it
    # hands to the worker come last, so that the browser shows the page before it reads them.
    page = replace_once(page, '<script type="module" src="app.js"></script>',
                        '<script type="module">\n' + bundle(folder, "app.js") + "</script>",
                        "index.html")
    page = replace_once(page, "</body>",
                        '<script type="text/plain" id="tarnwick-worker">\n'
                        + inline(core + "\n" + worker, "the worker's source") + "</script>\n"
                        + f'<script type="text/plain" id="tarnwick-wasm">{wasm}</script>\n'
                        + "</body>", "index.html")
    out = os.path.join(folder, "tarnwick.html")
    with open(out + ".part", "w", encoding="utf-8") as f:
        f.write(page)
    os.replace(out + ".part", out)


if __name__ == "__main__":
    main()
