#!/usr/bin/env python3
"""Checks that every folder under src/ includes only the folders below it.

The folders stand in layers, from the ground up. A file may include its own
folder and any folder of a lower layer; the two folders of one layer (the main
window and the preferences) never include each other. The hub's own source
file is the one way up: it creates and owns the windows. The widget kit and
the sign-in program stand on the platform layer and Qt only.

usage: check_layers.py <src folder>
Prints one line per include that runs upward, naming file and include, and
exits with 1 when there is any.
"""
import os
import re
import sys

LAYERS = [
    ["platform"],
    ["net"],
    ["core"],
    ["controls"],
    ["timelines"],
    ["window", "preferences"],
    ["app"],
]
# Folders that may include fewer than the layers below them: only these
# folders besides themselves. The sign-in program (a program of its own, with
# the web engine) stands outside the stack.
ONLY = {"controls": {"platform"}, "signin": {"platform"}}
# Headers the build generates, which every folder may include.
GENERATED = {"BuildSettings.h"}
THE_WAY_UP = "core/MXMurmex.cpp"

RANK = {folder: rank for rank, layer in enumerate(LAYERS) for folder in layer}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def allowed(source_folder, target_folder):
    if target_folder == source_folder:
        return True
    if source_folder in ONLY:
        return target_folder in ONLY[source_folder]
    if target_folder not in RANK:
        return False
    return RANK[target_folder] < RANK[source_folder]


def problems(src):
    for folder, _, files in sorted(os.walk(src)):
        relative_folder = os.path.relpath(folder, src)
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(relative_folder, name)
            shown = os.path.join(os.path.basename(os.path.normpath(src)), path)
            if relative_folder not in RANK and relative_folder not in ONLY:
                yield f"{shown}: the folder {relative_folder} has no place among the layers"
                continue
            if path == THE_WAY_UP:
                continue
            with open(os.path.join(folder, name), encoding="utf-8") as source:
                for number, line in enumerate(source, 1):
                    match = INCLUDE.match(line)
                    if not match or match.group(1) in GENERATED:
                        continue
                    included = match.group(1)
                    target = os.path.dirname(included) or relative_folder
                    if not allowed(relative_folder, target):
                        yield f"{shown}:{number}: includes \"{included}\", which {relative_folder} may not include"


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    found = list(problems(sys.argv[1]))
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} include(s) run against the layers")
        return 1
    print("Every include runs down the layers.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
