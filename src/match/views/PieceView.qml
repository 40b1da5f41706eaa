import QtQuick
import Pavonex

// One piece picture by its art name ("quanco/1/kingRed", "quanco/do-8"). Drawn from the piece
// set's SVG, rasterised once per size for the run (VectorArt); while a picture is missing, a plain
// disc with the piece's character stands in (PieceStandIn). Every cell of the board has one, so it
// holds no more than the picture: the stand-in's type is looked up only when a picture fails.
Image {
    id: piece

    property string path: ""
    // The edge, in window pixels, to decode the picture at (0: not known yet, nothing decoded).
    // Qt multiplies a vector picture's source size by the device pixel ratio itself.
    property int pixels: Math.ceil(width)

    sourceSize: Qt.size(pixels, pixels)
    source: path !== "" && pixels > 0 ? "image://art/" + path + ".svg" : ""
    smooth: true

    property Item standIn: null
    onStatusChanged: {
        if (status === Image.Error && !standIn) {
            const disc = Qt.createComponent("PieceStandIn.qml")
            standIn = disc.createObject(piece, {name: Qt.binding(() => path.substring(path.lastIndexOf("/") + 1))})
        } else if (status !== Image.Error && standIn) {
            standIn.destroy()
            standIn = null
        }
    }
}
