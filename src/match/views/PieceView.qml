import QtQuick
import Pavonex

// One piece picture by its art name ("quanco/1/kingRed", "quanco/do-8"). Drawn from the piece
// set's SVG; while a picture is missing, a plain disc with the piece's character stands in.
Item {
    id: piece

    property string path: ""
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

    Image {
        id: art
        anchors.fill: parent
        source: piece.path !== "" ? "qrc:/assets/" + piece.path + ".svg" : ""
        sourceSize: Qt.size(width, height)
        smooth: true
        visible: status === Image.Ready
    }

    Rectangle {
        anchors.fill: parent
        visible: art.status !== Image.Ready && piece.path !== ""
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
