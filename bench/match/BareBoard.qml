import QtQuick

// The anchor of the board start: a bare board of 90 plain rectangles in the 9 x 10 layout of the
// match screen's grid, on a plate of the client's window size, nothing else. bench_match_screen
// loads it into a bare window of its own process and times the load to the first frame.
Rectangle {
    width: 405
    height: 720
    color: "#2b1a0e"

    Grid {
        anchors.centerIn: parent
        columns: 9
        rows: 10
        spacing: 1

        Repeater {
            model: 90

            Rectangle {
                required property int index
                width: 40
                height: 40
                color: (index + Math.floor(index / 9)) % 2 ? "#d9b27a" : "#c49a5e"
            }
        }
    }
}
