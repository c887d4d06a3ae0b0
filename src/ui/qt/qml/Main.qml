import QtQuick
import QtQuick.Window
import Fenwix.Installer

// The wizard window. Everything it shows is derived from the backend's
// properties; every user action goes back through the backend's slots.
Window {
    id: root

    required property QtObject backend
    readonly property bool maximized: visibility === Window.Maximized
    // Read by the focus rings of the controls through their window.
    readonly property bool focusFromKeyboard: backend.focusFromKeyboard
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
        onLoaded: if (current) root.placeFocus()
    }

    // Each page starts the keyboard on its own start control, else on Next;
    // while Next is disabled (an installation running) on the page itself, so
    // that Tab and Enter keep working and focus is never left nowhere.
    function placeFocus() {
        const slot = pageSlots[backend.currentPage];
        const page = slot ? slot.item : null;
        const before = activeFocusItem;
        if (page && page.startItem && page.startItem.enabled)
            page.startItem.forceActiveFocus();
        else if (nextEnabled)
            footer.nextButton.forceActiveFocus();
        else if (page && page.waitItem)
            page.waitItem.forceActiveFocus();
        else
            panel.forceActiveFocus();
        // Next keeps the focus from one page to the next: a screen reader
        // is told again, so that it reads the new page with it.
        if (activeFocusItem === before && before !== null)
            backend.announceFocus(before);
    }

    // Enter anywhere but on a button presses Next, the default button.
    function pressDefault() {
        if (nextEnabled)
            backend.nextClicked();
    }

    readonly property var pageSlots: [welcomeSlot, locationSlot, previewSlot, installationSlot, finishedSlot]

    Connections {
        target: root.backend
        function onCurrentPageChanged() { root.placeFocus(); }
    }
    // The installation has ended: Next is the way on, so it takes the focus.
    readonly property bool nextEnabled: footer.nextButton.enabled
    onNextEnabledChanged: {
        const slot = pageSlots[backend.currentPage];
        const waiting = slot && slot.item ? slot.item.waitItem : null;
        // (The list hands its focus on to its current line.)
        if (nextEnabled && (!activeFocusItem || activeFocusItem === panel || (waiting && waiting.activeFocus)))
            placeFocus();
    }
    // A control that has focus and is then disabled or hidden drops it, and
    // Qt hands it to the enclosing focus scope (the page's loader, or the
    // window), where keys reach nothing: the page's start takes it instead.
    onActiveFocusItemChanged: {
        if (!focusIsHeld())
            Qt.callLater(root.placeFocus);
    }
    // Whether a control has the focus, or something inside one (a line of the status list).
    function focusIsHeld() {
        if (activeFocusItem === panel)
            return true;
        for (let item = activeFocusItem; item !== null && item !== panel; item = item.parent) {
            if (item.activeFocusOnTab)
                return true;
        }
        return false;
    }
    Component.onCompleted: placeFocus()

    title: WizardPages.windowTitle
    flags: Qt.Window | Qt.FramelessWindowHint
    color: "transparent"
    width: WizardPages.windowWidth
    height: WizardPages.windowHeight
    minimumWidth: Theme.windowMinWidth
    minimumHeight: Theme.windowMinHeight

    Rectangle {
        id: panel
        objectName: "panel"
        anchors.fill: parent
        color: Theme.panel
        focus: true
        Keys.onReturnPressed: root.pressDefault()
        Keys.onEnterPressed: root.pressDefault()

        Item {
            id: body
            anchors.top: titleBar.bottom
            anchors.bottom: parent.bottom
            width: parent.width

            Sidebar {
                id: sidebar
                height: parent.height
                currentPage: root.backend.currentPage
                installFinished: root.backend.installFinished
                installSucceeded: root.backend.installSucceeded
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
                        id: welcomeSlot
                        pageIndex: WizardPage.Welcome
                        sourceComponent: WelcomePage {
                            objectName: "welcomePage"
                            pageIndex: WizardPage.Welcome
                            currentPage: root.backend.currentPage
                            backend: root.backend
                        }
                    }
                    PageSlot {
                        id: locationSlot
                        pageIndex: WizardPage.Location
                        sourceComponent: LocationPage {
                            objectName: "locationPage"
                            pageIndex: WizardPage.Location
                            currentPage: root.backend.currentPage
                            backend: root.backend
                        }
                    }
                    PageSlot {
                        id: previewSlot
                        pageIndex: WizardPage.Preview
                        sourceComponent: PreviewPage {
                            objectName: "previewPage"
                            pageIndex: WizardPage.Preview
                            currentPage: root.backend.currentPage
                            backend: root.backend
                        }
                    }
                    PageSlot {
                        id: installationSlot
                        pageIndex: WizardPage.Installation
                        sourceComponent: InstallationPage {
                            objectName: "installationPage"
                            pageIndex: WizardPage.Installation
                            currentPage: root.backend.currentPage
                            backend: root.backend
                        }
                    }
                    PageSlot {
                        id: finishedSlot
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
                    pageSummary: {
                        const slot = root.pageSlots[root.backend.currentPage];
                        return slot && slot.item ? slot.item.title + ". " + slot.item.description : "";
                    }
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
