import QtQuick
import QtQuick.Window
import Fenwix.Installer

// The wizard window. Everything it shows is derived from the backend's
// properties; every user action goes back through the backend's slots.
Window {
    id: root

    required property QtObject backend
    readonly property bool maximized: visibility === Window.Maximized
    // Holds one page. The current page is made at once, the others in the
    // background once the first frame is on screen, so they do not delay it;
    // one that becomes current before it is done is finished at once.
    component PageSlot: Loader {
        required property int pageIndex
        readonly property bool current: pageIndex === root.backend.currentPage
        anchors.fill: parent
        anchors.margins: Theme.pageInset
        active: current || root.backend.firstFrameShown
        asynchronous: !current
    }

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

                    PageSlot {
                        pageIndex: WizardPage.Welcome
                        sourceComponent: WelcomePage {
                            objectName: "welcomePage"
                            pageIndex: WizardPage.Welcome
                            currentPage: root.backend.currentPage
                            backend: root.backend
                        }
                    }
                    PageSlot {
                        pageIndex: WizardPage.Location
                        sourceComponent: LocationPage {
                            objectName: "locationPage"
                            pageIndex: WizardPage.Location
                            currentPage: root.backend.currentPage
                            backend: root.backend
                        }
                    }
                    PageSlot {
                        pageIndex: WizardPage.Preview
                        sourceComponent: PreviewPage {
                            objectName: "previewPage"
                            pageIndex: WizardPage.Preview
                            currentPage: root.backend.currentPage
                            backend: root.backend
                        }
                    }
                    PageSlot {
                        pageIndex: WizardPage.Installation
                        sourceComponent: InstallationPage {
                            objectName: "installationPage"
                            pageIndex: WizardPage.Installation
                            currentPage: root.backend.currentPage
                            backend: root.backend
                        }
                    }
                    PageSlot {
                        pageIndex: WizardPage.Finish
                        sourceComponent: FinishedPage {
                            objectName: "finishedPage"
                            pageIndex: WizardPage.Finish
                            currentPage: root.backend.currentPage
                            backend: root.backend
                        }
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

        // Drawn after the body and under the bar: the shadow falls onto the body.
        TitleShadow {
            objectName: "titleShadow"
            y: titleBar.height
            width: parent.width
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
