#!/usr/bin/env python3
"""Turns the few characters the piece art needs into outline path data, once.

The art generator (make_art.py) uses only the standard library and draws every character from
glyphs.json, so the committed pictures never depend on a font installed on the viewing machine.
This helper is the one step that reads font files; run it again only to add characters:

    /usr/bin/python3 scripts/art/extract_glyphs.py   (needs python3-fonttools, fonts-droid-fallback,
                                                      fonts-arphic-ukai, fonts-dejavu-core)

Coordinates are in a 1000-unit em, y growing downwards, baseline at 0.
"""
import json
import os

from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.pens.transformPen import TransformPen
from fontTools.pens.boundsPen import BoundsPen
from fontTools.ttLib import TTFont

HERE = os.path.dirname(os.path.abspath(__file__))

CJK = "帥仕相傌俥炮兵將士象馬車砲卒楚河漢界"
LATIN = "".join(sorted(set(
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 !?.,-"
    "TƯỚNGSĨƯỢMÃXEPHÁOCHỐTBẮĐẦUIẾĂÂNÒÀẴSẴ"
    "ĐỐIHÒAHUỀTHẮNGTHUASẴNSÀNGTHUẦN"
    # the lobby's news banners
    "ỜÚÒẮ·abcdefghijklmnopqrstuvwxyzờướổđểâúíẩ")))

# family: (font file, characters). "cjk" is a plain sans for the modern sets, "kai" a brush
# (Kaiti) hand for the classic engraved set.
FONTS = {
    "cjk": ("/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf", CJK),
    "kai": ("/usr/share/fonts/truetype/arphic/ukai.ttc", CJK),
    "latin": ("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", LATIN),
}


def outline(font, ch):
    glyph_set = font.getGlyphSet()
    name = font.getBestCmap().get(ord(ch))
    if name is None:
        raise SystemExit(f"no glyph for {ch!r}")
    scale = 1000.0 / font["head"].unitsPerEm
    pen = SVGPathPen(glyph_set, ntos=lambda v: ("%.1f" % v).rstrip("0").rstrip("."))
    glyph_set[name].draw(TransformPen(pen, (scale, 0, 0, -scale, 0, 0)))
    bounds = BoundsPen(glyph_set)
    glyph_set[name].draw(TransformPen(bounds, (scale, 0, 0, -scale, 0, 0)))
    box = [round(v, 1) for v in bounds.bounds] if bounds.bounds else [0, 0, 0, 0]
    return {"d": pen.getCommands(), "advance": round(glyph_set[name].width * scale, 1), "box": box}


def main():
    out = {}
    for family, (path, chars) in FONTS.items():
        font = TTFont(path, fontNumber=0, lazy=True)
        out[family] = {ch: outline(font, ch) for ch in chars}
    with open(os.path.join(HERE, "glyphs.json"), "w", encoding="utf-8") as f:
        json.dump(out, f, ensure_ascii=False, indent=0, sort_keys=True)


if __name__ == "__main__":
    main()
