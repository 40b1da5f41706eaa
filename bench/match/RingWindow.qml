import QtQuick

// The anchor of match_bench.sh: a bare window of the client's size with one turn ring like the
// match screen's, drained in 100 steps of STEP_MS (the script writes the step in), nothing else.
Window {
    width: 405
    height: 720
    visible: true
    color: "#2b1a0e"

    Canvas {
        id: ring
        x: 9
        y: 9
        width: 56
        height: 56
        property real fill: 1
        onFillChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.lineWidth = 4.5
            ctx.strokeStyle = fill > 0.3 ? "#7bc96f" : "#e5654f"
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, width / 2 - 3, -Math.PI / 2, -Math.PI / 2 + fill * 2 * Math.PI)
            ctx.stroke()
        }
    }
    Timer {
        interval: STEP_MS
        repeat: true
        running: true
        onTriggered: ring.fill = ring.fill > 0.01 ? ring.fill - 0.01 : 1
    }
}
