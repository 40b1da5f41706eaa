"""Small SVG building blocks shared by the art generator (standard library only).

Characters come from glyphs.json (outline paths in a 1000-unit em, y down, baseline 0), so every
picture is pure geometry and looks the same on every machine.
"""
import json
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(HERE, "glyphs.json"), encoding="utf-8") as _f:
    GLYPHS = json.load(_f)

# DejaVu Sans Bold cap height in the 1000-unit em: Latin text is centred on it, so accents
# above capitals stick out upwards as they should.
CAP_HEIGHT = 729.0


def num(v):
    """Short decimal for coordinates: two places at most, no trailing zeros."""
    s = "%.2f" % v
    s = s.rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def attrs(**kw):
    out = []
    for k, v in kw.items():
        if v is None:
            continue
        k = k.rstrip("_").replace("_", "-")
        out.append('%s="%s"' % (k, num(v) if isinstance(v, float) else v))
    return " ".join(out)


def document(width, height, body, defs=""):
    head = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 %s %s" width="%s" height="%s">' % (
        num(width), num(height), num(width), num(height))
    return head + (("<defs>%s</defs>" % defs) if defs else "") + body + "</svg>\n"


def circle(cx, cy, r, **kw):
    return "<circle %s/>" % attrs(cx=float(cx), cy=float(cy), r=float(r), **kw)


def ellipse(cx, cy, rx, ry, **kw):
    return "<ellipse %s/>" % attrs(cx=float(cx), cy=float(cy), rx=float(rx), ry=float(ry), **kw)


def rect(x, y, w, h, **kw):
    return "<rect %s/>" % attrs(x=float(x), y=float(y), width=float(w), height=float(h), **kw)


def path(d, **kw):
    return '<path d="%s" %s/>' % (d, attrs(**kw))


def group(body, **kw):
    a = attrs(**kw)
    return ("<g %s>" % a if a else "<g>") + body + "</g>"


def radial(ident, stops, cx="0.5", cy="0.5", r="0.5", fx=None, fy=None):
    s = "".join('<stop offset="%s" stop-color="%s"%s/>' % (
        o, c, (' stop-opacity="%s"' % num(a)) if a is not None else "")
        for o, c, a in (st if len(st) == 3 else (st[0], st[1], None) for st in stops))
    extra = "".join(' %s="%s"' % (k, v) for k, v in (("fx", fx), ("fy", fy)) if v is not None)
    return '<radialGradient id="%s" cx="%s" cy="%s" r="%s"%s>%s</radialGradient>' % (
        ident, cx, cy, r, extra, s)


def linear(ident, stops, x1="0", y1="0", x2="0", y2="1"):
    s = "".join('<stop offset="%s" stop-color="%s"%s/>' % (
        o, c, (' stop-opacity="%s"' % num(a)) if a is not None else "")
        for o, c, a in (st if len(st) == 3 else (st[0], st[1], None) for st in stops))
    return '<linearGradient id="%s" x1="%s" y1="%s" x2="%s" y2="%s">%s</linearGradient>' % (
        ident, x1, y1, x2, y2, s)


def glyph(ch, cx, cy, size, family="cjk", **kw):
    """One character centred on (cx, cy), its box fitted so its larger side is `size` at most
    for Latin, or the em scaled to `size` for the CJK hands (same stroke weight on every piece)."""
    g = GLYPHS[family][ch]
    x0, y0, x1, y1 = g["box"]
    if family in ("cjk", "kai"):
        s = size / 1000.0
    else:
        s = size / max(x1 - x0, y1 - y0)
    tx = cx - (x0 + x1) / 2 * s
    ty = cy - (y0 + y1) / 2 * s
    return path(g["d"], transform="translate(%s %s) scale(%s)" % (num(tx), num(ty), num(s)), **kw)


def text(line, cx, cy, cap, spacing=0.0, **kw):
    """A line of Latin capitals, centred horizontally on cx with the cap height centred on cy.
    `cap` is the cap height in picture units; `spacing` is extra room between letters (em/1000)."""
    s = cap / CAP_HEIGHT
    glyphs = [GLYPHS["latin"][c] for c in line]
    width = sum(g["advance"] for g in glyphs) + spacing * 1000 * (len(glyphs) - 1)
    x = -width / 2
    parts = []
    for c, g in zip(line, glyphs):
        if g["d"]:
            parts.append(path(g["d"], transform="translate(%s 0)" % num(x)))
        x += g["advance"] + spacing * 1000
    inner = "".join(parts)
    return group(inner, transform="translate(%s %s) scale(%s)" % (
        num(cx), num(cy + cap / 2), num(s)), **kw)


def text_width(line, cap, spacing=0.0):
    s = cap / CAP_HEIGHT
    return (sum(GLYPHS["latin"][c]["advance"] for c in line) + spacing * 1000 * (len(line) - 1)) * s


def polar(cx, cy, r, deg):
    a = math.radians(deg)
    return cx + r * math.cos(a), cy + r * math.sin(a)


class Rng:
    """A tiny seeded generator, so every run writes byte-identical files."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF or 1

    def next(self):
        x = self.state
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        self.state = x
        return x / 0xFFFFFFFF

    def uniform(self, a, b):
        return a + (b - a) * self.next()
