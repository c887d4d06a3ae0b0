import QtQuick
import QtQuick.Window

// QML writes translucent colours as #AARRGGBB.
// The wizard window. Everything it shows is derived from the backend's
// properties; every user action goes back through the backend's slots.
Window {
    id: root

    required property QtObject backend

    readonly property var pageTitles: ["Welcome", "Location", "Preview", "Installation", "Finish"]

    title: "Fenwix Installer"
    flags: Qt.Window | Qt.FramelessWindowHint
    color: "transparent"
    width: 850
    height: 580
    minimumWidth: 850
    minimumHeight: 580

    Rectangle {
        id: panel
        anchors.fill: parent
        color: "#121216"

        Rectangle {
            id: titleBar
            width: parent.width
            height: 50
            color: "#17171b"

            MouseArea {
                id: dragArea
                anchors.fill: parent
                property point pressedAt
                onPressed: (mouse) => pressedAt = Qt.point(mouse.x, mouse.y)
                onPositionChanged: (mouse) => root.backend.moveWindow(mouse.x - pressedAt.x, mouse.y - pressedAt.y)
            }

            Text {
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: "Fenwix Installer"
                color: "#aaaaaa"
                font.pixelSize: 16
                font.weight: 700
            }

            Row {
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8

                Repeater {
                    model: [
                        { name: "minimize", glyph: "\u2013", action: () => root.backend.minimizeClicked() },
                        { name: "maximize", glyph: "\u25a1", action: () => root.backend.maximizeClicked() },
                        { name: "close", glyph: "\u2715", action: () => root.backend.closeClicked() }
                    ]
                    delegate: Rectangle {
                        required property var modelData
                        objectName: modelData.name + "Button"
                        width: 34
                        height: 34
                        radius: 6
                        color: buttonArea.containsMouse ? "#0cffffff" : "transparent"
                        Text {
                            anchors.centerIn: parent
                            text: modelData.glyph
                            color: "#ffffff"
                            font.pixelSize: 14
                        }
                        MouseArea {
                            id: buttonArea
                            anchors.fill: parent
                            hoverEnabled: true
                            onClicked: modelData.action()
                        }
                    }
                }
            }
        }

        Column {
            id: sidebar
            anchors.top: titleBar.bottom
            anchors.topMargin: 28
            x: 16
            width: 188
            spacing: 4

            Repeater {
                model: root.pageTitles
                delegate: Rectangle {
                    required property int index
                    required property string modelData
                    width: 188
                    height: 40
                    radius: 8
                    color: index === root.backend.currentPage ? "#05ffffff" : "transparent"
                    Text {
                        anchors.left: parent.left
                        anchors.leftMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData
                        color: index === root.backend.currentPage ? "#ffffff" : "#aaaaaa"
                        font.pixelSize: 14
                    }
                }
            }
        }

        Text {
            x: 220 + 28
            y: 50 + 28
            text: root.pageTitles[root.backend.currentPage] ?? ""
            color: "#ffffff"
            font.pixelSize: 24
            font.weight: 700
        }

        Row {
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 14
            spacing: 12

            Repeater {
                model: [
                    { label: "Back", enabled: root.backend.currentPage === 1 || root.backend.currentPage === 2,
                      action: () => root.backend.backClicked() },
                    { label: root.backend.currentPage === 2 ? "Install" : root.backend.currentPage === 4 ? "Finish" : "Next",
                      enabled: root.backend.currentPage !== 3 || root.backend.installFinished,
                      action: () => root.backend.nextClicked() }
                ]
                delegate: Rectangle {
                    required property var modelData
                    width: 108
                    height: 36
                    radius: 6
                    color: "#0cffffff"
                    border.color: "#22ffffff"
                    Text {
                        anchors.centerIn: parent
                        text: modelData.label
                        color: modelData.enabled ? "#ffffff" : "#33ffffff"
                        font.pixelSize: 13
                        font.weight: 600
                    }
                    MouseArea {
                        anchors.fill: parent
                        enabled: modelData.enabled
                        onClicked: modelData.action()
                    }
                }
            }
        }

        Rectangle {
            anchors.fill: parent
            color: "transparent"
            border.width: 1
            border.color: "#0cffffff"
        }
    }
}
