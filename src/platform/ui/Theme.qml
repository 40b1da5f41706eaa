pragma Singleton
import QtQuick

// The one look of the client: palette, type scale, spacing, shapes and the durations of cosmetic
// motion, read by every view (`import Pavonex`, then `Theme.gold`, `Theme.fontBody`, ...).
// Sizes are in canvas units (the 1080 x 1920 design canvas of the scene host). The colours start
// from the entry screen's warm board: dark lacquered wood, cream paper, cinnabar red, lacquer gold.
QtObject {
    // Backgrounds, from the top of a screen to its bottom.
    readonly property color woodTop: "#5a1a10"
    readonly property color woodMid: "#3b2414"
    readonly property color woodBottom: "#24150b"
    readonly property color windowBack: "#2b1a0e"

    // Panels: a dark card over the wood, a light paper card for reading.
    readonly property color panel: "#f23a2415"
    readonly property color panelBorder: "#c9a46a"
    readonly property color paper: "#f6e7c8"
    readonly property color paperDeep: "#e8cfa0"
    readonly property color paperLine: "#b89a72"
    readonly property color scrim: "#b0000000"

    // Text on dark and on paper.
    readonly property color textLight: "#f6e7c8"
    readonly property color textMuted: "#b89a72"
    readonly property color textDark: "#2b1a0e"
    readonly property color textDarkMuted: "#6b5236"

    // Accents.
    readonly property color gold: "#f5c542"
    readonly property color cinnabar: "#d4462c"
    readonly property color red: "#b3261e"
    readonly property color jade: "#2f5d3a"
    readonly property color jadeLight: "#4f8a5b"
    readonly property color positive: "#7bc96f"
    readonly property color negative: "#e5654f"

    // Buttons: primary (cinnabar), secondary (jade), quiet (wood with a gold rim).
    readonly property color buttonPrimary: cinnabar
    readonly property color buttonSecondary: jade
    readonly property color buttonQuiet: "#5b3a22"
    readonly property color buttonText: "#fff8e7"
    readonly property real buttonHeight: 112
    readonly property real buttonRadius: 28
    readonly property real buttonBorder: 4
    // How much a pressed button shrinks and darkens (press feedback).
    readonly property real pressScale: 0.95
    readonly property real pressDarken: 1.25

    // The keyboard's focus: a gold ring outside the control that has it, and the board's cursor.
    readonly property color focusRing: gold
    readonly property real focusRingWidth: 8
    readonly property real focusRingGap: 6

    // Type scale. No text is drawn smaller than leastTextPixels window pixels, whatever the
    // window's shape: where the canvas is shrunk far (a wide or a small window) the sizes rise to
    // that floor. The root window keeps windowPixelsPerUnit up to date.
    property real windowPixelsPerUnit: 0.375
    readonly property real leastTextPixels: 12
    readonly property int leastFont: Math.ceil(leastTextPixels / Math.max(windowPixelsPerUnit, 0.01) - 1e-6)
    function fontAtLeast(units) { return Math.max(Math.round(units), leastFont) }
    readonly property string fontFamily: "DejaVu Sans"
    readonly property int fontDisplay: fontAtLeast(120)
    readonly property int fontTitle: fontAtLeast(72)
    readonly property int fontHeading: fontAtLeast(56)
    readonly property int fontBody: fontAtLeast(44)
    readonly property int fontSmall: fontAtLeast(36)
    readonly property int fontCaption: fontAtLeast(30)

    // The game's names and rank titles read as one word: a wrapped text keeps each on one line.
    readonly property var unbreakableNames: ["CỜ TƯỚNG", "CỜ ÚP", "HUY CHƯƠNG", "KIM NGUYÊN BẢO", "TÂN BINH",
                                             "PHỔ THÔNG", "CAO THỦ", "TINH ANH", "ĐẠI SƯ"]
    function keepNames(text) {
        let kept = text || ""
        for (const name of unbreakableNames)
            kept = kept.split(name).join(name.replace(/ /g, "\u00a0"))
        return kept
    }

    // A label as it is read aloud: "CẦU HOÀ" becomes "Cầu hoà".
    function spokenLabel(text) {
        const words = (text || "").trim()
        return words.length === 0 ? "" : words.charAt(0).toUpperCase() + words.slice(1).toLowerCase()
    }

    // Spacing and shapes.
    readonly property real gap: 24
    readonly property real margin: 40
    readonly property real panelRadius: 36
    readonly property real panelBorderWidth: 4
    // The widest a panel over a screen grows in a wide window: lines stay short enough to read.
    readonly property real readableWidth: 1600

    // Cosmetic motion, in milliseconds.
    readonly property int quick: 120
    readonly property int normal: 240
    readonly property int slow: 400
}
