"""The four piece sets. Every picture is a 100 x 100 disc; a cell shows it at 0.9 of its size.

Each set has its own face:
  quanco/    classic: characters in a brush hand, engraved in a turned wood disc
  quanco/0/  flat modern: a coloured band around a cream face, no gradients
  quanco/1/  high contrast: solid red or black discs with big white characters (small screens)
  quanco/2/  Vietnamese letters: an ivory disc with the Vietnamese initial and name
"""
from svg import circle, document, ellipse, glyph, group, linear, path, polar, radial, text, num

ROLES = ["king", "guard", "bishop", "knight", "rook", "cannon", "pawn"]

CHARS = {
    "Red": {"king": "帥", "guard": "仕", "bishop": "相", "knight": "傌", "rook": "俥",
            "cannon": "炮", "pawn": "兵"},
    "Black": {"king": "將", "guard": "士", "bishop": "象", "knight": "馬", "rook": "車",
              "cannon": "砲", "pawn": "卒"},
}

# Vietnamese: the big initial and the full name under it.
VIET = {"king": ("TG", "TƯỚNG"), "guard": ("S", "SĨ"), "bishop": ("T", "TƯỢNG"),
        "knight": ("M", "MÃ"), "rook": ("X", "XE"), "cannon": ("P", "PHÁO"),
        "pawn": ("C", "CHỐT")}

FACE_DOWN = {"Red": "do-8", "Black": "xanh-8"}


def rosette(cx, cy, r, fill, petals=8, **kw):
    """The pattern on a face-down piece: petals around a centre."""
    parts = []
    for i in range(petals):
        a = i * 360.0 / petals
        parts.append(ellipse(cx, cy - r * 0.5, r * 0.18, r * 0.5, fill=fill,
                             transform="rotate(%s %s %s)" % (num(a), num(cx), num(cy))))
    return group("".join(parts), **kw)


def lattice(cx, cy, r, stroke, width):
    """A diamond lattice inside a circle, drawn as plain chords (no clip path needed)."""
    d = []
    step = r / 2.5
    for k in range(-2, 3):
        off = k * step
        for sign in (1, -1):
            # chord along (1, sign)/sqrt2 at distance `off` from the centre
            nx, ny = off / 2 ** 0.5, -sign * off / 2 ** 0.5
            dx, dy = 1 / 2 ** 0.5, sign / 2 ** 0.5
            cut = max(0.0, r * r - off * off) ** 0.5
            x0, y0 = cx + nx - dx * cut, cy + ny - dy * cut
            x1, y1 = cx + nx + dx * cut, cy + ny + dy * cut
            d.append("M%s %sL%s %s" % (num(x0), num(y0), num(x1), num(y1)))
    return path("".join(d), fill="none", stroke=stroke, stroke_width=width, stroke_linecap="round")


# ---------------------------------------------------------------- classic wood, engraved

CLASSIC_INK = {"Red": "#b1221a", "Black": "#1d1a17"}
CLASSIC_BACK = {"Red": "#a5281e", "Black": "#1f3b4d"}


def classic_disc(ink):
    defs = (radial("wood", [("0", "#fcecc9"), ("0.7", "#f1d49f"), ("0.9", "#dcac68"),
                            ("1", "#b27636")], cx="0.46", cy="0.42", r="0.58")
            + linear("rim", [("0", "#fff1cf", 0.9), ("0.5", "#d8a662", 0.0),
                             ("1", "#5e3713", 0.8)])
            + radial("sheen", [("0", "#ffffff", 0.45), ("1", "#ffffff", 0)]))
    body = (ellipse(51.5, 53, 47, 46.5, fill="#000", fill_opacity=0.28)
            + circle(50, 50, 47, fill="url(#wood)", stroke="#6e4119", stroke_width=1.6)
            # turned grain: faint rings of the lathe
            + "".join(circle(50, 50, r, fill="none", stroke="#8a5524", stroke_opacity=0.13,
                             stroke_width=0.8) for r in (13, 21, 29, 35))
            + circle(50, 50, 44.2, fill="none", stroke="url(#rim)", stroke_width=2.2)
            # soft light from the upper left
            + ellipse(38, 27, 22, 12, fill="url(#sheen)", transform="rotate(-30 38 27)")
            # the engraved ring: a dark cut with a light lower lip
            + circle(50, 50.9, 38.5, fill="none", stroke="#fff3d6", stroke_opacity=0.75,
                     stroke_width=1.4)
            + circle(50, 50, 38.5, fill="none", stroke=ink, stroke_width=2.3))
    return defs, body


def classic_face(color, role):
    ink = CLASSIC_INK[color]
    defs, body = classic_disc(ink)
    ch = CHARS[color][role]
    # engraved: a light lip below-right of the cut, then the inked cut itself
    body += glyph(ch, 50.9, 51.4, 56, "kai", fill="#fff6dd", fill_opacity=0.8, stroke="#fff6dd",
                  stroke_opacity=0.8, stroke_width=20, stroke_linejoin="round")
    body += glyph(ch, 50, 50, 56, "kai", fill=ink, stroke=ink, stroke_width=20, stroke_linejoin="round")
    return document(100, 100, body, defs)


def classic_back(color):
    ink = CLASSIC_BACK[color]
    defs, body = classic_disc(ink)
    body += circle(50, 50, 33, fill=ink, fill_opacity=0.92)
    body += rosette(50, 50, 27, "#f3d7a0", fill_opacity=0.85)
    body += circle(50, 50, 6, fill=ink, stroke="#f3d7a0", stroke_width=2)
    return document(100, 100, body, defs)


# ---------------------------------------------------------------- flat modern

FLAT = {"Red": ("#e04a3f", "#a8271f"), "Black": ("#2f3640", "#151a20")}


def flat_disc(color):
    main, dark = FLAT[color]
    return (circle(50, 53, 46, fill=dark)
            + circle(50, 49, 46, fill=main)
            + circle(50, 49, 38, fill="#fffaf0"))


def flat_face(color, role):
    main, _ = FLAT[color]
    body = flat_disc(color)
    body += glyph(CHARS[color][role], 50, 49, 46, fill=main, stroke=main, stroke_width=34,
                  stroke_linejoin="round")
    return document(100, 100, body)


def flat_back(color):
    main, dark = FLAT[color]
    body = circle(50, 53, 46, fill=dark) + circle(50, 49, 46, fill=main)
    body += circle(50, 49, 33, fill="none", stroke="#fffaf0", stroke_width=3)
    body += rosette(50, 49, 24, "#fffaf0")
    body += circle(50, 49, 5, fill=main)
    return document(100, 100, body)


# ---------------------------------------------------------------- high contrast

HIGH = {"Red": "#d4001a", "Black": "#0d0d0d"}


def high_disc(color):
    return (circle(50, 50, 48.5, fill="#ffffff")
            + circle(50, 50, 46, fill=HIGH[color])
            + circle(50, 50, 39.5, fill="none", stroke="#ffffff", stroke_width=3.2))


def high_face(color, role):
    body = high_disc(color)
    body += glyph(CHARS[color][role], 50, 50, 58, fill="#ffffff", stroke="#ffffff",
                  stroke_width=46, stroke_linejoin="round")
    return document(100, 100, body)


def high_back(color):
    body = high_disc(color)
    body += "".join(circle(*polar(50, 50, 22, a), 5.5, fill="#ffffff") for a in range(0, 360, 45))
    body += circle(50, 50, 9, fill="#ffffff")
    return document(100, 100, body)


# ---------------------------------------------------------------- Vietnamese letters

VIET_INK = {"Red": "#c0271d", "Black": "#1b2a36"}


def viet_disc(ink):
    defs = radial("ivory", [("0", "#fffdf6"), ("0.75", "#f4e7cc"), ("1", "#dcc49a")],
                  cx="0.45", cy="0.4", r="0.6")
    body = (ellipse(51, 52.5, 47, 46.5, fill="#000", fill_opacity=0.25)
            + circle(50, 50, 47, fill="url(#ivory)", stroke=ink, stroke_width=4)
            + circle(50, 50, 40.5, fill="none", stroke=ink, stroke_width=1.2))
    return defs, body


def viet_face(color, role):
    ink = VIET_INK[color]
    defs, body = viet_disc(ink)
    initial, name = VIET[role]
    cap = 34 if len(initial) == 1 else 27
    body += text(initial, 50, 42, cap, spacing=-0.02, fill=ink)
    body += text(name, 50, 72, 9.5, spacing=0.04, fill=ink)
    return document(100, 100, body, defs)


def viet_back(color):
    ink = VIET_INK[color]
    defs, body = viet_disc(ink)
    body += circle(50, 50, 36, fill=ink)
    body += lattice(50, 50, 33, "#f4e7cc", 2.2)
    body += circle(50, 50, 10, fill=ink, stroke="#f4e7cc", stroke_width=2.4)
    return document(100, 100, body, defs)


SETS = {
    "quanco": (classic_face, classic_back),
    "quanco/0": (flat_face, flat_back),
    "quanco/1": (high_face, high_back),
    "quanco/2": (viet_face, viet_back),
}


def write(out):
    """Yields (relative path, svg text) for every piece of every set."""
    for folder, (face, back) in SETS.items():
        for color in ("Red", "Black"):
            for role in ROLES:
                out("%s/%s%s.svg" % (folder, role, color), face(color, role))
            out("%s/%s.svg" % (folder, FACE_DOWN[color]), back(color))
