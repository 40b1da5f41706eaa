"""Board pictures: boards/1.svg to boards/9.svg (the nine themes) and boards/0.svg (no theme).

Geometry shared by every board, so the grid of cells lines up with the lines: the picture is
900 x 1000 units, one cell per 100 units, and the intersection of file c and display row r is at
(50 + 100 c, 50 + 100 r). The picture is the grid's own rectangle; a squeezed row pitch simply
scales it vertically.
"""
from svg import Rng, circle, document, glyph, group, linear, path, radial, rect, num

W, H = 900, 1000

# name, kind, background stops (top to bottom), line colour, river ink, frame colour
THEMES = {
    0: ("plain", "wood", ["#edd3a2", "#e2bf82"], "#4d3219", "#4d3219", "#8a5a2b"),
    1: ("maple", "wood", ["#f0d09a", "#e3b673"], "#5a3715", "#6b4420", "#9c6530"),
    2: ("walnut", "wood", ["#a9713e", "#8c5a2e"], "#2a170a", "#2a170a", "#4a2a12"),
    3: ("bamboo", "bamboo", ["#dcd695", "#c9c270"], "#3b4716", "#4d5a1f", "#6d7a2e"),
    4: ("granite", "stone", ["#c4c1bb", "#a9a59e"], "#2b2b2b", "#333333", "#5f5b55"),
    5: ("slate", "stone", ["#6c7d8e", "#52606e"], "#eef3f7", "#dfe8ef", "#2e3944"),
    6: ("sandstone", "stone", ["#d49b76", "#bf8160"], "#4a1f10", "#5a2a17", "#7f3c22"),
    7: ("jade", "jade", ["#8cc4a6", "#63a684"], "#0f3526", "#134532", "#24684d"),
    8: ("white jade", "jade", ["#eef3ea", "#d5e3d3"], "#2c5747", "#33654f", "#6f9e86"),
    9: ("lacquer", "jade", ["#234238", "#152c25"], "#dcb85f", "#e2c171", "#b08a3a"),
}


def x_of(c):
    return 50 + 100 * c


def y_of(r):
    return 50 + 100 * r


def texture(kind, line, seed):
    rng = Rng(seed)
    if kind == "wood":
        parts = []
        for i in range(16):
            y = 20 + i * 62 + rng.uniform(-14, 14)
            a, b = rng.uniform(-16, 16), rng.uniform(-16, 16)
            parts.append("M0 %sC300 %s 600 %s 900 %s" % (num(y), num(y + a), num(y + b),
                                                         num(y + rng.uniform(-8, 8))))
        return path("".join(parts), fill="none", stroke=line, stroke_opacity=0.09,
                    stroke_width=3)
    if kind == "bamboo":
        # vertical slats with nodes
        parts = [rect(i * 75, 0, 2.5, H, fill=line, fill_opacity=0.12) for i in range(1, 12)]
        nodes = []
        for i in range(12):
            for j in range(4):
                y = rng.uniform(0, H)
                nodes.append("M%s %sh70" % (num(i * 75 + 3), num(y)))
        parts.append(path("".join(nodes), stroke=line, stroke_opacity=0.10, stroke_width=3))
        return "".join(parts)
    if kind == "stone":
        dots = []
        for _ in range(140):
            x, y, r = rng.uniform(0, W), rng.uniform(0, H), rng.uniform(1.5, 6)
            dots.append("M%s %sa%s %s 0 1 0 0.1 0z" % (num(x), num(y), num(r), num(r)))
        return path("".join(dots), fill=line, fill_opacity=0.10)
    # jade: soft clouds
    parts = []
    for i in range(7):
        # kept inside the picture: a renderer need not clip to the view box
        x, y = rng.uniform(150, 750), rng.uniform(150, 850)
        r = min(rng.uniform(120, 260), x, y, W - x, H - y)
        parts.append(circle(x, y, r, fill="url(#cloud)"))
    return "".join(parts)


def mark(c, r, color):
    """The little corner brackets of a cannon or pawn point; none beyond the board edge."""
    x, y = x_of(c), y_of(r)
    gap, arm = 9, 22
    d = []
    for sx in (-1, 1):
        if (c == 0 and sx < 0) or (c == 8 and sx > 0):
            continue
        for sy in (-1, 1):
            px, py = x + sx * gap, y + sy * gap
            d.append("M%s %sH%sV%s" % (num(px + sx * arm), num(py), num(px), num(py + sy * arm)))
    return "".join(d)


def grid(line):
    d = []
    for r in range(10):
        d.append("M%s %sH%s" % (x_of(0), y_of(r), x_of(8)))
    for c in range(9):
        if c in (0, 8):
            d.append("M%s %sV%s" % (x_of(c), y_of(0), y_of(9)))
        else:
            d.append("M%s %sV%s" % (x_of(c), y_of(0), y_of(4)))
            d.append("M%s %sV%s" % (x_of(c), y_of(5), y_of(9)))
    for top in (0, 7):
        d.append("M%s %sL%s %s" % (x_of(3), y_of(top), x_of(5), y_of(top + 2)))
        d.append("M%s %sL%s %s" % (x_of(5), y_of(top), x_of(3), y_of(top + 2)))
    marks = "".join(mark(c, r, line) for c, r in
                    [(1, 2), (7, 2), (1, 7), (7, 7)] + [(c, r) for r in (3, 6) for c in (0, 2, 4, 6, 8)])
    return (path("".join(d), fill="none", stroke=line, stroke_width=3.6, stroke_linecap="square")
            + path(marks, fill="none", stroke=line, stroke_width=3))


def board(theme):
    name, kind, bg, line, ink, frame = THEMES[theme]
    defs = linear("bg", [("0", bg[0]), ("1", bg[1])])
    defs += radial("cloud", [("0", "#ffffff", 0.22), ("1", "#ffffff", 0)])
    defs += radial("vignette", [("0.6", "#000000", 0), ("1", "#000000", 0.22)], r="0.75")
    body = rect(0, 0, W, H, fill="url(#bg)")
    body += texture(kind, line, 1000 + theme)
    body += rect(0, 0, W, H, fill="url(#vignette)")
    # frame: a broad band just outside the lines and a thin one inside it
    body += rect(14, 14, W - 28, H - 28, fill="none", stroke=frame, stroke_width=9, rx=10)
    body += rect(35, 35, W - 70, H - 70, fill="none", stroke=line, stroke_width=2)
    body += grid(line)
    # the river and its two names, faint
    river = (glyph("楚", 205, 500, 70, "kai") + glyph("河", 305, 500, 70, "kai")
             + glyph("漢", 595, 500, 70, "kai") + glyph("界", 695, 500, 70, "kai"))
    body += group(river, fill=ink, fill_opacity=0.55)
    return document(W, H, body, defs)


def write(out):
    for theme in THEMES:
        out("boards/%d.svg" % theme, board(theme))
