#!/usr/bin/env python3
"""Writes every picture under assets/ (standard library only): the four piece sets, the boards,
the marks, avatars, emoji, effect banners and the sounds. Run from anywhere: python3 scripts/art/make_art.py
The output is deterministic, so a run on an unchanged generator changes no file."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import boards  # noqa: E402
import extras  # noqa: E402
import pieces  # noqa: E402
import readme  # noqa: E402
import sounds  # noqa: E402

ASSETS = os.path.normpath(os.path.join(HERE, "..", "..", "assets"))


def out(rel, content):
    full = os.path.join(ASSETS, rel)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8", newline="\n") as f:
        f.write(content)


def main():
    for module in (pieces, boards, extras):
        module.write(out)
    sounds.write_files(os.path.join(ASSETS, "sounds"))
    readme.write(ASSETS)


if __name__ == "__main__":
    main()
