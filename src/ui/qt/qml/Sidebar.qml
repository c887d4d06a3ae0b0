import QtQuick
import Fenwix.Installer

// The logo and the five steps of the wizard.
Rectangle {
    id: sidebar

    required property int currentPage
    // Once the installation has ended well, the page it ends on counts as done as well.
    required property bool installFinished
    required property bool installSucceeded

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
        Accessible.name: WizardPages.text.stepList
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
            // The pages come in the order of the steps.
            model: WizardPages.stepNames
            delegate: StepRow {
                required property int index
                required property string modelData
                objectName: "step" + index
                name: modelData
                current: WizardPages.stepCurrent(index, sidebar.currentPage)
                done: WizardPages.stepDone(index, sidebar.currentPage, sidebar.installFinished, sidebar.installSucceeded)
            }
        }
    }
}
