import QtQuick
import Pavonex

// One piece picture by its art name ("quanco/1/kingRed", "quanco/do-8"). Drawn from the piece
// set's SVG, rasterised once per size for the run (VectorArt); while a picture is missing, a plain
// disc with the piece's character stands in.
Image {
    id: piece

    property string path: ""
    // The edge, in window pixels, to decode the picture at (0: not known yet, nothing decoded).
    // Qt multiplies a vector picture's source size by the device pixel ratio itself.
    property int pixels: Math.ceil(width)
    readonly property string name: path.substring(path.lastIndexOf("/") + 1)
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

    sourceSize: Qt.size(pixels, pixels)
    source: path !== "" && pixels > 0 ? "image://art/" + path + ".svg" : ""
    smooth: true

    // The stand-in, made only for a picture that failed to load (a Loader would be one more
    // item in each of the board's cells, drawn or not).
    property Item standIn: null
    onStatusChanged: {
        if (status === Image.Error && !standIn) {
            standIn = disc.createObject(piece)
        } else if (status !== Image.Error && standIn) {
            standIn.destroy()
            standIn = null
        }
    }

    Component {
        id: disc
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: piece.faceDown ? (piece.red ? "#8e3b2a" : "#2f4f3a") : "#f3dfb4"
            border.color: piece.red ? Theme.red : "#1f2a24"
            border.width: width * 0.06

            Text {
                anchors.centerIn: parent
                text: piece.glyph()
                color: piece.red ? Theme.red : "#1f2a24"
                font.pixelSize: parent.width * 0.55
                font.bold: true
            }
        }
    }
}
