import QtQuick
import QtQuick.Window
import Qt5Compat.GraphicalEffects
import Fenwix.Installer

// The wizard window. Everything it shows is derived from the backend's
// properties; every user action goes back through the backend's slots.
Window {
    id: root

    required property QtObject backend
    readonly property bool maximized: visibility === Window.Maximized

    title: "Fenwix Installer"
    flags: Qt.Window | Qt.FramelessWindowHint
    color: "transparent"
    width: Theme.windowMinWidth
    height: Theme.windowMinHeight
    minimumWidth: Theme.windowMinWidth
    minimumHeight: Theme.windowMinHeight

    Rectangle {
        id: panel
        objectName: "panel"
        anchors.fill: parent
        color: Theme.panel

        Item {
            id: body
            anchors.top: titleBar.bottom
            anchors.bottom: parent.bottom
            width: parent.width

            Sidebar {
                id: sidebar
                height: parent.height
                currentPage: root.backend.currentPage
                installDone: root.backend.installFinished && root.backend.installSucceeded
            }

            Item {
                id: pageColumn
                anchors.left: sidebar.right
                anchors.right: parent.right
                height: parent.height

                Item {
                    id: pageArea
                    objectName: "pageArea"
                    anchors.top: parent.top
                    anchors.bottom: footer.top
                    width: parent.width
                    clip: true

                    WelcomePage {
                        objectName: "welcomePage"
                        anchors.fill: parent
                        anchors.margins: Theme.pageInset
                        pageIndex: 0
                        currentPage: root.backend.currentPage
                        backend: root.backend
                    }
                    LocationPage {
                        objectName: "locationPage"
                        anchors.fill: parent
                        anchors.margins: Theme.pageInset
                        pageIndex: 1
                        currentPage: root.backend.currentPage
                        backend: root.backend
                    }
                    PreviewPage {
                        objectName: "previewPage"
                        anchors.fill: parent
                        anchors.margins: Theme.pageInset
                        pageIndex: 2
                        currentPage: root.backend.currentPage
                        backend: root.backend
                    }
                    InstallationPage {
                        objectName: "installationPage"
                        anchors.fill: parent
                        anchors.margins: Theme.pageInset
                        pageIndex: 3
                        currentPage: root.backend.currentPage
                        backend: root.backend
                    }
                    FinishedPage {
                        objectName: "finishedPage"
                        anchors.fill: parent
                        anchors.margins: Theme.pageInset
                        pageIndex: 4
                        currentPage: root.backend.currentPage
                        backend: root.backend
                    }
                }

                Footer {
                    id: footer
                    anchors.bottom: parent.bottom
                    width: parent.width
                    backend: root.backend
                }
            }
        }

        // The shadow falls from the title bar onto the body below it, so it
        // is drawn after the body and under the bar. It draws its own copy of
        // the bar's plain shape; the real bar with its content goes on top.
        Rectangle {
            id: titleBarShape
            width: titleBar.width
            height: titleBar.height
            color: Theme.titleBar
            visible: false
        }
        DropShadow {
            anchors.fill: titleBar
            source: titleBarShape
            horizontalOffset: 0
            verticalOffset: Theme.titleShadowOffset
            radius: Theme.titleShadowBlur
            samples: 2 * Theme.titleShadowBlur + 1
            color: Theme.titleShadow
            transparentBorder: true
            cached: true
        }

        TitleBar {
            id: titleBar
            objectName: "titleBar"
            width: parent.width
            backend: root.backend
            maximized: root.maximized
        }

        Rectangle {
            objectName: "windowBorder"
            anchors.fill: parent
            color: "transparent"
            border.width: Theme.borderWidth
            border.color: Theme.hairline
        }

        ResizeBorder {
            anchors.fill: parent
            window: root
            visible: root.visibility === Window.Windowed
        }
    }
}
