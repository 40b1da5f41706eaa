"""The lobby's news banners: banners/1.svg to banners/3.svg, the pictures the local server hands out
for its three seeded news items (the opening of both games, the face-down game, the lucky wheel).

Each is 980 x 380 units, the shape the lobby's banner strip shows, in the entry screen's warm board
palette: dark lacquered wood with the board's faint grid, a gold rim, our own pieces and the lobby's
own words in gold and cream. Rounded corners fit the strip's frame.
"""
import re

import pieces
from svg import circle, document, group, linear, num, path, polar, radial, rect, text, text_width

W, H = 980, 380
RADIUS = 32

# The palette of the client's theme (src/platform/ui/Theme.qml).
WOOD_TOP, WOOD_MID, WOOD_BOTTOM = "#5a1a10", "#3b2414", "#24150b"
RIM = "#c9a46a"
GOLD = "#f5c542"
CREAM = "#f6e7c8"
MUTED = "#b89a72"
CINNABAR = "#d4462c"
JADE, JADE_LIGHT = "#2f5d3a", "#4f8a5b"

# Where the words stand: the right part of the banner, clear of the art on the left.
TEXT_X, TEXT_WIDTH = 668, 500


def embedded(document_text, prefix, x, y, size):
    """A whole 100 x 100 picture of the generator (a piece) placed at (x, y), `size` wide, its
    gradient names made its own so several pictures can share one banner."""
    defs = re.search(r"<defs>(.*)</defs>", document_text)
    body = document_text[document_text.index(">") + 1:document_text.rindex("</svg>")]
    if defs:
        body = body.replace(defs.group(0), "")
    inner = (defs.group(1) if defs else "") + "|" + body
    inner = re.sub(r'id="([^"]+)"', lambda m: 'id="%s-%s"' % (prefix, m.group(1)), inner)
    inner = re.sub(r"url\(#([^)]+)\)", lambda m: "url(#%s-%s)" % (prefix, m.group(1)), inner)
    own_defs, own_body = inner.split("|", 1)
    return own_defs, group(own_body, transform="translate(%s %s) scale(%s)" % (num(x), num(y), num(size / 100.0)))


def backdrop(glow):
    """The wood, its board grid, a warm glow behind the art and a thin gold rim inside the frame
    the lobby draws round every banner."""
    defs = (linear("wood", [("0", WOOD_TOP), ("0.55", WOOD_MID), ("1", WOOD_BOTTOM)])
            + radial("glow", [("0", glow, 0.55), ("1", glow, 0)], cx="0.5", cy="0.5", r="0.5")
            + linear("rim", [("0", "#f3dca4"), ("0.5", RIM), ("1", "#8a6a3a")]))
    body = rect(0, 0, W, H, rx=RADIUS, fill="url(#wood)")
    lines = "".join("M%s 0V%s" % (num(x), num(H)) for x in range(70, W, 120))
    lines += "".join("M0 %sH%s" % (num(y), num(W)) for y in range(40, H, 100))
    body += path(lines, fill="none", stroke="#ffffff", stroke_opacity=0.06, stroke_width=2)
    body += circle(210, 190, 230, fill="url(#glow)")
    body += rect(14, 14, W - 28, H - 28, rx=RADIUS - 10, fill="none", stroke="url(#rim)", stroke_opacity=0.7,
                 stroke_width=3)
    return defs, body


def fitting(lines, cap, spacing=0.03):
    """The largest cap height up to `cap` at which every one of the lines fits the text column, so
    the two lines of a title stand in one size."""
    while any(text_width(line, cap, spacing) > TEXT_WIDTH for line in lines):
        cap -= 2
    return cap


def words(line, cy, cap, fill, spacing=0.03, shadow=True):
    """A line of the banner's words, centred in the text column, made smaller if it would not fit;
    a dark copy under a title lifts it off the wood (a small line goes without: its many curves
    would double the file for little)."""
    cap = fitting([line], cap, spacing)
    under = text(line, TEXT_X + 3, cy + 4, cap, spacing=spacing, fill="#000", fill_opacity=0.45) if shadow else ""
    return under + text(line, TEXT_X, cy, cap, spacing=spacing, fill=fill)


def divider(cy):
    """A thin gold line with a diamond in the middle, between a title and the line under it."""
    half = 150
    return (path("M%s %sH%s" % (num(TEXT_X - half), num(cy), num(TEXT_X - 16)), stroke=RIM, stroke_width=3)
            + path("M%s %sH%s" % (num(TEXT_X + 16), num(cy), num(TEXT_X + half)), stroke=RIM, stroke_width=3)
            + path("M%s %sl10 -10l10 10l-10 10Z" % (num(TEXT_X - 10), num(cy)), fill=GOLD))


def both_games():
    """The opening of the two games: the red general and a face-down piece, the two names."""
    defs, body = backdrop(CINNABAR)
    king_defs, king = embedded(pieces.classic_face("Red", "king"), "king", 70, 60, 200)
    back_defs, back = embedded(pieces.classic_back("Black"), "back", 200, 150, 170)
    defs += king_defs + back_defs
    body += back + king
    cap = fitting(["CỜ TƯỚNG", "CỜ ÚP"], 84)
    body += words("CỜ TƯỚNG", 132, cap, GOLD)
    body += divider(196)
    body += words("CỜ ÚP", 272, cap, CREAM)
    return document(W, H, body, defs)


def face_down():
    """The face-down game: two hidden pieces and one turned up to show what it was."""
    defs, body = backdrop(JADE_LIGHT)
    for i, (x, y) in enumerate(((44, 66), (60, 196))):
        d, piece = embedded(pieces.classic_back("Red" if i % 2 else "Black"), "back%d" % i, x, y, 128)
        defs += d
        body += piece
    d, knight = embedded(pieces.classic_face("Black", "knight"), "knight", 196, 112, 170)
    defs += d
    body += knight
    body += words("CỜ ÚP", 150, 104, CREAM)
    body += divider(222)
    body += words("Quân úp bí ẩn", 282, 46, GOLD, spacing=0.01, shadow=False)
    return document(W, H, body, defs)


def wheel_picture(cx, cy, r):
    """The lucky wheel: eight coloured slices, a gold rim with studs, a hub and the pointer."""
    colours = [CINNABAR, GOLD, JADE_LIGHT, CREAM] * 2
    slices = []
    for i, colour in enumerate(colours):
        x0, y0 = polar(cx, cy, r, -90 + 45 * i - 22.5)
        x1, y1 = polar(cx, cy, r, -90 + 45 * i + 22.5)
        slices.append(path("M%s %sL%s %sA%s %s 0 0 1 %s %sZ" % (
            num(cx), num(cy), num(x0), num(y0), num(r), num(r), num(x1), num(y1)), fill=colour,
            stroke="#7a4b00", stroke_width=2))
    body = circle(cx + 6, cy + 10, r + 16, fill="#000", fill_opacity=0.35)
    body += circle(cx, cy, r + 14, fill="#a8783c", stroke="#f3dca4", stroke_width=4)
    body += "".join(slices)
    body += "".join(circle(*polar(cx, cy, r + 7, -90 + 22.5 * i), 4.5, fill="#fff1a8") for i in range(16))
    body += circle(cx, cy, 26, fill=GOLD, stroke="#7a4b00", stroke_width=4)
    body += circle(cx, cy, 9, fill="#7a4b00")
    top = cy - r - 14
    body += path("M%s %sL%s %sL%s %sZ" % (num(cx - 22), num(top - 24), num(cx + 22), num(top - 24),
                                          num(cx), num(top + 26)),
                 fill=CINNABAR, stroke="#fff4d6", stroke_width=4, stroke_linejoin="round")
    return body


def lucky_wheel():
    """The lucky wheel, its name on two lines."""
    defs, body = backdrop(GOLD)
    body += wheel_picture(215, 205, 130)
    cap = fitting(["VÒNG QUAY", "MAY MẮN"], 80)
    body += words("VÒNG QUAY", 132, cap, GOLD)
    body += divider(196)
    body += words("MAY MẮN", 272, cap, CREAM)
    return document(W, H, body, defs)


def write(out):
    out("banners/1.svg", both_games())
    out("banners/2.svg", face_down())
    out("banners/3.svg", lucky_wheel())
