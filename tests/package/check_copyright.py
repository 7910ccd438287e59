#!/usr/bin/env python3
"""Checks a machine-readable debian/copyright file against the source tree.

Every file of the source is covered; the fonts carry the licence their notice
(resources/fonts/LICENSES.md) names; the pictures, icons and music have a
paragraph of their own; every licence named has its text.
Usage: check_copyright.py COPYRIGHT SOURCE_DIR
"""
import fnmatch
import os
import re
import subprocess
import sys

# The notice's SPDX names as the copyright format spells them.
SHORT_NAMES = {"LGPL-2.1-or-later": "LGPL-2.1+", "GPL-2.0-or-later": "GPL-2+"}


def paragraphs(text):
    for block in re.split(r"\n\s*\n", text.strip()):
        fields, name = {}, None
        for line in block.splitlines():
            if line.startswith((" ", "\t")) and name:
                fields[name] += "\n" + line.strip()
            else:
                name, _, value = line.partition(":")
                fields[name.strip()] = value.strip()
        yield fields


def source_files(root):
    try:
        out = subprocess.run(["git", "-C", root, "ls-files"], check=True, capture_output=True, text=True).stdout
        return [f for f in out.splitlines() if f]
    except (OSError, subprocess.CalledProcessError):
        files = []
        for dirpath, dirs, names in os.walk(root):
            dirs[:] = [d for d in dirs if d not in (".git", "build")]
            files += [os.path.relpath(os.path.join(dirpath, n), root) for n in names]
        return files


def main(copyright_path, root):
    with open(copyright_path, encoding="utf-8") as f:
        paras = list(paragraphs(f.read()))
    errors = []
    header = paras[0]
    if not header.get("Format", "").startswith("https://www.debian.org/doc/packaging-manuals/copyright-format/1.0"):
        errors.append("the first paragraph has no Format: of the machine-readable format")
    files_paras = [p for p in paras if "Files" in p]
    texts = {p["License"].split("\n")[0] for p in paras if "License" in p and "Files" not in p}
    for p in files_paras:
        for field in ("Copyright", "License"):
            if not p.get(field):
                errors.append(f"Files: {p['Files']} has no {field}")
        short = p.get("License", "").split("\n")[0]
        if short and "\n" not in p["License"] and short not in texts:
            errors.append(f"licence {short} has no text")

    def covering(path):
        match = None
        for p in files_paras:  # the last matching paragraph wins
            if any(fnmatch.fnmatchcase(path, pattern) for pattern in p["Files"].split()):
                match = p
        return match

    with open(os.path.join(root, "resources/fonts/LICENSES.md"), encoding="utf-8") as f:
        notice = f.read()
    for path in source_files(root):
        p = covering(path)
        if p is None:
            errors.append(f"{path} is covered by no paragraph")
            continue
        licence = p["License"].split("\n")[0]
        if path.startswith("resources/fonts/") and path.endswith(".ttf"):
            row = next((line for line in notice.splitlines() if f"`:/fonts/{os.path.basename(path)}`" in line), "")
            wanted = next((short for spdx, short in SHORT_NAMES.items() if spdx in row), None)
            if wanted is None:
                errors.append(f"{path} has no licence in LICENSES.md")
            elif licence != wanted:
                errors.append(f"{path} is under {wanted} (LICENSES.md), the copyright file says {licence}")
        if path.endswith(".ttf") or path.startswith(("resources/pictures/", "resources/icons/", "resources/music/")):
            if p["Files"].split() == ["*"]:
                errors.append(f"{path} has no paragraph of its own")
    for error in errors:
        print(error)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
