import QtQuick

// The anchor of bench_client_startup: one empty window of the client's size, nothing else.
Window {
    width: 405
    height: 720
    visible: true
    color: "#2b1a0e"
}
