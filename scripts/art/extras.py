"""Cell marks, avatars, chat emoji and the banners of the match effects."""
from svg import (circle, document, ellipse, glyph, group, linear, num, path, polar, radial, rect,
                 text, text_width)

# ---------------------------------------------------------------- marks (100 x 100, like a cell)


def corners(color, width, inset, arm):
    d = []
    for sx, sy in ((-1, -1), (1, -1), (-1, 1), (1, 1)):
        x = 50 + sx * (50 - inset)
        y = 50 + sy * (50 - inset)
        d.append("M%s %sV%sH%s" % (num(x), num(y - sy * arm), num(y), num(x - sx * arm)))
    return path("".join(d), fill="none", stroke=color, stroke_width=width, stroke_linecap="round",
                stroke_linejoin="round")


def marks():
    defs = radial("glow", [("0.78", "#ffe066", 0), ("0.9", "#ffd23f", 0.55), ("1", "#ffd23f", 0)])
    selected = document(100, 100, circle(50, 50, 50, fill="url(#glow)")
                        + circle(50, 50, 45.5, fill="none", stroke="#ffd23f", stroke_width=4)
                        + circle(50, 50, 45.5, fill="none", stroke="#7a4b00", stroke_width=1,
                                 stroke_opacity=0.6), defs)
    cursor = document(100, 100, circle(50, 50, 15, fill="#1f9d55", fill_opacity=0.35)
                      + circle(50, 50, 10, fill="#22c55e", stroke="#ffffff", stroke_width=2.5))
    last = document(100, 100, circle(50, 50, 13, fill="none", stroke="#2f8fff", stroke_width=4,
                                     stroke_opacity=0.9)
                    + circle(50, 50, 5, fill="#2f8fff", fill_opacity=0.9))
    high = document(100, 100, corners("#ffffff", 8, 6, 20) + corners("#2f8fff", 5, 6, 20))
    # A legal destination that holds a piece: a ring just outside the piece (drawn at 0.9 of the
    # cell, so its disc ends near 45), which stays readable under it; no dot on its character.
    capture = document(100, 100, circle(50, 50, 47.3, fill="none", stroke="#5c0a14", stroke_width=5.4,
                                        stroke_opacity=0.85)
                       + circle(50, 50, 47.3, fill="none", stroke="#ff3b4e", stroke_width=3.4))
    return {"marks/selected.svg": selected, "marks/cursor.svg": cursor,
            "marks/lastMove.svg": last, "marks/highlight.svg": high, "marks/capture.svg": capture}


# ---------------------------------------------------------------- avatars (100 x 100)

SKINS = ["#f5d0a9", "#e8b48a", "#c68a5e", "#8d5a3b", "#f1c7a0", "#d9a273"]
HAIRS = ["#2b1d14", "#5a3823", "#111111", "#a0522d", "#d8b25a", "#7a7a7a"]
BACKS = ["#4f86c6", "#e07a5f", "#81b29a", "#f2cc8f", "#9b5de5", "#3d405b", "#00a6a6",
         "#ef476f", "#118ab2", "#ffb703", "#6a994e", "#bc4749", "#577590", "#f28482",
         "#8338ec", "#2a9d8f"]

# (skin, hair colour, hair style, accessory, mouth)
AVATARS = [
    (0, 0, "short", None, "smile"), (1, 1, "long", None, "smile"),
    (2, 2, "topknot", None, "grin"), (4, 3, "bob", "glasses", "smile"),
    (3, 2, "short", "cap", "grin"), (0, 4, "long", "flower", "smile"),
    (5, 5, "bald", "beard", "smile"), (1, 0, "bun", None, "o"),
    (2, 1, "spiky", "glasses", "grin"), (4, 2, "bob", "flower", "grin"),
    (3, 0, "topknot", "beard", "smile"), (0, 3, "spiky", None, "o"),
    (5, 2, "bun", "glasses", "smile"), (1, 4, "short", "cap", "smile"),
    (2, 5, "long", None, "grin"), (4, 1, "bald", "hat", "smile"),
]


def hair_back(style, color):
    if style == "long":
        return path("M24 46Q22 84 34 90H66Q78 84 76 46Z", fill=color)
    if style == "bob":
        return path("M25 44Q23 72 32 76H68Q77 72 75 44Z", fill=color)
    if style == "bun":
        return circle(50, 17, 10, fill=color)
    if style == "topknot":
        return ellipse(50, 16, 7, 9, fill=color)
    return ""


def hair_front(style, color):
    if style in ("short", "long", "bob", "bun", "topknot"):
        return path("M26 48Q24 22 50 21Q76 22 74 48Q70 34 58 32Q48 38 30 38Q28 42 26 48Z",
                    fill=color)
    if style == "spiky":
        return path("M27 46L24 30L33 33L34 20L43 28L50 17L57 28L66 20L67 33L76 30L73 46"
                    "Q66 34 50 34Q34 34 27 46Z", fill=color)
    return ""


def avatar(index):
    skin, hair, style, extra, mouth = AVATARS[index]
    skin, hair = SKINS[skin], HAIRS[hair]
    defs = linear("bg", [("0", BACKS[index]), ("1", BACKS[index], 0.75)])
    body = circle(50, 50, 50, fill="url(#bg)")
    body += path("M18 100Q20 76 50 74Q80 76 82 100Z", fill=BACKS[(index + 5) % len(BACKS)])
    body += path("M18 100Q20 76 50 74Q80 76 82 100Z", fill="#000", fill_opacity=0.18)
    body += hair_back(style, hair)
    body += rect(43, 62, 14, 14, fill=skin)
    body += ellipse(50, 48, 24, 27, fill=skin)
    body += ellipse(26.5, 50, 3.5, 6, fill=skin) + ellipse(73.5, 50, 3.5, 6, fill=skin)
    if extra == "beard":
        body += path("M30 56Q32 78 50 79Q68 78 70 56Q62 66 50 66Q38 66 30 56Z", fill=hair)
    body += hair_front(style, hair)
    # eyes and brows
    body += ellipse(41, 49, 3, 3.6, fill="#1b1b1b") + ellipse(59, 49, 3, 3.6, fill="#1b1b1b")
    body += circle(42, 48, 1, fill="#fff") + circle(60, 48, 1, fill="#fff")
    body += path("M35 42Q41 39 46 42M54 42Q59 39 65 42", fill="none", stroke=hair,
                 stroke_width=2.2, stroke_linecap="round")
    body += ellipse(36, 57, 4, 2.4, fill="#ff6f6f", fill_opacity=0.35)
    body += ellipse(64, 57, 4, 2.4, fill="#ff6f6f", fill_opacity=0.35)
    if mouth == "smile":
        body += path("M43 61Q50 67 57 61", fill="none", stroke="#7a2e2e", stroke_width=2.4,
                     stroke_linecap="round")
    elif mouth == "grin":
        body += path("M41 59Q50 71 59 59Z", fill="#7a2e2e") + path("M43 60H57", stroke="#fff",
                                                                   stroke_width=2)
    else:
        body += ellipse(50, 62, 3.5, 4, fill="#7a2e2e")
    if extra == "glasses":
        body += path("M34 49a7 7 0 1 0 14 0a7 7 0 1 0 -14 0M52 49a7 7 0 1 0 14 0a7 7 0 1 0 -14 0"
                     "M48 49H52", fill="none", stroke="#222", stroke_width=2.2)
    elif extra == "cap":
        body += path("M24 40Q26 18 50 18Q74 18 76 40Z", fill="#e63946")
        body += path("M50 40H84Q82 34 74 36Z", fill="#b02a35")
    elif extra == "hat":
        # a scholar's black hat with side wings
        body += path("M30 34Q30 16 50 16Q70 16 70 34Z", fill="#1c1c1c")
        body += rect(16, 30, 68, 5, rx=2.5, fill="#1c1c1c")
    elif extra == "flower":
        petals = "".join(circle(*polar(70, 30, 4.5, a), 3.6, fill="#ff8fab") for a in range(0, 360, 72))
        body += petals + circle(70, 30, 2.6, fill="#ffd166")
    return document(100, 100, body, defs)


def default_avatar():
    body = circle(50, 50, 50, fill="#8e9aaf")
    body += circle(50, 40, 17, fill="#e9ecef")
    body += path("M20 92Q22 62 50 62Q78 62 80 92Q66 100 50 100Q34 100 20 92Z", fill="#e9ecef")
    return document(100, 100, body)


# ---------------------------------------------------------------- emoji (100 x 100)


def face(defs_id="face", color=("#ffe27a", "#f7b731")):
    defs = radial(defs_id, [("0", color[0]), ("1", color[1])], cx="0.42", cy="0.36", r="0.7")
    return defs, circle(50, 50, 45, fill="url(#%s)" % defs_id, stroke="#c98a10", stroke_width=2)


INK = "#4a2c0a"


def eyes(kind="dot"):
    if kind == "dot":
        return ellipse(36, 42, 4.5, 6.5, fill=INK) + ellipse(64, 42, 4.5, 6.5, fill=INK)
    if kind == "happy":
        return path("M29 44Q36 34 43 44M57 44Q64 34 71 44", fill="none", stroke=INK,
                    stroke_width=4, stroke_linecap="round")
    if kind == "wink":
        return (ellipse(36, 42, 4.5, 6.5, fill=INK)
                + path("M57 43Q64 37 71 43", fill="none", stroke=INK, stroke_width=4,
                       stroke_linecap="round"))
    if kind == "closed":
        return path("M29 43Q36 48 43 43M57 43Q64 48 71 43", fill="none", stroke=INK,
                    stroke_width=3.5, stroke_linecap="round")
    if kind == "wide":
        return (circle(36, 40, 8, fill="#fff", stroke=INK, stroke_width=2) + circle(36, 41, 4, fill=INK)
                + circle(64, 40, 8, fill="#fff", stroke=INK, stroke_width=2) + circle(64, 41, 4, fill=INK))
    if kind == "angry":
        return (ellipse(36, 45, 4.5, 5.5, fill=INK) + ellipse(64, 45, 4.5, 5.5, fill=INK)
                + path("M26 32L44 39M74 32L56 39", stroke=INK, stroke_width=4, stroke_linecap="round"))
    if kind == "sad":
        return (ellipse(36, 44, 4.5, 6, fill=INK) + ellipse(64, 44, 4.5, 6, fill=INK)
                + path("M27 36L43 31M73 36L57 31", stroke=INK, stroke_width=3.5, stroke_linecap="round"))
    raise ValueError(kind)


def heart(cx, cy, s, color="#e63946"):
    return path("M%s %s" % (num(cx), num(cy + 0.9 * s))
                + "C%s %s %s %s %s %s" % (num(cx - 1.4 * s), num(cy), num(cx - 0.9 * s),
                                          num(cy - 0.9 * s), num(cx), num(cy - 0.35 * s))
                + "C%s %s %s %s %s %sZ" % (num(cx + 0.9 * s), num(cy - 0.9 * s), num(cx + 1.4 * s),
                                           num(cy), num(cx), num(cy + 0.9 * s)), fill=color)


def mouth(kind):
    if kind == "smile":
        return path("M32 60Q50 76 68 60", fill="none", stroke=INK, stroke_width=4.5,
                    stroke_linecap="round")
    if kind == "grin":
        return path("M28 56Q50 86 72 56Z", fill=INK) + path("M33 60Q50 66 67 60L66 57H34Z", fill="#fff")
    if kind == "sad":
        return path("M34 70Q50 58 66 70", fill="none", stroke=INK, stroke_width=4.5,
                    stroke_linecap="round")
    if kind == "o":
        return ellipse(50, 67, 7, 9, fill=INK)
    if kind == "flat":
        return path("M36 66H64", stroke=INK, stroke_width=4.5, stroke_linecap="round")
    if kind == "tongue":
        return (path("M30 58Q50 80 70 58Z", fill=INK)
                + path("M42 66Q42 82 50 82Q58 82 58 66Z", fill="#ff6b81"))
    if kind == "kiss":
        return path("M46 60Q56 63 48 67Q56 71 46 74", fill="none", stroke=INK, stroke_width=4,
                    stroke_linecap="round")
    raise ValueError(kind)


def emoji_faces():
    out = []

    def add(body, defs_extra="", color=None):
        defs, base = face(color=color) if color else face()
        out.append(document(100, 100, base + body, defs + defs_extra))

    add(eyes("dot") + mouth("smile"))                                         # 0 smile
    add(eyes("happy") + mouth("grin"))                                        # 1 big grin
    add(eyes("closed") + mouth("grin")                                        # 2 tears of joy
        + path("M24 46Q16 60 22 66Q30 62 26 48Z", fill="#4dabf7")
        + path("M76 46Q84 60 78 66Q70 62 74 48Z", fill="#4dabf7"))
    add(eyes("wink") + mouth("smile"))                                        # 3 wink
    add(heart(36, 42, 10) + heart(64, 42, 10) + mouth("grin"))                # 4 heart eyes
    add(path("M20 36H80V42Q78 54 64 54Q54 54 52 44H48Q46 54 36 54Q22 54 20 42Z", fill="#1b1b1b")
        + path("M26 40L32 40", stroke="#fff", stroke_width=2) + mouth("smile"))  # 5 cool
    add(eyes("wide") + mouth("o"))                                            # 6 surprised
    add(eyes("sad") + mouth("sad"))                                           # 7 sad
    add(eyes("closed") + mouth("sad")                                         # 8 crying
        + path("M33 48Q27 66 33 70Q39 66 35 48Z", fill="#4dabf7")
        + path("M67 48Q61 66 67 70Q73 66 69 48Z", fill="#4dabf7"))
    add(eyes("angry") + mouth("sad"), color=("#ff8a65", "#e8453c"))           # 9 angry
    add(eyes("closed") + mouth("o")                                           # 10 sleepy
        + text("Z", 74, 24, 12, fill="#4a6fa5") + text("Z", 84, 12, 8, fill="#4a6fa5"))
    add(eyes("wink") + mouth("tongue"))                                       # 11 tongue out
    add(eyes("dot") + mouth("flat")                                           # 12 thinking
        + path("M28 31Q36 26 44 31", fill="none", stroke=INK, stroke_width=3.5, stroke_linecap="round")
        + path("M38 92Q36 78 46 76L60 74Q66 74 64 80L54 82Q60 86 54 92Z", fill="#f7b731",
               stroke="#c98a10", stroke_width=2))
    add(eyes("happy") + mouth("smile")                                        # 13 relieved sweat
        + path("M74 20Q66 32 70 36Q78 38 78 30Q78 26 74 20Z", fill="#74c0fc"))
    add(eyes("closed") + mouth("kiss") + heart(76, 64, 7))                    # 14 kiss
    return out


def emoji_symbols():
    heart_big = document(100, 100, heart(50, 50, 34, "#d62839")
                         + ellipse(36, 34, 7, 4.5, fill="#fff", fill_opacity=0.45,
                                   transform="rotate(-35 36 34)"))
    thumbs = document(100, 100,
                      rect(14, 46, 18, 40, rx=4, fill="#3d5a80")
                      + path("M34 48L50 22Q54 14 60 18Q66 22 62 34L58 44H80Q90 46 88 56L82 80"
                             "Q80 88 70 88H34Z", fill="#ffcc4d", stroke="#c98a10", stroke_width=2.5,
                             stroke_linejoin="round")
                      + path("M60 56H84M60 68H82", stroke="#c98a10", stroke_width=2.5,
                             stroke_linecap="round"))
    trophy = document(100, 100,
                      path("M30 20H70V40Q70 62 50 64Q30 62 30 40Z", fill="#ffc93c", stroke="#b7791f",
                           stroke_width=2.5, stroke_linejoin="round")
                      + path("M30 26H18Q16 44 32 50M70 26H82Q84 44 68 50", fill="none",
                             stroke="#b7791f", stroke_width=4, stroke_linecap="round")
                      + path("M44 64H56L58 76H42Z", fill="#e0a526")
                      + rect(30, 76, 40, 10, rx=3, fill="#8b5a2b")
                      + path("M38 26Q36 42 44 52", fill="none", stroke="#fff3bf", stroke_width=4,
                             stroke_linecap="round", stroke_opacity=0.8))
    flower = document(100, 100,
                      "".join(ellipse(50, 30, 12, 20, fill="#ff8fab",
                                      transform="rotate(%d 50 50)" % a) for a in range(0, 360, 60))
                      + circle(50, 50, 12, fill="#ffd166", stroke="#f4a261", stroke_width=2))
    return [heart_big, thumbs, trophy, flower]


def emoji():
    return {"emoji/%d.svg" % i: svg for i, svg in enumerate(emoji_faces() + emoji_symbols())}


# ---------------------------------------------------------------- effect banners (600 x 200)

EFFECTS = {
    "batdau": ("BẮT ĐẦU", ("#ffcf4d", "#e08a00"), "#5a2d00"),
    "chieutuong": ("CHIẾU TƯỚNG", ("#ff6b5b", "#b3140b"), "#fff4d6"),
    "anquan": ("ĂN QUÂN", ("#ffb347", "#d9480f"), "#fff4d6"),
    "hoa": ("HÒA", ("#9bd4ff", "#2b7bd1"), "#ffffff"),
    "thang": ("THẮNG", ("#ffe27a", "#d4a000"), "#7a3b00"),
    "thua": ("THUA", ("#b8b8c8", "#5c5c70"), "#ffffff"),
    "sansang": ("SẴN SÀNG", ("#8ee07a", "#2f9e44"), "#ffffff"),
}


def banner(label, colors, ink):
    defs = (linear("band", [("0", colors[0]), ("1", colors[1])])
            + linear("shine", [("0", "#ffffff", 0.55), ("0.5", "#ffffff", 0)]))
    body = path("M10 70L60 60L50 100L60 140L10 130L30 100Z", fill=colors[1])
    body += path("M590 70L540 60L550 100L540 140L590 130L570 100Z", fill=colors[1])
    body += path("M60 44H540L560 100L540 156H60L40 100Z", fill="url(#band)", stroke="#ffffff",
                 stroke_width=5, stroke_linejoin="round")
    body += path("M64 50H536L550 96H50Z", fill="url(#shine)")
    cap = 52
    while text_width(label, cap, 0.03) > 440:
        cap -= 2
    body += text(label, 300, 103, cap, spacing=0.03, fill="#000", fill_opacity=0.3)
    body += text(label, 300, 100, cap, spacing=0.03, fill=ink)
    return document(600, 200, body, defs)


def effects():
    return {"effects/%s.svg" % name: banner(*look) for name, look in EFFECTS.items()}


# ---------------------------------------------------------------- endgame levels (100 x 100)


def star_points(cx, cy, outer, inner):
    pts = []
    for i in range(10):
        r = outer if i % 2 == 0 else inner
        pts.append(polar(cx, cy, r, -90 + 36 * i))
    return "M" + "L".join("%s %s" % (num(x), num(y)) for x, y in pts) + "Z"


def level_icons():
    shine = linear("gilt", [("0", "#fff1a8", 1), ("0.55", "#f5c542", 1), ("1", "#c98a12", 1)])
    star = document(100, 100, path(star_points(50, 53, 46, 19), fill="url(#gilt)", stroke="#7a4b00",
                                   stroke_width=4, stroke_linejoin="round"), shine)
    # A star not won yet: the same outline, hollow, readable on the dark wood and on the paper.
    empty = document(100, 100, path(star_points(50, 53, 46, 19), fill="#000000", fill_opacity=0.25,
                                    stroke="#b89a72", stroke_width=5, stroke_linejoin="round"))
    body = linear("brass", [("0", "#e8cfa0", 1), ("1", "#a8783c", 1)])
    lock = document(100, 100,
                    path("M30 46V32a20 20 0 0 1 40 0V46", fill="none", stroke="#6b5236", stroke_width=10,
                         stroke_linecap="round")
                    + rect(18, 44, 64, 48, rx=10, fill="url(#brass)", stroke="#4a331c", stroke_width=4)
                    + circle(50, 63, 7, fill="#3b2414")
                    + rect(46.5, 64, 7, 16, rx=3, fill="#3b2414"), body)
    return {"levels/star.svg": star, "levels/star-empty.svg": empty, "levels/lock.svg": lock}


def write(out):
    files = {}
    files.update(marks())
    files.update(level_icons())
    files.update({"avatars/%d.svg" % i: avatar(i) for i in range(len(AVATARS))})
    files["avatars/default.svg"] = default_avatar()
    files.update(emoji())
    files.update(effects())
    for rel, content in files.items():
        out(rel, content)
