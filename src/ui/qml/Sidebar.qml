import QtQuick
import Fenwix.Installer

// The logo and the five steps of the wizard.
Rectangle {
    id: sidebar

    required property int currentPage
    // True once the installation has ended well: the page it ends on then
    // counts as done as well.
    required property bool installDone

    readonly property var steps: [
        { page: WizardPage.Welcome, name: "Welcome" },
        { page: WizardPage.Location, name: "Location" },
        { page: WizardPage.Preview, name: "Preview" },
        { page: WizardPage.Installation, name: "Installation" },
        { page: WizardPage.Finish, name: "Finish" }
    ]

    width: Theme.sidebarWidth
    color: Theme.sidebar

    EdgeGradient {
        x: parent.width - Theme.lineWidth
        width: Theme.lineWidth
        height: parent.height
        ring: false
    }

    Column {
        objectName: "stepList"
        Accessible.role: Accessible.List
        Accessible.name: "Steps"
        x: Theme.sidebarInset
        y: Theme.sidebarTop
        width: Theme.stepWidth
        spacing: Theme.sidebarSpacing

        Image {
            objectName: "logo"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Theme.logoSize
            height: Theme.logoSize
            source: "../images/logo.png"
            fillMode: Image.PreserveAspectFit
            // Scaled down once when loaded, smoothly, instead of mipmapped on the GPU.
            sourceSize: Qt.size(Theme.logoSize, Theme.logoSize)
            smooth: true
        }
        Item { width: 1; height: Theme.logoGap }

        Repeater {
            model: sidebar.steps
            delegate: StepRow {
                required property int index
                required property var modelData
                objectName: "step" + index
                name: modelData.name
                // The pages come in the order of the steps.
                current: modelData.page === sidebar.currentPage
                done: modelData.page < sidebar.currentPage || (current && sidebar.installDone)
            }
        }
    }
}
