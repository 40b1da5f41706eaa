#!/usr/bin/env python3
"""Writes every picture under assets/ (standard library only): the four piece sets, the boards,
the marks, avatars, emoji, effect banners, the lobby's news banners and the sounds. Run from anywhere: python3 scripts/art/make_art.py
The output is deterministic, so a run on an unchanged generator changes no file.

    python3 scripts/art/make_art.py --check   writes into a temporary folder instead and fails
                                              when assets/ differs from what the generator makes
                                              (a hand edit, a stale file, a forgotten run)
"""
import array
import os
import sys
import tempfile
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import banners  # noqa: E402
import boards  # noqa: E402
import extras  # noqa: E402
import pieces  # noqa: E402
import readme  # noqa: E402
import sounds  # noqa: E402

ASSETS = os.path.normpath(os.path.join(HERE, "..", "..", "assets"))
# Files of the folder that the generator does not write.
NOT_GENERATED = {"CMakeLists.txt"}


def generate(folder):
    def out(rel, content):
        full = os.path.join(folder, rel)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8", newline="\n") as f:
            f.write(content)

    for module in (pieces, boards, extras, banners):
        module.write(out)
    sounds.write_files(os.path.join(folder, "sounds"))
    readme.write(folder)


def files(folder):
    found = set()
    for root, _, names in os.walk(folder):
        for name in names:
            rel = os.path.relpath(os.path.join(root, name), folder)
            if rel not in NOT_GENERATED:
                found.add(rel)
    return found


def same_wav(a, b):
    """Equal up to a step or two of rounding: another C library may round a sine differently."""
    with wave.open(a) as wa, wave.open(b) as wb:
        if wa.getparams()[:4] != wb.getparams()[:4] or wa.getnframes() != wb.getnframes():
            return False
        sa, sb = array.array("h"), array.array("h")
        sa.frombytes(wa.readframes(wa.getnframes()))
        sb.frombytes(wb.readframes(wb.getnframes()))
        return all(abs(x - y) <= 2 for x, y in zip(sa, sb))


def check():
    with tempfile.TemporaryDirectory() as fresh:
        generate(fresh)
        made, held = files(fresh), files(ASSETS)
        problems = ["missing: " + f for f in sorted(made - held)]
        problems += ["not made by the generator: " + f for f in sorted(held - made)]
        for rel in sorted(made & held):
            a, b = os.path.join(fresh, rel), os.path.join(ASSETS, rel)
            if rel.endswith(".wav"):
                equal = same_wav(a, b)
            else:
                with open(a, "rb") as fa, open(b, "rb") as fb:
                    equal = fa.read() == fb.read()
            if not equal:
                problems.append("differs: " + rel)
    for line in problems:
        print(line)
    return 1 if problems else 0


if __name__ == "__main__":
    if sys.argv[1:] == ["--check"]:
        sys.exit(check())
    generate(ASSETS)
