"""assets/README.md: every file under assets/ by folder, with what each set looks like."""
import os

INTRO = """# Assets

Every file here is written by `scripts/art/make_art.py` (Python standard library only; the
character outlines it draws come from `scripts/art/glyphs.json`, made once by
`scripts/art/extract_glyphs.py`). Do not edit the files by hand: change the generator and run it
again (`make_art.py --check`, run by the test suite, fails when this folder and the generator
disagree). All of them are compiled into the app (CMake target `pavonex_assets`) and load as
`qrc:/assets/<path>`, for example `qrc:/assets/quanco/0/kingRed.svg`.

Pictures are SVG with the characters as outlines, so they are crisp at any size and look the same
on every machine. The outlines come from fonts packaged by Debian: DejaVu Sans Bold (Latin and
Vietnamese letters; Bitstream Vera / DejaVu licence), Droid Sans Fallback (the modern sets; Apache
2.0) and AR PL UKai (the brush hand of the classic set and the river; Arphic Public License).

In QML give an `Image` of these pictures `sourceSize: Qt.size(width, height)` (or bind it to the
item's size): an SVG is then drawn at the size shown, instead of at its own 100 x 100 and scaled.
"""

SECTIONS = [
    ("quanco", "Piece set for no theme (themes 0 and out of range): classic, characters engraved "
               "in red or black ink on a turned boxwood disc. 100 x 100."),
    ("quanco/0", "Piece set of themes 1 to 3: flat modern, a red or slate band around a cream "
                 "face, bold characters, no gradients."),
    ("quanco/1", "Piece set of themes 4 to 6: high contrast for small screens, solid red or "
                 "black discs with big white characters and a white edge."),
    ("quanco/2", "Piece set of themes 7 to 9: Vietnamese letters on an ivory disc, the initial "
                 "big (TG Tướng, S Sĩ, T Tượng, M Mã, X Xe, P Pháo, C Chốt) and the name under it."),
    ("boards", "Board pictures: `1` to `9` are the themes (1 maple, 2 walnut, 3 bamboo, 4 granite, "
               "5 slate, 6 sandstone, 7 jade, 8 white jade, 9 black lacquer with gold lines), `0` "
               "the board of no theme. 900 x 1000 units, the grid's own rectangle: the "
               "intersection of file c and display row r is at (50 + 100 c, 50 + 100 r)."),
    ("marks", "Cell marks, 100 x 100 like a cell: `selected` (the chosen piece), `cursor` (a "
              "legal destination), `lastMove` (where the last move started), `highlight` (where "
              "it ended), `capture` (a legal destination that holds a piece: a ring round it)."),
    ("avatars", "Avatars: picture n stands for avatar id n; `default` is shown while no valid id "
                "is known. 100 x 100."),
    ("emoji", "Chat emoji: picture n is emoji number n (message index 100 + n). 100 x 100."),
    ("effects", "Banners of the match effects, named by trigger: batdau, chieutuong, anquan, hoa, "
                "thang, thua, sansang. 600 x 200."),
    ("banners", "The lobby's news banners the local server hands out for its seeded news: `1` both "
                 "games, `2` the face-down game, `3` the lucky wheel. 980 x 380, the banner strip's "
                 "own shape."),
    ("levels", "The endgame levels' ladder: `star` (a star won), `star-empty` (one not won yet), "
               "`lock` (a level not open yet). 100 x 100."),
    ("sounds", "Sound clips (mono 16-bit WAV), one per `SoundsManager` operation, plus the music "
               "loop `Music.wav` and the low-time tick `LowTimeTick.wav`."),
]

PIECE_NOTE = ("Each piece set holds `kingRed kingBlack guardRed guardBlack bishopRed bishopBlack "
              "knightRed knightBlack rookRed rookBlack cannonRed cannonBlack pawnRed pawnBlack` "
              "and the face-down pieces `do-8` (Red) and `xanh-8` (Black).")


def write(assets):
    lines = [INTRO, "", PIECE_NOTE, ""]
    for folder, line in SECTIONS:
        full = os.path.join(assets, folder)
        if not os.path.isdir(full):
            continue
        names = sorted((f for f in os.listdir(full) if os.path.isfile(os.path.join(full, f))),
                       key=lambda f: (len(f.split(".")[0]) if f[0].isdigit() else 99, f))
        lines.append("## %s/" % folder)
        lines.append("")
        lines.append(line)
        lines.append("")
        for f in names:
            size = os.path.getsize(os.path.join(full, f))
            lines.append("- `%s/%s` (%.1f kB)" % (folder, f, size / 1000.0))
        lines.append("")
    with open(os.path.join(assets, "README.md"), "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines).rstrip() + "\n")
