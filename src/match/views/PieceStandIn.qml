import QtQuick
import Pavonex

// What a piece shows while its picture cannot be loaded: a plain disc with the piece's character,
// red or black, face down in the side's colour. Made only for such a piece (PieceView).
Rectangle {
    id: disc

    // The art name ("kingRed", "do-8").
    property string name: ""
    readonly property bool red: name.indexOf("Red") >= 0 || name.indexOf("do") >= 0
    readonly property bool faceDown: name.indexOf("-8") >= 0

    function glyph() {
        const words = [["king", red ? "帥" : "將"], ["guard", red ? "仕" : "士"], ["bishop", red ? "相" : "象"],
                       ["knight", red ? "傌" : "馬"], ["rook", red ? "俥" : "車"], ["cannon", red ? "炮" : "砲"],
                       ["pawn", red ? "兵" : "卒"]]
        for (const w of words)
            if (name.indexOf(w[0]) >= 0)
                return w[1]
        return ""
    }

    anchors.fill: parent
    radius: width / 2
    color: faceDown ? (red ? "#8e3b2a" : "#2f4f3a") : "#f3dfb4"
    border.color: red ? Theme.red : "#1f2a24"
    border.width: width * 0.06

    Text {
        anchors.centerIn: parent
        text: disc.glyph()
        color: disc.red ? Theme.red : "#1f2a24"
        font.pixelSize: parent.width * 0.55
        font.bold: true
    }
}
