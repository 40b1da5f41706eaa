import QtQuick
import Pavonex

// The second anchor of match_bench.sh's waiting figure: the bare ring window again, its ring drawn
// by the client's own ring item instead of a Canvas, so that the figure also reads against the same
// ring drawn the same way. bench_match_screen --ring-window STEP_MS shows it.
Window {
    id: window

    required property int stepMs

    width: 405
    height: 720
    visible: true
    color: "#2b1a0e"

    RingGauge {
        id: ring
        x: 9
        y: 9
        width: 56
        height: 56
        color: fill > 0.3 ? "#7bc96f" : "#e5654f"
        lineWidth: 4.5
        inset: 3
    }
    Timer {
        interval: window.stepMs
        repeat: true
        running: true
        onTriggered: ring.fill = ring.fill > 0.01 ? ring.fill - 0.01 : 1
    }
}
